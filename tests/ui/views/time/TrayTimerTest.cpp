/*
 * Drives the tray icon, its popup menu and the sidebar clock against one tracker whose time the
 * tests move by hand. A click, an action or a direct call changes the tracker, time.nextTurn()
 * lets the views catch up, and time.tick(seconds) advances the running clock, so the tests act,
 * turn, then check. The icon, popup and sidebar read the same MenuBarTimer and are expected to
 * agree with it without being reopened. The shared AppLock is global state, which the fixture
 * clears again after each test.
 */
#include "ui/views/time/TimerMenu.h"
#include "ui/views/time/TrayTimer.h"
#include "ui/views/time/TrayTimerScene.h"

#include "ui/models/navigation/Navigator.h"
#include "ui/views/main/Sidebar.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimerSettings.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/time/TimeTesting.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The tray itself is missing offscreen; the icon object, its menu and its popup still work and
// are driven here as the tray would drive them.
class TrayTimerTest : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so the shared pointer is cleared while
    // `lock` still exists and no later test finds a dangling one.
    ~TrayTimerTest() override { AppLock::setShared(nullptr); }

    // The fixture's own `timer` is built before any lock is installed, so a test of the locked
    // state calls this first and then builds its own MenuBarTimer.
    void installLockedLock()
    {
        // Written before the lock is built on these settings, so the lock finds itself enabled
        // from its first read.
        settings.setValue(AppLock::Keys::enabled(), true);
        lock = std::make_unique<AppLock>(&settings, false);
        AppLock::setShared(lock.get());
    }

    // Creates the tray on the first call and keeps it for later ones. The reference stays usable
    // only as long as `tray` holds that object.
    TimerMenu &popup()
    {
        if (!tray)
            tray = std::make_unique<TrayTimer>(&timer);
        tray->openPopup(QPoint(40, 40));
        // Lets pending show and layout events run, so that sizes and visibility are settled before
        // a test reads them.
        QCoreApplication::processEvents();
        return *tray->popup();
    }

    // Gathers label and button texts in the order findChildren walks the tree, so comparing with
    // an exact list also proves that nothing else is on show. Empty labels are left out, but a
    // button without text still adds an empty string.
    [[nodiscard]] static QStringList shownTexts(const QWidget &root)
    {
        QStringList texts;
        for (const QWidget *child : root.findChildren<QWidget *>()) {
            // Asks whether the child would show if `root` did, so a hidden section is skipped
            // together with everything inside it.
            if (!child->isVisibleTo(&root))
                continue;
            if (const auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty())
                texts.append(label->text());
            if (const auto *button = qobject_cast<const QPushButton *>(child))
                texts.append(button->text());
        }
        return texts;
    }

    // Finds hidden buttons too and gives nullptr for an unknown name, so a test that cares about
    // visibility has to check it separately.
    static QPushButton *button(const QWidget &root, const QString &name)
    {
        return root.findChild<QPushButton *>(name);
    }

    // The order of these members matters: `settings` needs the path of `dir`, `timer` the tracker
    // of `time`, and `tray` points to `timer`. They are destroyed in reverse, so each one goes
    // before what it uses.
    TimeFixture time;
    QTemporaryDir dir;
    // An INI file in the temporary directory keeps the tests away from the user's real settings.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppLock> lock;
    MenuBarTimer timer {time.tracker.get()};
    std::unique_ptr<TrayTimer> tray;
};

