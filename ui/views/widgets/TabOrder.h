#pragma once

#include <QList>

class QWidget;

// Qt chains the focus of a window in the order its widgets were made, so a row added, moved or
// made again later would be reached by Tab after everything made before it, wherever it shows.
// A part of a window whose rows change puts its focus stops back in the order its layouts show
// them whenever they changed.
namespace TabOrder {

// The focus stops inside `area` in the order of its layouts: boxes in order, grids and forms row
// by row, and the pages of stacks, splitters and scroll areas; hidden ones too, for when they
// show. A stop's own stops (a spin box's field) come with it.
[[nodiscard]] QList<QWidget *> stops(QWidget &area);
// Chains the stops of `area` in that order right after the stop before `area` in the window's
// chain (or after its own first stop, when nothing comes before it). Stops already in order are
// left alone.
void follow(QWidget &area);

} // namespace TabOrder
