#pragma once

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class CatalogInspector;
class CatalogModel;
class CatalogTableModel;
class ContentUnavailable;
class DialogPresenter;
class Navigator;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;
class TableSelection;
class SettingsOpener;

// The catalog section's screen: a header with the count, the search field, "New Item" and
// the inspector toggle; the searchable, sortable table of items (or the empty state, or the
// no-results view); and the inspector column with the item editor. It keeps no state of its
// own: selection, search, sort, inspector and pending deletions live in the catalog model.
// The delete confirmation goes through the window's presenter.
class CatalogView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int inspectorMinimumWidth = 320;
    static constexpr int inspectorIdealWidth = 360;
    static constexpr int inspectorMaximumWidth = 480;

    // None is owned; `model` and `presenter` must outlive the screen. `navigator` and
    // `opener` serve the editor's settings links and may be null.
    CatalogView(CatalogModel *model, DialogPresenter *presenter, Navigator *navigator,
        SettingsOpener *opener, QWidget *parent = nullptr);

    [[nodiscard]] CatalogTableModel *tableModel() const { return m_rows; }
    [[nodiscard]] QLabel *subtitle() const { return m_subtitle; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QPushButton *newItemButton() const { return m_newItem; }
    [[nodiscard]] QToolButton *inspectorButton() const { return m_inspectorButton; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] ContentUnavailable *noResults() const { return m_noResults; }
    [[nodiscard]] ContentUnavailable *failure() const { return m_failure; }
    [[nodiscard]] CatalogInspector *inspector() const { return m_inspector; }
    // The empty state, the table, the no-results view or the failure.
    [[nodiscard]] QWidget *currentContent() const;
    // The context menu for a right click on the table's row, or null on empty space. The
    // caller owns it.
    [[nodiscard]] QMenu *contextMenu(int row);

private:
    void showState();
    void showSortIndicator();

    CatalogModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    CatalogTableModel *const m_rows;
    QLabel *const m_subtitle;
    QLineEdit *const m_search;
    QPushButton *const m_newItem;
    QToolButton *const m_inspectorButton;
    QSplitter *const m_split;
    QStackedWidget *const m_content;
    ContentUnavailable *const m_empty;
    QTableView *const m_table;
    ContentUnavailable *const m_noResults;
    ContentUnavailable *const m_failure;
    CatalogInspector *const m_inspector;
    TableSelection *m_tableSelection = nullptr; // a child of the table
};