// One popup goes from idle to running and back without being opened again, so the blocks have to
// swap inside the visible menu.
TEST_F(TrayTimerTest, idle_without_finished_work_then_start_timer_switches_in_place)
{
    TimerMenu &menu = popup();
    EXPECT_EQ(menu.width(), TimerMenu::popupWidth);
    EXPECT_EQ(shownTexts(menu),
        QStringList({"No timer running", "Start Timer", "Open Time Tracking…"}));
    EXPECT_FALSE(menu.recentSection()->isVisible());
    ScreenGrab::grab(menu, QStringLiteral("timer-menu-idle.png"));

    QTest::mouseClick(button(menu, u"startTimer"_qs), Qt::LeftButton);
    time.nextTurn();
    const TimeEntry *running = time.tracker->running();
    ASSERT_NE(running, nullptr);
    // The plain start button has no earlier work to copy, so the entry begins without a client.
    EXPECT_EQ(running->client(), nullptr);
    EXPECT_TRUE(menu.isVisible()) << "no action closes the popup";
    EXPECT_TRUE(menu.runningBlock()->isVisible());
    EXPECT_EQ(menu.clockLabel()->text(), "0:00:00");
    EXPECT_TRUE(button(menu, u"stopTimer"_qs)->isVisible());
    EXPECT_EQ(tray->startStopAction()->text(), "Stop Timer");

    QTest::mouseClick(button(menu, u"stopTimer"_qs), Qt::LeftButton);
    time.nextTurn();
    EXPECT_EQ(time.tracker->running(), nullptr);
    EXPECT_TRUE(menu.idleBlock()->isVisible());
}

// Rows come latest first: the work from 11 to 12 is row 0 and that from 9 to 10 is row 1.
TEST_F(TrayTimerTest, start_again_rows_start_that_work_and_the_running_popup_describes_it)
{
    Client *acme = time.client(u"Acme & Sons"_qs);
    Project *site = time.project(u"Site"_qs);
    time.entry(timeAt(2, 9), timeAt(2, 10), acme, site, u"Fix header"_qs);
    time.entry(timeAt(2, 11), timeAt(2, 12), nullptr, nullptr,
        u"A very long note about the quarterly review of every single invoice we sent"_qs);
    time.nextTurn();
    TimerMenu &menu = popup();
    ASSERT_EQ(menu.recentButtons().size(), 2);
    EXPECT_TRUE(menu.recentSection()->isVisible());
    // The note is too long for the popup, so the row ends in an ellipsis instead of widening the
    // menu.
    EXPECT_TRUE(menu.recentButtons().at(0)->text().endsWith(u"…"_qs));
    EXPECT_LE(menu.recentButtons().at(0)->width(), TimerMenu::popupWidth);
    // A button reads a single "&" as a mnemonic mark, so the client's ampersand is doubled here,
    // while the running label further down shows it once.
    EXPECT_EQ(menu.recentButtons().at(1)->text(), "Acme && Sons · Site · Fix header");
    ScreenGrab::grab(menu, QStringLiteral("timer-menu-idle-recent.png"));

    QTest::mouseClick(menu.recentButtons().at(1), Qt::LeftButton);
    time.nextTurn();
    const TimeEntry *running = time.tracker->running();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->client(), acme);
    EXPECT_EQ(running->project(), site);
    EXPECT_EQ(running->note(), "Fix header");
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, hence "1:02:05".
    time.tick(3725);
    EXPECT_EQ(menu.clockLabel()->text(), "1:02:05");
    EXPECT_EQ(menu.runningLabel()->text(), "Acme & Sons · Site · Fix header");
    ScreenGrab::grab(menu, QStringLiteral("timer-menu-running.png"));
}

