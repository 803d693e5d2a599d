#include "ui/views/widgets/SearchResults.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QWidget>

#include <utility>

SearchResults::SearchResults(QListView *list, QWidget *field, QLabel *note)
    : m_list(list)
    , m_field(field)
    , m_note(note)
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
        m_noteHeard = false;
    } else {
        selection->clearSelection();
        // Results that come back after none are news, the first one too.
        m_heardRow = QPersistentModelIndex();
        m_heard.clear();
    }
    if (selection->currentIndex().isValid())
        selection->clearCurrentIndex();
    // Read by a reader on request (and by the field's own announcement when it gets the focus).
    if (m_field->accessibleDescription() != spoken)
        m_field->setAccessibleDescription(spoken);
}

void SearchResults::announce()
{
    if (!m_field->hasFocus())
        return;
    const QModelIndex index = chosen();
    if (!index.isValid()) {
        if (m_noteHeard || !m_note->isVisible() || m_note->text().isEmpty())
            return;
        m_noteHeard = true;
        // The same way as a row: a reader speaks neither the field's new description nor a
        // label's new text, and Qt 6.4's bridge hands on a change of name or description
        // without the words. A focus event it hands on as that object focused, which a reader
        // speaks by its name, the note's text.
        QAccessibleEvent event(m_note, QAccessible::Focus);
        tell(event);
        return;
    }
    if (!m_list->isVisible())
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
    tell(event);
}

void SearchResults::forget()
{
    m_heardRow = QPersistentModelIndex();
    m_heard.clear();
    m_noteHeard = false;
}

void SearchResults::tell(QAccessibleEvent &event)
{
    if (s_reader)
        s_reader(&event);
    else
        QAccessible::updateAccessibility(&event);
}
