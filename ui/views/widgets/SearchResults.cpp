#include "ui/views/widgets/SearchResults.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QWidget>

namespace SearchResults {

void choose(QListView &list, const QModelIndex &index, QWidget &field, const QString &spoken)
{
    QItemSelectionModel *selection = list.selectionModel();
    if (index.isValid())
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    if (selection->currentIndex().isValid())
        selection->clearCurrentIndex();
    // A reader hears a changed description of the focused field.
    if (field.accessibleDescription() != spoken)
        field.setAccessibleDescription(spoken);
}

QModelIndex chosen(const QListView &list)
{
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

} // namespace SearchResults
