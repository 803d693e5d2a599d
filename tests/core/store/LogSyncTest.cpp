/*
 * Tests when a store reports its commits as being on the disk, and what it does after a sync of
 * its log fails. The tests put a seam from SyncGate in place of the log sync of the store that
 * writes, so they can hold, fail and count syncs. saveClient() commits and gives the number that
 * durable() takes, and failure() turns the resulting future into a message to compare. Since syncs
 * run beside the test, it waits for a given sync or state before checking what depends on it.
 */
#include "core/store/LogSync.h"

#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/SyncGate.h"
#include "tests/core/store/TestModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A store whose log syncs go through the test's gate.
class LogSyncTest : public ::testing::Test
{
protected:
    // `through` gives a store a gate of its own, so that its syncs are counted and failed apart
    // from those of the fixture's gate, which null selects. The gate must outlive the store, whose
    // options hold its seam.
    [[nodiscard]] Store::Options options(int checkpointPages = 1000, SyncGate *through = nullptr)
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        options.syncLog = (through ? through : &gate)->seam();
        options.checkpointPages = checkpointPages;
        return options;
    }
    [[nodiscard]] QString file() const { return QDir(temporary.path()).filePath("Library.sqlite"); }
    [[nodiscard]] QString log() const { return file() + "-wal"; }

    // Commits one record and returns the commit's number for durable(). `data` is ballast that
    // makes a commit larger. A save the store refuses throws its StoreError out of here, which the
    // tests of a broken log catch.
    static quint64 saveClient(Store &store, const QString &name, const QByteArray &data = {})
    {
        Record *client = store.viewContext()->insertNewObject("Sample");
        client->setStringValue(u"text", name);
        if (!data.isEmpty())
            client->setValue(u"data", data);
        store.save();
        return store.lastCommit();
    }

    // The message of the StoreError the future finished with; none when it finished well.
    static std::optional<QString> failure(QFuture<void> future)
    {
        try {
            // waitForFinished() rethrows an exception the future holds, so a failed sync surfaces
            // here as a StoreError.
            future.waitForFinished();
            return std::nullopt;
        } catch (const StoreError &error) {
            return error.message();
        }
    }

    // Stores are locals of the test bodies, so they close before the gate and the folder go.
    QTemporaryDir temporary;
    SyncGate gate;
};

TEST_F(LogSyncTest, a_commit_is_on_the_disk_only_once_a_sync_after_it_finished)
{
    Store store(TestModel::model(), Store::Location::directory(temporary.path()), options());
    gate.hold();

    const quint64 commit = saveClient(store, "Ada");
    const QFuture<void> durable = store.durable(commit);

    // Once the sync has begun the commit is written but its sync is held, which is the moment when
    // the future must still be open.
    ASSERT_TRUE(gate.waitForSyncs(1));
    EXPECT_FALSE(durable.isFinished());
    gate.release();
    EXPECT_EQ(failure(durable), std::nullopt);
    // Asked again about a commit that a finished sync covers, the store answers with a future that
    // is finished already.
    EXPECT_TRUE(store.durable(commit).isFinished());
}

TEST_F(LogSyncTest,
    after_a_failed_sync_saves_are_refused_and_nothing_is_durable_until_the_log_is_rewritten)
{
    Store store(TestModel::model(), Store::Location::directory(temporary.path()), options());
    gate.failWith(QStringLiteral("The disk is gone."));

    const quint64 lost = saveClient(store, "Ada");

    EXPECT_EQ(failure(store.durable(lost)), u"The disk is gone.");
    // The rewrite tried at once fails as well.
    ASSERT_TRUE(gate.waitForEnded(2));
    try {
        saveClient(store, "Grace");
        ADD_FAILURE() << "a save went into a log that is not whole";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(),
            u"The disk failed a write of the library, so changes are not saved until the "
            u"library is on the disk in full again.");
    }
    // The refused save had the log rewritten, which failed too.
    EXPECT_GE(gate.begun(), 3);

    // The first save once the disk takes writes again rewrites the log and goes through, long
    // before the next rewrite of the thread's own would come.
    gate.failWith(std::nullopt);
    const quint64 kept = saveClient(store, "Hedy");
    ASSERT_GT(kept, lost);
    EXPECT_EQ(failure(store.durable(kept)), std::nullopt);
    // The rewrite does not change the earlier answer: the commit whose sync failed keeps its error
    // although a later one is durable.
    EXPECT_EQ(failure(store.durable(lost)), u"The disk is gone.");
}

TEST_F(LogSyncTest, once_the_disk_takes_writes_again_the_log_is_mended_before_the_next_save_asks)
{
    Store store(TestModel::model(), Store::Location::directory(temporary.path()), options());
    gate.failWith(QStringLiteral("The disk is gone."));
    const quint64 lost = saveClient(store, "Ada");
    EXPECT_EQ(failure(store.durable(lost)), u"The disk is gone.");
    // The rewrite tried at once failed too.
    ASSERT_TRUE(gate.waitForEnded(2));

    gate.failWith(std::nullopt);

    // No save is made before this wait, since a save would have the log rewritten itself and hide
    // whether the store recovers unasked.
    ASSERT_TRUE(SyncGate::waitForState(store, LogSync::State::whole));
    const quint64 kept = saveClient(store, "Grace");
    EXPECT_EQ(failure(store.durable(kept)), std::nullopt);
}

