/*
 * Keeps the widgets of a box layout in step with a list of records. show() drops the rows of
 * records that left, then walks the new list, making missing rows and moving misplaced ones, and
 * finally remembers the list, so that an equal one returns at once. rows() follows that remembered
 * order, because the hash has none.
 */
#include "ui/views/settings/RecordRows.h"
#include "ui/views/widgets/TabOrder.h"

#include <QBoxLayout>
#include <QWidget>

RecordRows::RecordRows(QBoxLayout *layout, int first, Make make, Place place)
    : m_layout(layout)
    , m_first(first)
    , m_make(std::move(make))
    , m_place(std::move(place))
{ }

// A record may appear only once in the list: it has a single row, which a repeat would pull to the
// later place.
void RecordRows::show(const QList<Record *> &records)
{
    if (records == m_order)
        return;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (records.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget *row = it.value();
        m_layout->removeWidget(row);
        // Later: the row's own delete button may be what is running now.
        row->hide();
        row->deleteLater();
        it = m_rows.erase(it);
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        Record *record = records[i];
        QWidget *row = m_rows.value(record);
        if (!row) {
            row = m_make(record);
            m_rows.insert(record, row);
        }
        // With m_first 2, the third record belongs at index 4.
        const int position = m_first + int(i);
        if (m_layout->indexOf(row) != position) {
            m_layout->removeWidget(row);
            m_layout->insertWidget(position, row);
        }
        // The layout would show a new row only a turn later.
        if (row->isHidden())
            row->show();
        if (m_place)
            m_place(row, i + 1);
    }
    m_order = records;
    if (QWidget *list = m_layout->parentWidget())
        TabOrder::follow(*list);
}

QList<QWidget *> RecordRows::rows() const
{
    QList<QWidget *> result;
    for (Record *record : m_order)
        result.append(m_rows.value(record));
    return result;
}
