#include "ui/views/widgets/TableSelection.h"

#include "ui/views/widgets/FocusReturn.h"
#include "ui/views/widgets/MenuChoice.h"
#include "ui/views/widgets/QuietFocus.h"
#include "ui/views/widgets/SearchResults.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The rows of a selection of whole rows, read from its ranges: the selection model's
// selectedRows() checks every row against every range, which thousands of rows apart make
// slow.
QSet<int> rowsOf(const QItemSelection &selection)
{
    QSet<int> rows;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    return rows;
}

// The first row of the selection, or -1; read from its ranges as rowsOf() does.
int firstRowOf(const QItemSelection &selection)
{
    int first = -1;
    for (const QItemSelectionRange &range : selection) {
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

// The rows of the selection's ranges, ascending.
std::vector<int> sortedRowsOf(const QItemSelection &selection)
{
    std::vector<int> rows;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// One range per run of neighbouring rows of `sorted` (ascending).
QItemSelection selectionOf(const QAbstractItemModel *model, const std::vector<int> &sorted)
{
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1)
            ++last;
        selection.append(QItemSelectionRange(
            model->index(sorted[first], 0), model->index(sorted[last], lastColumn)));
        first = last + 1;
    }
    return selection;
}

} // namespace

TableSelection::TableSelection(QTableView *table, Access access)
    : QObject(table)
    , m_table(table)
    , m_access(std::move(access))
{
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TableSelection::takeFromTable);
    // A row that comes (a new record) or moves may be one the model has selected already.
    if (const QAbstractItemModel *rows = m_table->model()) {
        connect(rows, &QAbstractItemModel::rowsInserted, this, &TableSelection::showInTable);
        connect(rows, &QAbstractItemModel::rowsMoved, this, &TableSelection::showInTableInPlace);
        connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TableSelection::keepLeftRow);
    }
    if (m_access.activate)
        connect(m_table, &QTableView::doubleClicked, this, [this] { m_access.activate(); });
    if (m_access.menu) {
        m_table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_table, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &position) {
                if (QMenu *menu = m_access.menu(m_table->indexAt(position).row())) {
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->installEventFilter(this);
                    menu->popup(m_table->viewport()->mapToGlobal(position));
                }
            });
    }
    // Arrows move within the table; Tab moves on to the next control.
    m_table->setTabKeyNavigation(false);
    m_table->installEventFilter(this);
}

