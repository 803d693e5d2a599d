#pragma once

#include "ui/views/main/RecordScreen.h"

#include <QPointer>

class ClientInspector;
class ClientsModel;
class ClientsTableModel;
class DialogPresenter;
class QProgressBar;
class QPushButton;

// The clients section's screen: a header with the count, the search field, "Import", "New
// Client" and the inspector toggle; the searchable, sortable table of clients (or the empty
// state, or the no-results view); and the inspector column with the client editor. It keeps no
// state of its own: selection, search, sort, inspector, the file chooser, the running import
// and pending deletions live in the clients model. The file chooser, the import sheet, the
// alerts and the delete confirmation go through the window's presenter.
class ClientsView : public RecordScreen
{
    Q_OBJECT

public:
    // Neither is owned; both must outlive the screen (a window that takes the header keeps it
    // beside the screen).
    ClientsView(ClientsModel *model, DialogPresenter *presenter, QWidget *parent = nullptr);

    [[nodiscard]] ClientsTableModel *tableModel() const { return m_rows; }
    [[nodiscard]] QPushButton *importButton() const { return m_import; }
    // Shown while a file chosen for an import is read.
    [[nodiscard]] QProgressBar *readingBar() const { return m_reading; }
    [[nodiscard]] QPushButton *newClientButton() const { return m_newClient; }
    [[nodiscard]] ClientInspector *inspector() const { return m_inspector; }

protected:
    // Fits the columns to the table's width.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void addMenuActions(QMenu *menu, const QSet<QUuid> &rows) override;
    [[nodiscard]] QString deleteCommand(qsizetype count) const override;

private:
    void present();
    void showReading();
    void keepColumnWidth(int column, int size);
    void fitColumns();

    ClientsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    ClientsTableModel *const m_rows;
    QProgressBar *const m_reading;
    QPushButton *const m_import;
    QPushButton *const m_newClient;
    ClientInspector *const m_inspector;
    // Set while the columns are fitted to the table's width, so their limits aren't applied.
    bool m_fittingColumns = false;
};
