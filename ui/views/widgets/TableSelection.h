#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QUuid>

#include <functional>
#include <vector>

class QEvent;
class QMenu;
class QTableView;

// Keeps the selected rows of a table and a screen model's selection of record uuids in step,
// both ways: the user's clicks write the model, and a selection set elsewhere (a new record,
// an import) shows in the table and scrolls to its first row. The model keeps the truth; rows
// of uuids the table doesn't show stay selected in the model. Also carries the table's
// actions on the selection: Return and double-click, Delete, and the context menu; Return and
// Space first select the row with the focus frame. Tab leaves the table. The focus frame (the
// current row) is there only while the table has the focus; taking the focus puts it on the
// first selected row, else back on the row it left, or the one that took its place.
class TableSelection : public QObject
{
    Q_OBJECT

public:
    struct Access
    {
        // The uuid shown in a row, null outside the rows.
        std::function<QUuid(int row)> uuid;
        // The row of a uuid, or -1.
        std::function<int(const QUuid &uuid)> row;
        std::function<QSet<QUuid>()> selection;
        std::function<void(const QSet<QUuid> &selection)> setSelection;
        // Return or Enter with a selection, and a double-click on a row; may be empty.
        std::function<void()> activate;
        // Delete or Backspace; may be empty.
        std::function<void()> remove;
        // The menu for a right click on a row (-1: no row), or null for none; the helper
        // shows it and frees it when it closes. May be empty.
        std::function<QMenu *(int row)> menu;
        // The shown rows of uuids, ascending; may be empty (`row` is then asked for each). A
        // table that knows a selection of hundreds of thousands of rows answers at once.
        std::function<std::vector<int>(const QSet<QUuid> &uuids)> rows;
        // Whether the table's rows are being inserted, removed or moved: the table's selection
        // moving meanwhile isn't the user's. May be empty.
        std::function<bool()> changingRows;
    };

    // `table` is not owned and has its model; the helper is its child. Call showInTable()
    // whenever the model's selection changes or the table's rows are reset; rows inserted or
    // moved show the selection by themselves.
    TableSelection(QTableView *table, Access access);

    // The rows a context menu on `row` acts on: the whole selection when the row is selected,
    // else that row alone; nothing for a click on no row.
    [[nodiscard]] QSet<QUuid> clickedRows(int row) const;

    void showInTable();
    // The same without scrolling to the first selected row, for a table that was just reset
    // to its top on purpose.
    void showInTableInPlace();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeFromTable();
    // Seen by the table's context menu: an item chosen there by key or click.
    void letGoBeforeChoice(const QMenu &menu, const QEvent &event);
    // Selects the row with the focus frame when it isn't selected; false when nothing changed.
    bool selectFocusedRow();
    // Tells a reader the row with the focus frame as the focus's place, while the table has
    // the focus.
    void tellCurrentRow();
    // Puts the focus frame on `index`'s row without scrolling.
    void makeCurrent(const QModelIndex &index);
    void show(bool scroll);
    // Moves the row the focus left on to a neighbour when it is about to go.
    void keepLeftRow(const QModelIndex &parent, int first, int last);

    QTableView *const m_table;
    const Access m_access;
    // Set while the table's selection is written from the model, so it isn't read back.
    bool m_syncing = false;
    // The row the focus frame was on when the focus left the table, kept on the row that took
    // its place when it went; the frame comes back there when the focus does.
    QPersistentModelIndex m_left;
};
