#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class BackupRow;
class BackupsModel;
class DialogPresenter;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The way out under the notice of a library that couldn't be opened: the backups of the backup
// folder, newest first, each with "Restore…", and "Restore from a File…", which stage the
// restore and restart exactly as the Backups pane does, and "Show in File Manager" for the
// data folder. Backups can't be deleted from here. A thin view over the backups model.
class LibraryRescue : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the view; the confirmation and messages are alerts on `presenter`
    // while the view is visible.
    LibraryRescue(BackupsModel *model, DialogPresenter *presenter, QWidget *parent = nullptr);

    [[nodiscard]] QList<BackupRow *> rows() const;
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    [[nodiscard]] QPushButton *restoreFileButton() const { return m_restoreFile; }
    [[nodiscard]] QPushButton *showFolderButton() const { return m_showFolder; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFiles();

    BackupsModel *const m_model;
    QLabel *const m_empty;
    QWidget *const m_list;
    QVBoxLayout *const m_listLayout;
    QWidget *m_scroll = nullptr;
    int m_rowHeight = 0;
    QPushButton *const m_restoreFile;
    QPushButton *const m_showFolder;
    QHash<QString, BackupRow *> m_rows;
};
