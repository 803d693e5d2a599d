#pragma once

#include "ui/models/update/AppUpdating.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

// The rows of the General pane's "Updates" section over the app's updater: the automatic-check
// switch (off and dimmed, with the reason, in a build that can't check on its own), the app's
// version and "Check Now", dimmed while no check can start.
class UpdatesSection : public QWidget
{
    Q_OBJECT

public:
    // `updates` is not owned.
    explicit UpdatesSection(AppUpdating *updates, QWidget *parent = nullptr);

    [[nodiscard]] AppUpdating *updates() const { return m_updates; }
    [[nodiscard]] QCheckBox *automaticSwitch() const { return m_automatic; }
    [[nodiscard]] QLabel *versionLabel() const { return m_version; }
    // Why the switch is dimmed; hidden while it isn't.
    [[nodiscard]] QLabel *unavailableLabel() const { return m_unavailable; }
    [[nodiscard]] QPushButton *checkButton() const { return m_check; }

private:
    void refresh();

    const QPointer<AppUpdating> m_updates;
    QCheckBox *const m_automatic;
    QLabel *const m_unavailable;
    QLabel *const m_version;
    QPushButton *const m_check;
};
