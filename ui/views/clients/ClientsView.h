#pragma once

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class ClientInspector;
class ClientsModel;
class ClientsTableModel;
class ContentUnavailable;
class DialogPresenter;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;
class TableSelection;
class ScreenHeader;

// The clients section's screen: a header with the count, the search field, "Import", "New
// Client" and the inspector toggle; the searchable, sortable table of clients (or the empty
// state, or the no-results view); and the inspector column with the client editor. It keeps no
// state of its own: selection, search, sort, inspector, the file chooser, the running import
// and pending deletions live in the clients model. The file chooser, the import sheet, the
// alerts and the delete confirmation go through the window's presenter.
class ClientsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int inspectorMinimumWidth = 320;
    static constexpr int inspectorIdealWidth = 360;
    static constexpr int inspectorMaximumWidth = 480;

    // Neither is owned; both must outlive the screen (a window that takes the header keeps it
    // beside the screen).
    ClientsView(ClientsModel *model, DialogPresenter *presenter, QWidget *parent = nullptr);

    [[nodiscard]] ScreenHeader *header() const { return m_header; }
    [[nodiscard]] ClientsTableModel *tableModel() const { return m_rows; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QPushButton *importButton() const { return m_import; }
    [[nodiscard]] QPushButton *newClientButton() const { return m_newClient; }
    [[nodiscard]] QToolButton *inspectorButton() const { return m_inspectorButton; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] ContentUnavailable *noResults() const { return m_noResults; }
    [[nodiscard]] ClientInspector *inspector() const { return m_inspector; }
    // The empty state, the table or the no-results view.
    [[nodiscard]] QWidget *currentContent() const;
    // The context menu for a right click on the table's row, or null on empty space. The
    // caller owns it.
    [[nodiscard]] QMenu *contextMenu(int row);

protected:
    // Fits the columns to the table's width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present();
    void showState();
    void showSortIndicator();
    void keepColumnWidth(int column, int size);
    void fitColumns();

    ClientsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    ClientsTableModel *const m_rows;
    ScreenHeader *const m_header;
    QLineEdit *const m_search;
    QPushButton *const m_import;
    QPushButton *const m_newClient;
    QToolButton *const m_inspectorButton;
    QSplitter *const m_split;
    QStackedWidget *const m_content;
    ContentUnavailable *const m_empty;
    QTableView *const m_table;
    ContentUnavailable *const m_noResults;
    ClientInspector *const m_inspector;
    TableSelection *m_tableSelection = nullptr; // a child of the table
    // Set while the columns are fitted to the table's width, so their limits aren't applied.
    bool m_fittingColumns = false;
};
