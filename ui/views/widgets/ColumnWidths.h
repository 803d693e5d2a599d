#pragma once

#include <span>

class QHeaderView;

// A table column's least and first width, in pixels.
struct ColumnWidth
{
    int minimum;
    int ideal;
};

namespace ColumnWidths {

// Every column starts at its ideal width and no section gets narrower than the smallest
// minimum; the `stretch` column (none when negative) takes what the view gives beyond them.
void apply(QHeaderView *header, std::span<const ColumnWidth> widths, int stretch);

} // namespace ColumnWidths