// The timer is started before the lock is installed, so there is a note that the popup must keep
// to itself; the exact list of texts proves that it does.
TEST_F(TrayTimerTest, locked_shows_only_the_way_in_while_the_tooltip_still_ticks)
{
    time.tracker->start(nullptr, nullptr, u"Secret work"_qs);
    time.nextTurn();
    installLockedLock();
    // Built after installLockedLock(), and declared before the tray that points to it so that it
    // outlives that tray.
    MenuBarTimer lockedTimer(time.tracker.get());
    int opened = 0;
    lockedTimer.openHook = [&opened] { ++opened; };
    TrayTimer lockedTray(&lockedTimer);
    lockedTray.openPopup(QPoint(40, 40));
    TimerMenu &menu = *lockedTray.popup();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTexts(menu), QStringList({"Quillmoor is locked", "Unlock…", "Open Time Tracking…"}));
    ScreenGrab::grab(menu, QStringLiteral("timer-menu-locked.png"));

    time.tick(65);
    EXPECT_EQ(lockedTray.toolTip(), "Quillmoor — 0:01:05");
    EXPECT_EQ(lockedTray.startStopAction()->text(), "Unlock…");
    // The start/stop action, the unlock button and the time tracking button all end in openHook
    // while locked, which makes the three calls counted below.
    lockedTray.startStopAction()->trigger();
    QTest::mouseClick(button(menu, u"unlock"_qs), Qt::LeftButton);
    QTest::mouseClick(button(menu, u"openTimeTracking"_qs), Qt::LeftButton);
    EXPECT_EQ(opened, 3);
    EXPECT_NE(time.tracker->running(), nullptr) << "the menu never stops a timer while locked";
}

// The title gains the clock on start and loses it on stop.
TEST_F(TrayTimerTest, the_tooltip_and_icon_follow_the_clock_only_while_running)
{
    TrayTimer icon(&timer);
    EXPECT_EQ(icon.toolTip(), "Quillmoor");
    EXPECT_FALSE(icon.showsRunning());
    EXPECT_EQ(icon.clockAction()->text(), "No timer running");
    // The clock entry only displays the time, so it cannot be chosen.
    EXPECT_FALSE(icon.clockAction()->isEnabled());

    icon.startStopAction()->trigger();
    time.nextTurn();
    EXPECT_TRUE(icon.showsRunning());
    EXPECT_EQ(icon.toolTip(), "Quillmoor — 0:00:00");
    time.tick(3725);
    EXPECT_EQ(icon.toolTip(), "Quillmoor — 1:02:05");
    EXPECT_EQ(icon.clockAction()->text(), "1:02:05");

    icon.startStopAction()->trigger();
    time.nextTurn();
    EXPECT_EQ(time.tracker->running(), nullptr);
    EXPECT_EQ(icon.toolTip(), "Quillmoor");
    EXPECT_FALSE(icon.showsRunning());
    // A stopped tracker must also stop ticking, or it would keep waking the program for nothing.
    EXPECT_FALSE(time.tracker->isTicking());
}

// The badge text is the count: "3" gives the plural, "1" the singular, and an empty text removes
// the second line altogether. The full tooltip is the title, a line break and this text.
TEST_F(TrayTimerTest, the_tooltip_carries_the_overdue_count_of_the_badge)
{
    DockBadge badge;
    badge.setText(u"3"_qs);
    TrayTimer icon(&timer, &badge);
    int changes = 0;
    QObject::connect(&icon, &TrayTimer::shownChanged, [&changes] { ++changes; });
    EXPECT_EQ(icon.toolTip(), "Quillmoor\n3 overdue invoices");
    EXPECT_EQ(icon.toolTipTitle(), "Quillmoor");
    EXPECT_EQ(icon.toolTipText(), "3 overdue invoices");

    icon.startStopAction()->trigger();
    time.nextTurn();
    time.tick(65);
    EXPECT_EQ(icon.toolTip(), "Quillmoor — 0:01:05\n3 overdue invoices");
    badge.setText(u"1"_qs);
    EXPECT_EQ(icon.toolTipText(), "1 overdue invoice");
    badge.setText(QString());
    EXPECT_EQ(icon.toolTip(), "Quillmoor — 0:01:05") << "no count while the badge shows none";
    // Four things change after the connect: the start, the tick and two badge texts. The lower
    // bound allows additional signals.
    EXPECT_GE(changes, 4);
}

