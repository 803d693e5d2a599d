#pragma once

#include "ui/views/assistant/AssistantActivityRow.h"
#include "ui/views/assistant/AssistantAppRow.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class AssistantApprovalRow;
class DialogPresenter;
class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QLabel;
class QRadioButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SettingsForm;
struct ObjectChanges;

// The AI tab of the settings window: whether assistants may use Quillmoor and how far they may
// go, adding Quillmoor to assistant apps, the assistants that asked with their answers, and
// what assistants did, with Undo for their drafts. A thin view over the assistants model: every
// control writes through it at once, and its message is an alert on the window's presenter.
class AssistantSettings : public QWidget
{
    Q_OBJECT

public:
    // At most this many entries of the log show, newest first.
    static constexpr qsizetype shownActivity = 20;

    // `model` must outlive the pane; `presenter` (the window's) may be null in tests that don't
    // answer alerts. `makeTimer` and `now` default to the real clock.
    AssistantSettings(AssistantsModel *model, DialogPresenter *presenter,
        AssistantAppRow::TimerFactory makeTimer = {}, AssistantActivityRow::Clock now = {},
        QWidget *parent = nullptr);

    // Whether `a` is listed before `b`: by name, then program, each compared by Unicode
    // scalar values after canonical normalisation, with no case folding or locale rules.
    [[nodiscard]] static bool listedBefore(
        const AssistantsModel::Assistant &a, const AssistantsModel::Assistant &b);

    [[nodiscard]] QCheckBox *enabledSwitch() const { return m_enabled; }
    // The access choice as a whole, and its button for one level.
    [[nodiscard]] QWidget *accessChoice() const { return m_accessChoice; }
    [[nodiscard]] QRadioButton *accessButton(AssistantAccess access) const;
    [[nodiscard]] QList<AssistantAppRow *> appRows() const { return m_appRows; }
    [[nodiscard]] AssistantAppRow *appRow(AssistantsModel::App app) const;
    // The warning that assistants lose a copy that moves.
    [[nodiscard]] QWidget *installWarning() const { return m_installWarning; }
    [[nodiscard]] bool showsApprovals() const;
    // In the order shown.
    [[nodiscard]] QList<AssistantApprovalRow *> approvalRows() const;
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }
    [[nodiscard]] QLabel *emptyActivityText() const { return m_emptyActivity; }
    // In the order shown.
    [[nodiscard]] QList<AssistantActivityRow *> activityRows() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addSwitchSection(SettingsForm *form);
    void addAppsSection(SettingsForm *form, AssistantAppRow::TimerFactory makeTimer);
    void addApprovalsSection(SettingsForm *form);
    void addActivitySection(SettingsForm *form);
    void showMessages();

    void showSwitch();
    void showApprovals();
    void showActivity();
    void showInstalled();
    void followRecords(const ObjectChanges &changes);

    AssistantsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    const AssistantActivityRow::Clock m_now;
    QTimer *const m_clock;
    QCheckBox *m_enabled = nullptr;
    QWidget *m_accessChoice = nullptr;
    QButtonGroup *m_access = nullptr;
    QList<AssistantAppRow *> m_appRows;
    QWidget *m_installWarning = nullptr;
    QFormLayout *m_approvalsSection = nullptr;
    QWidget *m_approvalList = nullptr;
    QVBoxLayout *m_approvalLayout = nullptr;
    QList<AssistantApprovalRow *> m_approvalRows;
    QToolButton *m_clear = nullptr;
    QLabel *m_emptyActivity = nullptr;
    QFormLayout *m_activitySection = nullptr;
    QWidget *m_activityList = nullptr;
    QVBoxLayout *m_activityLayout = nullptr;
    QHash<QUuid, AssistantActivityRow *> m_activityRows;
};
