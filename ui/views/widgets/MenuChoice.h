#pragma once

class QAction;
class QEvent;
class QMenu;

// What a person chooses in an open menu, seen as the menu gets the key or click that chooses:
// before the menu closes and hands the focus back, and before the item runs.
namespace MenuChoice {

// The item `event` of `menu` chooses (Return or Enter on the active item, a release of the
// mouse over an item), or null; disabled items and separators count as none.
[[nodiscard]] const QAction *chosen(const QMenu &menu, const QEvent &event);

} // namespace MenuChoice
