#pragma once

#include <QModelIndex>

class QListView;
class QString;
class QWidget;

// A search field whose arrow keys choose among the results in a list beside it: the focus, and
// with it a screen reader, stays in the field. A list's current row reports itself focused to
// assistive technology whether the list has the focus or not, so the chosen row is only
// selected, never current, and the field says which row is chosen in its description.
namespace SearchResults {

// Chooses `index` of `list` (an invalid index: none) and lets `field` describe it as `spoken`.
void choose(QListView &list, const QModelIndex &index, QWidget &field, const QString &spoken);
// The chosen row of `list`, or an invalid index.
[[nodiscard]] QModelIndex chosen(const QListView &list);

} // namespace SearchResults
