/*
 * Checks what the menu bar shows of a time tracker: the block, the ticking title, the text of an
 * entry and the recent rows that start work again. The fixture joins a TimeFixture, whose clock
 * the tests move, with settings in a temporary folder and an app lock that is installed on demand
 * as the shared one. After a change to the tracker, a test calls nextTurn() before it reads the
 * refreshed timer.
 */
#include "ui/models/time/MenuBarTimer.h"

#include "ui/models/lock/AppLock.h"

#include "tests/ui/views/time/TimeTesting.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class MenuBarTimerTest : public ::testing::Test
{
protected:
    // The shared pointer refers to the object that lock owns. A destructor's body runs before the
    // members are destroyed, so the pointer is cleared while the lock still exists.
    ~MenuBarTimerTest() override { AppLock::setShared(nullptr); }

    // An enabled lock starts locked; unlocking succeeds without a prompt.
    void installLock()
    {
        // Stored before the AppLock is built, which has to find the lock enabled in order to start
        // locked.
        settings.setValue(AppLock::Keys::enabled(), true);
        lock = std::make_unique<AppLock>(&settings, false);
        lock->authenticate = [](QString) -> QCoro::Task<AuthenticationResult> {
            co_return AuthenticationResult::success();
        };
        AppLock::setShared(lock.get());
    }

    TimeFixture time;
    // The order of these members matters: settings takes its path from dir, and lock comes last so
    // that it is destroyed before the settings it points to.
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppLock> lock;
};

TEST_F(MenuBarTimerTest, describe_joins_what_the_entry_has)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Project *site = time.project(QStringLiteral("Site"));
    // Parts that are missing drop out together with their separator. "No client" appears when
    // client, project and note are all missing, not whenever the client is.
    const struct
    {
        Client *client;
        Project *project;
        QString note;
        QString described;
    } cases[] = {
        {acme, site, u"Fix header"_qs, u"Acme · Site · Fix header"_qs},
        {nullptr, nullptr, u"Fix header"_qs, u"Fix header"_qs},
        {nullptr, site, {}, u"Site"_qs},
        {nullptr, nullptr, {}, u"No client"_qs},
    };
    for (const auto &each : cases) {
        const TimeEntry *entry = time.entry(timeAt(2, 9), timeAt(2, 10), each.client,
            each.project, each.note);
        EXPECT_EQ(MenuBarTimer::describe(*entry), each.described);
    }
}

TEST_F(MenuBarTimerTest, locked_wins_over_running_while_the_title_still_ticks)
{
    MenuBarTimer timer(time.tracker.get());
    EXPECT_EQ(timer.block(), MenuBarTimer::Block::idle);
    EXPECT_EQ(timer.title(), QString());

    time.tracker->start(nullptr, nullptr, QString());
    time.nextTurn();
    EXPECT_EQ(timer.block(), MenuBarTimer::Block::running);
    EXPECT_EQ(timer.title(), "0:00:00");
    EXPECT_EQ(timer.runningText(), "No client");

    installLock();
    // The first timer was built before there was a shared lock; this one is built afterwards and
    // finds it.
    MenuBarTimer following(time.tracker.get());
    EXPECT_EQ(following.block(), MenuBarTimer::Block::locked);
    QSignalSpy ticks(&following, &MenuBarTimer::titleChanged);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the title stood at zero before. The
    // single jump gives a single signal, even though the block stays locked.
    time.tick(3725);
    EXPECT_EQ(ticks.size(), 1);
    EXPECT_EQ(following.title(), "1:02:05");

    // Stopping empties the title at once, but the lock goes on deciding the block until it is
    // opened.
    time.tracker->stop();
    time.nextTurn();
    EXPECT_EQ(following.title(), QString());
    EXPECT_EQ(following.block(), MenuBarTimer::Block::locked);

    QSignalSpy changes(&following, &MenuBarTimer::changed);
    lock->unlock();
    QCoreApplication::processEvents();
    EXPECT_EQ(following.block(), MenuBarTimer::Block::idle);
    EXPECT_GE(changes.size(), 1);
}

TEST_F(MenuBarTimerTest, start_again_passes_exactly_the_rows_work_and_skips_a_deleted_entry)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Project *site = time.project(QStringLiteral("Site"));
    TimeEntry *old = time.entry(timeAt(2, 9), timeAt(2, 10), acme, site, u"Fix header"_qs);
    old->setIsBillable(false);
    time.entry(timeAt(2, 11), timeAt(2, 12), nullptr, nullptr, u"Calls"_qs);
    time.nextTurn();
    MenuBarTimer timer(time.tracker.get());
    ASSERT_EQ(timer.recent().size(), 2);
    // The later entry comes first, so row 1 below means the older one, Acme's.
    EXPECT_EQ(timer.recent().at(0).text, "Calls");
    EXPECT_EQ(timer.recent().at(1).text, "Acme · Site · Fix header");

    timer.startAgain(1);
    time.nextTurn();
    const TimeEntry *running = time.tracker->running();
    ASSERT_NE(running, nullptr);
    // Starting again must create a new entry. Reopening the old one would lose its recorded end,
    // which is checked below.
    EXPECT_NE(running, old);
    EXPECT_EQ(running->client(), acme);
    EXPECT_EQ(running->project(), site);
    EXPECT_EQ(running->note(), "Fix header");
    EXPECT_EQ(running->start(), time.clock);
    EXPECT_EQ(old->end(), timeAt(2, 10));

    timer.stop();
    time.nextTurn();
    const QList<MenuBarTimer::Row> before = timer.recent();
    // The row keeps a reference that the tracker resolves to the entry. Without a nextTurn() after
    // the deletion, the timer still lists a row whose entry is gone.
    time.context()->deleteObject(time.tracker->entry(before.at(0).entry));
    timer.startAgain(0); // the row still shows until the refresh
    EXPECT_EQ(time.tracker->running(), nullptr);
    // Past the end of the list, so it has to be ignored just as the deleted entry was.
    timer.startAgain(7);
    EXPECT_EQ(time.tracker->running(), nullptr);
}

TEST_F(MenuBarTimerTest, start_timer_sets_nothing_and_without_a_tracker_nothing_happens)
{
    MenuBarTimer timer(time.tracker.get());
    timer.startTimer();
    time.nextTurn();
    const TimeEntry *running = time.tracker->running();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->client(), nullptr);
    EXPECT_EQ(running->project(), nullptr);
    EXPECT_EQ(running->note(), QString());

    // With a null tracker the actions must return without touching it, and the readers fall back
    // to idle and empty values.
    MenuBarTimer bare(nullptr);
    bare.startTimer();
    bare.stop();
    bare.startAgain(0);
    bare.open();
    EXPECT_EQ(bare.block(), MenuBarTimer::Block::idle);
    EXPECT_EQ(bare.title(), QString());
    EXPECT_TRUE(bare.recent().isEmpty());
}
