#pragma once

#include "ui/views/widgets/SearchResults.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>

// The rows a search field's results hand a reader while one of these lives (SearchResults),
// read where the bridge would take them: under the offscreen platform Qt passes no event on.
// Main thread only, one at a time.
class AnnouncedRows
{
public:
    AnnouncedRows()
    {
        s_current = this;
        m_previous = SearchResults::installReader(&record);
    }

    ~AnnouncedRows()
    {
        SearchResults::installReader(m_previous);
        s_current = nullptr;
    }

    AnnouncedRows(const AnnouncedRows &) = delete;
    AnnouncedRows &operator=(const AnnouncedRows &) = delete;

    // The accessible name of each row, or other element (the note of an empty list), that got
    // a focus event, in order: what a reader speaks as the focus's new place.
    QStringList names;
    // The row of each, invalid once its list was made anew (and for an element not a row): a
    // reader reads a row's name when it comes to it, and hears nothing of a row gone by then.
    QList<QPersistentModelIndex> rows;

private:
    // The row's accessible text read from the list's model, as its accessible interface reads
    // it: Qt renews its interfaces of a list's rows after a reset only while assistive
    // technology is active, so here they would still read the rows before it.
    static void record(QAccessibleEvent *event)
    {
        if (!s_current || event->type() != QAccessible::Focus)
            return;
        if (event->child() < 0) {
            QAccessibleInterface *element = QAccessible::queryAccessibleInterface(event->object());
            s_current->names << (element ? element->text(QAccessible::Name) : QString());
            s_current->rows << QPersistentModelIndex();
            return;
        }
        const auto *list = qobject_cast<const QAbstractItemView *>(event->object());
        QModelIndex row;
        if (qobject_cast<const QTableView *>(list) && list->model()) {
            // A table's children are numbered with its header row and column first, as Qt's
            // interface numbers them (whose cells here would still read the rows of before).
            const int columns = list->model()->columnCount() + 1;
            row = list->model()->index(event->child() / columns - 1, 0);
        } else if (list && list->model()) {
            row = list->model()->index(event->child(), 0);
        }
        const QVariant accessible = row.data(Qt::AccessibleTextRole);
        s_current->names << (accessible.isValid() ? accessible : row.data()).toString();
        s_current->rows << QPersistentModelIndex(row);
    }

    static inline AnnouncedRows *s_current = nullptr;
    SearchResults::Reader m_previous = nullptr;
};
