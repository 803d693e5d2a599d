#pragma once

#include "core/backup/BackupFile.h"

#include <QWidget>

class BackupsModel;
class QLabel;
class QToolButton;
class QPushButton;

// One backup in the Backups pane's list: its symbol, date and kind with size, and the
// buttons to restore it, show it in the file manager and move it to the trash. The pane keeps
// one row per file and updates it in place.
class BackupRow : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the row.
    BackupRow(const BackupFile &file, BackupsModel *model, QWidget *parent = nullptr);

    // "Before a restore", "Automatic" or "Made by you"; the name decides first.
    [[nodiscard]] static QString kind(const BackupFile &file);
    // The bundled symbol's name: "clock-arrow-circlepath" for automatic backups, else
    // "externaldrive".
    [[nodiscard]] static QString symbolName(const BackupFile &file);
    // "Automatic · 1.2 MB".
    [[nodiscard]] static QString detail(const BackupFile &file, const QLocale &locale);

    [[nodiscard]] const BackupFile &file() const { return m_file; }
    void setFile(const BackupFile &file);

    [[nodiscard]] QLabel *dateLabel() const { return m_date; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] QPushButton *restoreButton() const { return m_restore; }
    [[nodiscard]] QToolButton *showButton() const { return m_show; }
    [[nodiscard]] QToolButton *trashButton() const { return m_trash; }

private:
    BackupsModel *const m_model;
    BackupFile m_file;
    QLabel *const m_symbol;
    QLabel *const m_date;
    QLabel *const m_detail;
    QPushButton *const m_restore;
    QToolButton *const m_show;
    QToolButton *const m_trash;
};