TEST_F(
    LogSyncTest, a_log_whose_failed_pages_are_gone_refuses_saves_until_the_library_is_opened_again)
{
    Store::Options forgetting = options();
    forgetting.syncLog = SyncGate::forgettingOnce();
    Store store(TestModel::model(), Store::Location::directory(temporary.path()), forgetting);

    EXPECT_EQ(failure(store.durable(saveClient(store, "Ada"))), u"The disk is gone.");

    // The future can finish before the state settles, so the state is awaited before the message
    // of a refused save is compared.
    ASSERT_TRUE(SyncGate::waitForState(store, LogSync::State::lost));
    try {
        saveClient(store, "Grace");
        ADD_FAILURE() << "a save went into a log that is not whole";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(),
            u"The disk failed a write of the library and lost part of it, so no change can be "
            u"saved while Quillmoor stays open. Quit Quillmoor and open it again: the library "
            u"is checked as it opens.");
    }
}

TEST_F(LogSyncTest, a_log_that_is_not_whole_is_not_folded_in_and_is_rewritten_at_the_next_opening)
{
    gate.failWith(QStringLiteral("The disk is gone."));
    {
        Store store(TestModel::model(), Store::Location::directory(temporary.path()), options());
        EXPECT_EQ(failure(store.durable(saveClient(store, "Ada"))), u"The disk is gone.");
    }
    // Not folded into the file: the log on the disk may lack pages the file would then hold.
    EXPECT_GT(QFileInfo(log()).size(), 0);

    // A second gate, because the first still fails its syncs. It is declared before the store so
    // that it outlives it.
    SyncGate reopened;
    Store store(
        TestModel::model(), Store::Location::directory(temporary.path()), options(1000, &reopened));
    // Before any commit, the log left over is rewritten and synced.
    EXPECT_TRUE(reopened.waitForSyncs(1));
    EXPECT_EQ(failure(store.durable(saveClient(store, "Grace"))), std::nullopt);
    // Both records count: the failed sync left the commit of "Ada" in the log, and the second
    // store took it from there.
    EXPECT_EQ(StoreFiles::integerBeside(file(), "SELECT COUNT(*) FROM Sample"), 2);
}

TEST_F(LogSyncTest, closing_syncs_every_commit_while_another_connection_keeps_the_log)
{
    sqlite3 *other = nullptr;
    {
        Store store(TestModel::model(), Store::Location::directory(temporary.path()), options());
        ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &other), SQLITE_OK);
        // SQLite opens a database file lazily, so this connection needs a query before it really
        // holds the file and its log.
        ASSERT_EQ(
            sqlite3_exec(other, "SELECT COUNT(*) FROM Meta", nullptr, nullptr, nullptr), SQLITE_OK);
        gate.hold();
        saveClient(store, "Ada");
        ASSERT_TRUE(gate.waitForSyncs(1));
        // Committed while the first sync is under way, so no sync of the thread covers it.
        saveClient(store, "Grace");
    }

    EXPECT_GE(gate.begun(), 2);
    ASSERT_TRUE(QFileInfo::exists(log()));
    // The last sync must have seen the log at its final length. A smaller size would mean that the
    // commit of "Grace" was left out.
    EXPECT_EQ(gate.sizesSynced().last(), QFileInfo(log()).size());
    // Closed only after the checks, since the last connection to close copies the log into the
    // file and deletes it.
    sqlite3_close(other);
}

TEST_F(LogSyncTest, the_last_connection_to_close_folds_the_log_into_the_file)
{
    {
        // Every commit makes the sync thread's connection copy the log.
        Store store(TestModel::model(), Store::Location::directory(temporary.path()), options(1));
        // Waiting here lets each commit's sync finish before the next commit, and a failed sync
        // would throw and fail the test.
        store.durable(saveClient(store, "Ada")).waitForFinished();
        store.durable(saveClient(store, "Grace")).waitForFinished();
    }

    EXPECT_FALSE(QFileInfo::exists(log()));
    EXPECT_EQ(StoreFiles::integerBeside(file(), "SELECT COUNT(*) FROM Sample"), 2);
}

TEST_F(LogSyncTest, the_sync_thread_keeps_the_log_short_while_a_reader_reads_beside_it)
{
    constexpr int checkpointPages = 64;
    Store store(
        TestModel::model(), Store::Location::directory(temporary.path()), options(checkpointPages));
    Store::Options reading;
    reading.readOnly = true;
    reading.remoteChangePollIntervalMs = 0;
    Store reader(TestModel::model(), Store::Location::directory(temporary.path()), reading);
    const QByteArray data(16 * 1024, 'x');
    qint64 longest = 0;

    constexpr int commits = 60;
    for (int i = 0; i < commits; ++i) {
        const quint64 commit = saveClient(store, QString::number(i), data);
        ASSERT_EQ(failure(store.durable(commit)), std::nullopt);
        // The reader must see each commit as soon as it is durable, so the count is 1 after the
        // first pass and 60 after the last.
        EXPECT_EQ(reader.viewContext()->count({"Sample"}), i + 1);
        longest = std::max(longest, QFileInfo(log()).size());
    }

    // Without checkpoints the log would hold every commit: some 400 pages.
    const qint64 pageSize = StoreFiles::integerBeside(file(), "PRAGMA page_size");
    // A frame of the log is a page and a 24-byte header. With pages of 4096 bytes the limit is 104
    // * 4120 = 428,480 bytes, while the data of 60 commits alone is 983,040, so a log that is
    // never started over fails here. The 40 extra pages allow for commits that land before a
    // checkpoint is done.
    EXPECT_LT(longest, (checkpointPages + 40) * (pageSize + 24));
}

} // namespace
