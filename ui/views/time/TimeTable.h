#pragma once

#include <QSet>
#include <QTableView>
#include <QUuid>

class QMenu;
class TableSelection;
class TimeTableModel;
class TimeTracker;

// The time entries the filters let through, one row each. The selection is the tracker's,
// both ways; a double-click or Return edits the first selected entry; the context menu covers
// the clicked row, or the selection when the row is in it. Delete acts only on the selected
// entries the table lists: hidden ones are never deleted. Main thread only.
class TimeTable : public QTableView
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 40;

    // `tracker` and `model` must outlive the table.
    TimeTable(TimeTracker *tracker, TimeTableModel *model, QWidget *parent = nullptr);

    // The context menu for `row` (-1: no row), or null where it covers nothing.
    [[nodiscard]] QMenu *menu(int row);
    // The selected entries the table lists.
    [[nodiscard]] QSet<QUuid> listedSelection() const;
    // Deletes listedSelection(); false when there is none.
    bool deleteListedSelection();

private:
    void edit(const QSet<QUuid> &ids);

    TimeTracker *const m_tracker;
    TimeTableModel *const m_model;
    TableSelection *m_selection = nullptr;
};
