#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

class ClientImportRowsModel;
class ClientImportSession;
class ClientsModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

// The sheet in which the user checks a CSV import of clients before anything is written: the
// file and how it was read, whether the first row holds column names, the client field of each
// column (of the first ClientImportSession::maximumColumns), and row by row what the import
// will make of the file. It keeps no state of its own:
// every control changes the session's plan, which recomputes the preview at once. "Cancel"
// (and Escape) closes it without importing; the import button asks the model to import, and
// the model closes the sheet by ending the session, or keeps it open with its error.
class ClientImportSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize {860, 600};
    static constexpr int columnListWidth = 300;
    // Column entries made in one turn of the event loop: about a millisecond each.
    static constexpr qsizetype columnBatch = 10;

    // Neither is owned; the window's presenter closes the sheet before the session goes.
    ClientImportSheet(ClientsModel *model, ClientImportSession *session, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *fileLabel() const { return m_file; }
    [[nodiscard]] QCheckBox *headerRowBox() const { return m_headerRow; }
    // One per shown column made so far, in column order: a file of many columns gets its
    // entries a few at a time over the event loop's next turns.
    [[nodiscard]] QList<QComboBox *> fieldMenus() const;
    // Says how many columns are left out; null when the file has no more than are shown.
    [[nodiscard]] QLabel *columnsNote() const { return m_columnsNote; }
    [[nodiscard]] QWidget *columnEntry(int column) const;
    // Whether the column's entry is drawn dimmed ("Don't import").
    [[nodiscard]] bool isDimmed(int column) const;
    [[nodiscard]] QList<QLabel *> countLabels() const;
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ClientImportRowsModel *rows() const { return m_rows; }
    [[nodiscard]] QCheckBox *skipBox() const { return m_skip; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *importButton() const { return m_import; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ColumnEntry
    {
        QWidget *entry = nullptr;
        QLabel *heading = nullptr;
        QComboBox *field = nullptr;
        QLabel *sample = nullptr;
    };
    struct Count
    {
        QWidget *row = nullptr;
        QLabel *text = nullptr;
    };

    [[nodiscard]] QWidget *makeHeader();
    [[nodiscard]] QWidget *makeColumns();
    // The next few column entries; the rest follow on later turns of the event loop.
    void addColumnEntries();
    [[nodiscard]] QWidget *makePreview();
    [[nodiscard]] QWidget *makeFooter();
    void showPlan();
    // The plan's headings and samples, read once per change of the plan: a file may have
    // thousands of columns.
    void readColumns();
    void showColumns(qsizetype from, qsizetype to);
    void showCounts();
    void showError();
    // Gives the rows in view the height their lines need.
    void fitShownRows();
    // The import's progress while the clients are made, the controls off meanwhile.
    void showProgress();

    const QPointer<ClientsModel> m_model;
    const QPointer<ClientImportSession> m_session;
    ClientImportRowsModel *const m_rows;
    QLabel *m_file = nullptr;
    QCheckBox *m_headerRow = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QList<ColumnEntry> m_columns;
    QStringList m_headings; // of every column, as readColumns() last read them
    QStringList m_samples;
    // By the reading of each shown heading (trimmed, without regard to case): how many of all
    // the headings read so.
    QHash<QString, qsizetype> m_alikeHeadings;
    QLabel *m_columnsNote = nullptr;
    QList<Count> m_counts; // new, already there, without a name, to check
    QLabel *m_planning = nullptr; // shown while the preview is worked out
    QTableView *m_table = nullptr;
    QTimer *m_fitting = nullptr; // fits the rows in view on the next turn
    QCheckBox *m_skip = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_import = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_columnList = nullptr; // the column entries' scrolling list
    QLabel *m_error = nullptr;
};
