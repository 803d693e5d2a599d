#include "ui/views/widgets/SearchResults.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QWidget>

#include <utility>

SearchResults::SearchResults(QListView *list, QWidget *field)
    : m_list(list)
    , m_field(field)
{ }

SearchResults::Reader SearchResults::installReader(Reader reader)
{
    return std::exchange(s_reader, reader);
}

QModelIndex SearchResults::chosen() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void SearchResults::choose(const QModelIndex &index, const QString &spoken)
{
    QItemSelectionModel *selection = m_list->selectionModel();
    if (index.isValid()) {
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clearSelection();
        // Results that come back after none are news, the first one too.
        forget();
    }
    if (selection->currentIndex().isValid())
        selection->clearCurrentIndex();
    // Read by a reader on request (and by the field's own announcement when it gets the focus).
    if (m_field->accessibleDescription() != spoken)
        m_field->setAccessibleDescription(spoken);
}

void SearchResults::announce()
{
    const QModelIndex index = chosen();
    if (!index.isValid() || !m_field->hasFocus() || !m_list->isVisible())
        return;
    const QString spoken = m_field->accessibleDescription();
    if (m_heardRow.isValid() && m_heardRow == index && spoken == m_heard)
        return;
    m_heardRow = index;
    m_heard = spoken;
    // Where the reader's focus goes shows, for those who follow it on the screen too.
    m_list->scrollTo(index);
    // Qt's bridge hands a focus event on as the row focused, which a reader speaks (a change of
    // the active descendant it drops). A list's accessible child is its row, as Qt's own list
    // view reports its current row.
    QAccessibleEvent event(m_list, QAccessible::Focus);
    event.setChild(index.row());
    if (s_reader)
        s_reader(&event);
    else
        QAccessible::updateAccessibility(&event);
}

void SearchResults::forget()
{
    m_heardRow = QPersistentModelIndex();
    m_heard.clear();
}
