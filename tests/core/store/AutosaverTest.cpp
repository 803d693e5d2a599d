/*
 * Runs the autosaver against a real store in a temporary directory, with time moved by hand. A
 * change in the main context leads the autosaver to start its timer, which only notes a deadline
 * in the clock; advance() then runs the callback once that deadline is reached. Each completed
 * save records the clock's time in saves, so the tests can check when a save happened as well as
 * whether it did.
 */
#include "core/store/Autosaver.h"

#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/core/store/TestModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace std::chrono_literals;

// Time that moves only when the test says so.
struct ManualClock
{
    std::chrono::milliseconds now {0};
    // Holds one deadline, as an absolute time, with its callback; starting the timer again
    // replaces both.
    std::optional<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;

    // Jumps in one step and runs at most one callback, which sees the time at the end of the jump,
    // not its own deadline.
    void advance(std::chrono::milliseconds step)
    {
        now += step;
        if (pending && pending->first <= now) {
            // The slot is emptied before the call because the callback may start the timer again,
            // as a failed save does for its retry; clearing it afterwards would wipe that new
            // deadline.
            auto elapsed = std::move(pending->second);
            pending.reset();
            elapsed();
        }
    }
};

class ManualTimer : public DelayTimer
{
public:
    explicit ManualTimer(ManualClock *clock)
        : m_clock(clock)
    { }
    void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override
    {
        m_clock->pending = {{m_clock->now + delay, std::move(elapsed)}};
    }
    void cancel() override { m_clock->pending.reset(); }

private:
    ManualClock *m_clock;
};

// A failed assertion returns from this function only, so the calling test carries on.
void execute(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class AutosaverTest : public ::testing::Test
{
protected:
    AutosaverTest()
    {
        QObject::connect(
            store.viewContext(), &Context::didSave, [this] { saves.append(clock.now); });
    }

    // A change in the main context, and the end of its event-loop turn.
    void change(const QString &name)
    {
        store.viewContext()->insertNewObject("Client")->setStringValue(u"name", name);
        store.viewContext()->processPendingChanges();
    }

    // Members are destroyed in reverse order: the autosaver goes before the clock and store it
    // points to, and the store before its directory.
    QTemporaryDir directory;
    Store store {TestModel::model(), Store::Location::directory(directory.path()), [] {
                     Store::Options options;
                     options.remoteChangePollIntervalMs = 0;
                     return options;
                 }()};
    ManualClock clock;
    Autosaver autosaver {&store, 600ms, std::make_unique<ManualTimer>(&clock)};
    QList<std::chrono::milliseconds> saves;
};

TEST_F(AutosaverTest, a_burst_of_changes_gives_one_save_a_delay_after_the_last)
{
    change("one");
    clock.advance(200ms);
    change("two");
    clock.advance(200ms);
    change("three");

    // The changes came at 0, 200 and 400 ms, so the deadline is 400 + 600 = 1000 ms and nothing
    // may be saved at 999.
    clock.advance(599ms);
    EXPECT_TRUE(saves.isEmpty());
    clock.advance(1ms);

    EXPECT_EQ(saves, QList<std::chrono::milliseconds> {1000ms});
    EXPECT_EQ(store.viewContext()->count({"Client", {}, {}, 0, false}), 3);
    EXPECT_FALSE(autosaver.isPending());
}

TEST_F(AutosaverTest, save_now_saves_at_once_and_cancels_the_pending_save)
{
    change("one");

    autosaver.saveNow();
    // Goes well past the 600 ms deadline, so a timer left running would fire here.
    clock.advance(5s);

    EXPECT_EQ(saves, QList<std::chrono::milliseconds> {0ms});
    autosaver.saveNow(); // nothing left to save
    EXPECT_EQ(saves.size(), 1);
    EXPECT_FALSE(autosaver.lastError().has_value());
}

TEST_F(AutosaverTest, changes_of_other_contexts_schedule_nothing)
{
    std::unique_ptr<Context> other = store.newContext();
    other->insertNewObject("Client");
    other->processPendingChanges();

    EXPECT_FALSE(autosaver.isPending());
}

TEST_F(AutosaverTest, a_failed_save_is_kept_and_retried_less_often_until_one_succeeds)
{
    const QString file = store.filePath();
    // The trigger makes inserts into Client fail inside SQLite, so the save reaches the database
    // and is refused there.
    execute(file,
        "CREATE TRIGGER refuse BEFORE INSERT ON Client "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    int errorChanges = 0;
    QObject::connect(&autosaver, &Autosaver::lastErrorChanged, [&errorChanges] { ++errorChanges; });
    change("one");

    clock.advance(600ms);

    ASSERT_TRUE(autosaver.lastError().has_value());
    EXPECT_TRUE(autosaver.lastError()->message().contains("disk I/O error"));
    EXPECT_TRUE(store.viewContext()->hasChanges());
    EXPECT_TRUE(autosaver.isPending());
    clock.advance(Autosaver::firstRetry); // the first retry fails too
    EXPECT_EQ(errorChanges, 1) << "the same failure again is no news";

    execute(file, "DROP TRIGGER refuse");
    // The second wait is twice firstRetry, so one millisecond less must still leave the change
    // unsaved.
    clock.advance(2 * Autosaver::firstRetry - 1ms);
    EXPECT_TRUE(saves.isEmpty()) << "the next retry waits twice as long";
    clock.advance(1ms);

    EXPECT_FALSE(autosaver.lastError().has_value());
    EXPECT_FALSE(store.viewContext()->hasChanges());
    EXPECT_EQ(saves.size(), 1);
    // One signal came when the error appeared and one when the successful save cleared it.
    EXPECT_EQ(errorChanges, 2);
    EXPECT_FALSE(autosaver.isPending());
}

} // namespace
