#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class DialogPresenter;
class ElidingLabel;
class QCheckBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTimer;
class SymbolRow;
class SyncModel;

// The Sync tab of the settings window: the switch, the sync folder, the status of sync or the
// reason it can't be turned on, and what is good to know. A thin view over the sync model:
// the switch only asks the model, which moves it once a change is confirmed; the confirmation
// and the model's messages are alerts on the window's presenter. While shown it looks at the
// folder again and redraws the status every 30 seconds, so that "Last synced …" stays true.
class SyncSettings : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // How often the status is drawn again while shown.
    static constexpr int refreshIntervalMs = 30'000;

    // `model` must outlive the pane; `presenter` (the window's) may be null in tests that
    // don't answer alerts; `now` defaults to the system clock.
    SyncSettings(SyncModel *model, DialogPresenter *presenter, Clock now = {},
        QWidget *parent = nullptr);

    // The confirmation's texts for a change to `on`.
    [[nodiscard]] static QString confirmationTitle(bool on);
    [[nodiscard]] static QString confirmationText(bool on);
    [[nodiscard]] static QString confirmationButton(bool on);

    [[nodiscard]] QCheckBox *syncSwitch() const { return m_switch; }
    [[nodiscard]] ElidingLabel *folderText() const { return m_folder; }
    [[nodiscard]] QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    [[nodiscard]] SymbolRow *statusRow() const { return m_status; }
    [[nodiscard]] SymbolRow *problemRow() const { return m_problem; }
    [[nodiscard]] bool showsStatus() const;
    [[nodiscard]] bool showsProblem() const;
    [[nodiscard]] QList<SymbolRow *> notes() const { return m_notes; }
    [[nodiscard]] QTimer *refreshTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showModel();

    SyncModel *const m_model;
    const Clock m_now;
    QFormLayout *m_section = nullptr;
    QCheckBox *m_switch = nullptr;
    ElidingLabel *m_folder = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    SymbolRow *m_status = nullptr;
    SymbolRow *m_problem = nullptr;
    QList<SymbolRow *> m_notes;
    QTimer *m_timer = nullptr;
};
