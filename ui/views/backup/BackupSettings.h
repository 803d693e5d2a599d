#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class BackupRow;
class BackupsModel;
class DialogPresenter;
class ElidingLabel;
class QCheckBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The Backups tab of the settings window: the automatic backup and how many to keep, the
// folder, backing up and restoring now, the list of backups, and exporting and importing all
// data. A thin view over the backups model: every control reads the model and every action
// calls it; the restore confirmation and the result of an operation are alerts on the window's
// presenter, driven by the model's pendingRestore and message.
class BackupSettings : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the pane; `presenter` (the window's) may be null in tests that don't
    // answer alerts.
    BackupSettings(BackupsModel *model, DialogPresenter *presenter, QWidget *parent = nullptr);

    // The first section's footer.
    [[nodiscard]] QString lastText() const;
    // The confirmation of the pending restore; empty without one.
    [[nodiscard]] QString restoreTitle() const;
    [[nodiscard]] QString restoreText() const;

    [[nodiscard]] QCheckBox *automaticToggle() const { return m_automatic; }
    [[nodiscard]] QSpinBox *keepStepper() const { return m_keep; }
    [[nodiscard]] QLabel *keepLabel() const { return m_keepLabel; }
    [[nodiscard]] bool showsKeepStepper() const;
    [[nodiscard]] ElidingLabel *folderText() const { return m_folder; }
    [[nodiscard]] QPushButton *useDefaultButton() const { return m_useDefault; }
    [[nodiscard]] QLabel *footer() const { return m_footer; }
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    // Shown while an import is under way.
    [[nodiscard]] QProgressBar *importProgress() const { return m_importProgress; }
    [[nodiscard]] bool showsEmptyText() const;
    // The rows in the order shown.
    [[nodiscard]] QList<BackupRow *> rows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSettings();
    void showFiles();

    BackupsModel *const m_model;
    QFormLayout *m_settingsSection = nullptr;
    QFormLayout *m_listSection = nullptr;
    QCheckBox *m_automatic = nullptr;
    QSpinBox *m_keep = nullptr;
    QLabel *m_keepLabel = nullptr;
    ElidingLabel *m_folder = nullptr;
    QPushButton *m_useDefault = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_empty = nullptr;
    QProgressBar *m_importProgress = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QHash<QString, BackupRow *> m_rows;
};