bool TableSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *menu = qobject_cast<QMenu *>(watched)) {
        letGoBeforeChoice(*menu, *event);
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_table && event->type() == QEvent::FocusIn) {
        // The row the selection put first, unless the focus frame is on a selected row.
        // Without a selection, the row the focus left, or the one that took its place when it
        // went (a deleted record): Qt would put the frame on the top row.
        const QItemSelectionModel *selected = m_table->selectionModel();
        const int first = firstRowOf(selected->selection());
        const QModelIndex current = m_table->currentIndex();
        if (first >= 0 && !(current.isValid() && selected->isRowSelected(current.row(), {})))
            makeCurrent(m_table->model()->index(first, 0));
        else if (first < 0 && !current.isValid() && m_left.isValid())
            makeCurrent(m_left);
        // Qt tells a reader the current row as focused while the table takes the focus, and
        // the table itself once it has it: Orca drops the row for the table then, and speaks
        // "table with 3 rows" but no row. The row is told again after.
        QTimer::singleShot(0, m_table, [this] { tellCurrentRow(); });
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_table && event->type() == QEvent::FocusOut) {
        // A table without the focus keeps no focus frame: Qt moves a current row whose row goes
        // (a paid invoice leaving the open ones behind its editor) and tells a reader the new
        // one as focused, shown or not. Taking the focus puts the frame on the selection again.
        // A cell's editor taking the focus keeps it: a new current row would close the editor.
        const QWidget *next = QApplication::focusWidget();
        if (m_table->currentIndex().isValid() && !(next && m_table->isAncestorOf(next))) {
            m_left = m_table->currentIndex().siblingAtColumn(0);
            m_table->selectionModel()->setCurrentIndex(
                QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_access.activate)
            break;
        selectFocusedRow();
        if (!m_access.selection().isEmpty())
            m_access.activate();
        return true;
    case Qt::Key_Space:
        // A selected row goes on to the table's owner (a preview); the focused row is chosen.
        if (selectFocusedRow())
            return true;
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!m_access.remove)
            break;
        m_access.remove();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TableSelection::letGoBeforeChoice(const QMenu &menu, const QEvent &event)
{
    // A menu closes, handing the focus back to where it was, before its item runs: a reader
    // would hear the table and its row again before the question Delete asks, or the editor
    // Open shows. The window lets go of it first; once the item has run, a question over the
    // window gives it back to the table when it ends, and else the table takes it again unless
    // the item put it elsewhere.
    const QAction *chosen = MenuChoice::chosen(menu, event);
    if (!chosen || chosen->menu() || m_table->window()->focusWidget() != m_table)
        return;
    QuietFocus::clear(*m_table);
    QTimer::singleShot(0, this, [this] {
        QWidget *window = m_table->window();
        auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (question && question->isVisible() && question->parentWidget()
            && question->parentWidget()->window() == window) {
            if (!FocusReturn::opener(*question))
                FocusReturn::setOpener(*question, m_table);
            return;
        }
        if (!window->focusWidget() && m_table->isVisible())
            m_table->setFocus(Qt::PopupFocusReason);
    });
}

bool TableSelection::selectFocusedRow()
{
    const QModelIndex focused = m_table->currentIndex();
    QItemSelectionModel *selected = m_table->selectionModel();
    if (!focused.isValid() || selected->isRowSelected(focused.row(), focused.parent()))
        return false;
    selected->select(focused, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

QSet<QUuid> TableSelection::clickedRows(int row) const
{
    const QUuid clicked = m_access.uuid(row);
    if (clicked.isNull())
        return {};
    const QSet<QUuid> selection = m_access.selection();
    return selection.contains(clicked) ? selection : QSet<QUuid> {clicked};
}

void TableSelection::showInTable()
{
    show(true);
}

void TableSelection::showInTableInPlace()
{
    show(false);
}

void TableSelection::show(bool scroll)
{
    QItemSelectionModel *selected = m_table->selectionModel();
    const QAbstractItemModel *rowsModel = m_table->model();
    std::vector<int> rows;
    if (m_access.rows) {
        rows = m_access.rows(m_access.selection());
    } else {
        for (const QUuid &uuid : m_access.selection()) {
            if (const int row = m_access.row(uuid); row >= 0)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
    }
    // The user's own click comes back here; leave the current row and anchor alone then.
    if (rows == sortedRowsOf(selected->selection()))
        return;

    m_syncing = true;
    selected->select(selectionOf(rowsModel, rows), QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        const QModelIndex first = rowsModel->index(rows.front(), 0);
        // Qt tells a reader a table's new current row as focused, shown or not: it follows the
        // selection only while the table has the focus, else once the table takes it.
        if (m_table->hasFocus())
            makeCurrent(first);
        if (scroll)
            m_table->scrollTo(first);
    }
    m_syncing = false;
}

void TableSelection::tellCurrentRow()
{
    const QModelIndex current = m_table->currentIndex();
    if (!m_table->hasFocus() || !current.isValid())
        return;
    // As Qt's table view tells its current cell: numbered among the table's accessible children,
    // the header row and the header column first (counted whether they show or not).
    const int columns = m_table->model()->columnCount(current.parent()) + 1;
    QAccessibleEvent told(m_table, QAccessible::Focus);
    told.setChild((current.row() + 1) * columns + current.column() + 1);
    SearchResults::tell(told);
}

void TableSelection::makeCurrent(const QModelIndex &index)
{
    // The view scrolls to a new current row by itself; it stays where it is.
    const int top = m_table->verticalScrollBar()->value();
    const int left = m_table->horizontalScrollBar()->value();
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_table->verticalScrollBar()->setValue(top);
    m_table->horizontalScrollBar()->setValue(left);
}

void TableSelection::keepLeftRow(const QModelIndex &parent, int first, int last)
{
    if (!m_left.isValid() || m_left.parent() != parent || m_left.row() < first
        || m_left.row() > last)
        return;
    // The row below moves up into its place; the last row's place goes to the one above.
    const QAbstractItemModel *rows = m_table->model();
    if (last + 1 < rows->rowCount(parent))
        m_left = rows->index(last + 1, 0, parent);
    else if (first > 0)
        m_left = rows->index(first - 1, 0, parent);
    else
        m_left = QPersistentModelIndex();
}

void TableSelection::takeFromTable()
{
    // Rows coming or going move the table's selection (one inserted inside a selected run
    // splits it unselected); the model's selection stays, and shows again once they're in.
    if (m_syncing || (m_access.changingRows && m_access.changingRows()))
        return;
    QSet<QUuid> selection;
    for (const int row : rowsOf(m_table->selectionModel()->selection()))
        selection.insert(m_access.uuid(row));
    m_access.setSelection(selection);
}

#include "moc_TableSelection.cpp"
