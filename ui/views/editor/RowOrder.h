#pragma once

#include <QBoxLayout>
#include <QList>

#include <functional>

// Puts a section's row widgets in the order of its records. Rows of records that are gone
// leave the layout and are deleted later, as the removal may come from their own button.
namespace RowOrder {

// `wanted` holds the rows to show, in order; they sit in `layout` from `offset` on (after a
// heading). `leaving` runs first for each row that goes. Whether rows came, went or moved.
template<class Row>
bool apply(QList<Row *> &rows, const QList<Row *> &wanted, QBoxLayout *layout, int offset,
    const std::function<void(Row *)> &leaving = {})
{
    bool gone = false;
    for (Row *row : std::as_const(rows)) {
        if (wanted.contains(row))
            continue;
        gone = true;
        if (leaving)
            leaving(row);
        row->hide();
        layout->removeWidget(row);
        row->deleteLater();
    }
    if (wanted == rows)
        return gone;
    for (Row *row : wanted)
        layout->removeWidget(row);
    for (qsizetype i = 0; i < wanted.size(); ++i)
        layout->insertWidget(int(offset + i), wanted[i]);
    rows = wanted;
    return true;
}

// The record with that uuid, or null.
template<class Record>
Record *find(const QList<Record *> &records, const QUuid &uuid)
{
    for (Record *record : records) {
        if (record->uuid() == uuid)
            return record;
    }
    return nullptr;
}

} // namespace RowOrder
