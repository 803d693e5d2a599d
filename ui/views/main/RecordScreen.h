#pragma once

#include "ui/views/widgets/SelectionDeleting.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

class ContentUnavailable;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;
class RecordListModel;
class RecordTableModel;
class ScreenHeader;
class TableSelection;

// The frame of a record screen (clients, catalog and screens of that shape): a ScreenHeader with
// the count under the title and, in its toolbar, the search field, the screen's own buttons and
// the inspector toggle; under it the table, the empty state and the no-results view (and a
// failure view where the store's errors show) stacked, beside the inspector column, which
// keeps between 320 and 480 pixels wide and never collapses. It keeps no state of its own: the
// list model holds the selection, search, sort order and inspector, the table model the rows
// and counts. Return or a double-click shows the inspector, Delete and the context menu's last
// item ask the list model to delete; Find puts the focus in the search field.
//
// A screen of its own makes its table model, inspector and buttons, calls setUp() once, and
// words its context menu.
class RecordScreen : public QWidget, public SelectionDeleting
{
    Q_OBJECT

public:
    static constexpr int inspectorMinimumWidth = 320;
    static constexpr int inspectorIdealWidth = 360;
    static constexpr int inspectorMaximumWidth = 480;

    // A window that takes the header into its title row keeps it beside the screen.
    [[nodiscard]] ScreenHeader *header() const { return m_header; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QToolButton *inspectorButton() const { return m_inspectorButton; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] ContentUnavailable *noResults() const { return m_noResults; }
    // The empty state, the table, the no-results view or the failure.
    [[nodiscard]] QWidget *currentContent() const;
    // The context menu for a right click on the table's row, or null on empty space: the
    // screen's own items, then the one that asks to delete. The caller owns it.
    [[nodiscard]] QMenu *contextMenu(int row);
    // Asks the list model to delete its selection; false with nothing selected.
    bool deleteSelection() override;

protected:
    struct Texts
    {
        QString title;
        // The search field's placeholder and accessible name.
        QString search;
        QIcon emptyIcon;
        QString emptyTitle;
        QString emptyDescription;
        // The inspector toggle's help while the inspector is hidden, and while it shows.
        QString showInspector;
        QString hideInspector;
    };

    // `model` is not owned and must outlive the screen.
    RecordScreen(RecordListModel *model, const Texts &texts, QWidget *parent);

    [[nodiscard]] QSplitter *split() const { return m_split; }
    // A page for the table model's store errors, titled `title` over the error message.
    ContentUnavailable *addFailureView(const QString &title);
    // Lays out and connects the frame once the screen has made its parts: `rows` (which the
    // screen owns) fill the table, with rows `rowHeight` high; `commands` stand between the
    // search field and the inspector toggle; `inspector` is the column beside the table.
    void setUp(RecordTableModel *rows, int rowHeight, const QList<QWidget *> &commands,
        QWidget *inspector);

    // Adds the screen's own items to the context menu on `rows`, the menu's name among them.
    virtual void addMenuActions(QMenu *menu, const QSet<QUuid> &rows) = 0;
    // The context menu's item that asks to delete `count` records.
    [[nodiscard]] virtual QString deleteCommand(qsizetype count) const = 0;

private:
    void showState();
    void showSortIndicator();

    RecordListModel *const m_model;
    const QString m_showInspector;
    const QString m_hideInspector;
    ScreenHeader *const m_header;
    QLineEdit *const m_search;
    QToolButton *const m_inspectorButton;
    QSplitter *const m_split;
    QStackedWidget *const m_content;
    ContentUnavailable *const m_empty;
    QTableView *const m_table;
    ContentUnavailable *const m_noResults;
    ContentUnavailable *m_failure = nullptr; // a page of m_content, where the screen has one
    QWidget *m_inspector = nullptr;          // a child of m_split
    RecordTableModel *m_rows = nullptr;
    TableSelection *m_tableSelection = nullptr; // a child of the table
};
