/*
 * Turns a list of widths, indexed by column, into a header's starting section sizes.
 */
#include "ui/views/widgets/ColumnWidths.h"

#include <QHeaderView>

#include <algorithm>

void ColumnWidths::apply(QHeaderView *header, std::span<const ColumnWidth> widths, int stretch)
{
    if (widths.empty())
        return;
    // The header has one minimum for all its sections: minimums of 60, 40 and 90 give 40.
    header->setMinimumSectionSize(std::ranges::min_element(widths, {}, &ColumnWidth::minimum)->minimum);
    for (int column = 0; column < int(widths.size()); ++column)
        header->resizeSection(column, widths[size_t(column)].ideal);
    if (stretch >= 0)
        header->setSectionResizeMode(stretch, QHeaderView::Stretch);
}
