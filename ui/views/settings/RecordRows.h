#pragma once

#include <QHash>
#include <QList>

#include <functional>

class QBoxLayout;
class QWidget;
class Record;

// One row widget per record of a live list, kept in the list's order in a box layout. A
// record that stays keeps its row (moved, never made again, so a field being edited keeps
// its text and focus); a new record gets a new row; the row of a record that left is
// deleted. Each row learns its place in the list, from 1, as its names say it.
class RecordRows
{
public:
    using Make = std::function<QWidget *(Record *record)>;
    using Place = std::function<void(QWidget *row, qsizetype number)>;

    // Rows go into `layout` from `first` on; the layout must outlive this object. `place` tells
    // each row its number after every change of the list.
    RecordRows(QBoxLayout *layout, int first, Make make, Place place);

    void show(const QList<Record *> &records);

    [[nodiscard]] QWidget *row(Record *record) const { return m_rows.value(record); }
    // The rows in list order.
    [[nodiscard]] QList<QWidget *> rows() const;

private:
    QBoxLayout *const m_layout;
    const int m_first;
    const Make m_make;
    const Place m_place;
    QList<Record *> m_order;
    QHash<Record *, QWidget *> m_rows;
};