// The popup is anchored by its bottom edge. With an available area 600 pixels high from 0, the
// bottom is 599 and the click lands at 595; after growing, the popup must still end at 595 and
// extend upwards.
TEST_F(TrayTimerTest, the_popup_stays_on_the_screen_when_it_grows)
{
    // Finished work gives the idle popup a row to start again.
    time.entry(timeAt(2, 9), timeAt(2, 10), nullptr, nullptr, u"Review"_qs);
    time.nextTurn();
    tray = std::make_unique<TrayTimer>(&timer);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // A tray in the bottom-right corner.
    tray->openPopup(room.bottomRight() - QPoint(4, 4));
    QCoreApplication::processEvents();
    TimerMenu &menu = *tray->popup();
    const QSize idle = menu.size();
    EXPECT_TRUE(room.contains(menu.geometry()));

    QTest::mouseClick(button(menu, u"startTimer"_qs), Qt::LeftButton);
    time.nextTurn();
    QCoreApplication::processEvents();
    // If the size stayed the same, the checks below would prove nothing about growing, so the test
    // ends here.
    ASSERT_NE(menu.size(), idle) << "the running block has another size";
    EXPECT_TRUE(room.contains(menu.geometry()))
        << menu.geometry().bottom() << " past " << room.bottom();
    EXPECT_EQ(menu.geometry().bottom(), room.bottom() - 4) << "still opens upwards from the click";
}

// A null tracker is a permitted state: the icon is still drawn, the start/stop action is hidden,
// and the popup opens without any text.
TEST_F(TrayTimerTest, without_a_tracker_the_bare_icon_and_an_empty_popup)
{
    MenuBarTimer bare(nullptr);
    TrayTimer icon(&bare);
    EXPECT_EQ(icon.toolTip(), "Quillmoor");
    EXPECT_FALSE(icon.icon().isNull());
    EXPECT_FALSE(icon.startStopAction()->isVisible());
    icon.openPopup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownTexts(*icon.popup()).isEmpty());
}

// The tray needs both the setting and an available system tray. The sidebar takes over only if the
// setting is on and the tray is unavailable; with the setting off, neither shows the clock.
TEST_F(TrayTimerTest, the_switch_inserts_and_removes_the_tray_and_without_one_the_sidebar_runs_the_clock)
{
    // Captured by reference, so flipping it later changes what the scene is told at its next
    // update().
    bool available = true;
    Navigator navigator(&settings);
    Sidebar sidebar(&navigator);
    TrayTimerScene scene(&timer, &settings, &sidebar, [&available] { return available; });
    EXPECT_NE(scene.tray(), nullptr) << "a missing key counts as on";

    settings.setValue(QLatin1String(TimerSettings::showsMenuBarTimerKey), false);
    scene.update();
    EXPECT_EQ(scene.tray(), nullptr);
    settings.setValue(QLatin1String(TimerSettings::showsMenuBarTimerKey), true);
    scene.update();
    ASSERT_NE(scene.tray(), nullptr);
    time.tracker->start(nullptr, nullptr, QString());
    time.nextTurn();
    EXPECT_EQ(sidebar.trailingText(SidebarSection::time), QString()) << "the tray shows it";

    available = false;
    scene.update();
    EXPECT_EQ(scene.tray(), nullptr);
    EXPECT_EQ(sidebar.trailingText(SidebarSection::time), "0:00:00");
    time.tick(3725);
    EXPECT_EQ(sidebar.trailingText(SidebarSection::time), "1:02:05");
    sidebar.resize(220, 400);
    sidebar.show();
    ScreenGrab::grab(sidebar, QStringLiteral("sidebar-running-clock.png"));

    time.tracker->stop();
    time.nextTurn();
    EXPECT_EQ(sidebar.trailingText(SidebarSection::time), QString());
    // Started again so that the empty sidebar text at the end comes from the switch and not from a
    // stopped timer.
    time.tracker->start(nullptr, nullptr, QString());
    time.nextTurn();
    settings.setValue(QLatin1String(TimerSettings::showsMenuBarTimerKey), false);
    scene.update();
    EXPECT_EQ(sidebar.trailingText(SidebarSection::time), QString()) << "switched off everywhere";
}
