#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace SelfCheckTesting {

// The names of the checks recorded so far, in order.
inline QStringList checkNames()
{
    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks())
        names.append(check.name);
    return names;
}

// "name: detail" of each failed check, in order.
inline QStringList failedChecks()
{
    QStringList failed;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        if (!check.passed)
            failed.append(check.name + QStringLiteral(": ") + check.detail);
    }
    return failed;
}

// The real settings window on one tab, for a tab's family. Its pictures go to
// QUILLMOOR_GRAB_DIR when that names a folder, for looking at them.
class SettingsTabChecks : public ::testing::Test
{
protected:
    SettingsTabChecks()
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder(QString::fromLocal8Bit(qgetenv("QUILLMOOR_GRAB_DIR")));
        store.context()->save();
    }
    ~SettingsTabChecks() override
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder({});
    }

    // The pane goes into the window, which then shows its tab.
    void showPane(SettingsTab tab, QWidget *pane)
    {
        window.setPane(tab, pane);
        navigator.setSettingsTab(tab);
    }

    // Shows the window and awaits the family it makes.
    void showAndRun(const std::function<QCoro::Task<>()> &family)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SettingsTesting::settle();
        QCoro::waitFor(family());
        SettingsTesting::settle();
    }

    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    SettingsStore store;
    SettingsWindow window {&navigator, store.business()};
};

} // namespace SelfCheckTesting
