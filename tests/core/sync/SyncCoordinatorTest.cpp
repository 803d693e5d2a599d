/*
 * Checks when the coordinator merges duplicates that a second writer brings in. A test saves
 * through one writer, changes the store through the other, then has the coordinator process remote
 * changes or start. Manual timer firing replaces waiting, so each test decides whether a scheduled
 * clean-up runs. The two callbacks collect batches and reports in the fixture, where the tests
 * count them.
 */
#include "core/sync/SyncCoordinator.h"

#include "TwoWriters.h"
#include "tests/support/ManualTimer.h"

#include <QUuid>

#include <vector>

namespace {

// Pads the number to twelve digits, so 1 ends in 000000000001. Both writers can thus give separate
// records the same id, which is what makes them duplicates here; the names may differ.
QUuid shared(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

class SyncCoordinatorTest : public ::testing::Test
{
protected:
    SyncCoordinatorTest()
    {
        auto made = std::make_unique<ManualTimer>();
        // The raw pointer is taken before the move below hands ownership to the coordinator, so it
        // may be used only while the coordinator lives.
        timer = made.get();
        coordinator = std::make_unique<SyncCoordinator>(
            &writers.mine(), writers.directory(), std::move(made));
        coordinator->onRemoteChanges = [this](const RemoteChanges::Batch &batch) {
            batches.push_back(batch);
        };
        coordinator->onCleanup = [this](const Deduplicator::Report &report) {
            reports.push_back(report);
        };
    }

    // The other writer makes a second copy of a client the app has, as another computer's
    // sync would, and the app hears of it.
    void otherCopies(int n)
    {
        writers.insertOther("Client", QStringLiteral("Copy %1").arg(n), shared(n));
        writers.other()->save();
        (void)coordinator->remoteChanges().process();
    }

    // Declared before the coordinator, which holds a pointer into it: members are destroyed in
    // reverse order, so the writers go last.
    TwoWriters writers;
    ManualTimer *timer = nullptr;
    std::unique_ptr<SyncCoordinator> coordinator;
    std::vector<RemoteChanges::Batch> batches;
    std::vector<Deduplicator::Report> reports;
};

TEST_F(SyncCoordinatorTest, batches_with_new_records_lead_to_one_clean_up_after_the_last)
{
    writers.saveMine("Client", QStringLiteral("Acme"), shared(1));
    writers.saveMine("Client", QStringLiteral("Brill"), shared(2));

    otherCopies(1);
    ASSERT_TRUE(timer->isWaiting());
    otherCopies(2);

    EXPECT_EQ(batches.size(), 2u);
    // The second batch starts the timer again while the first wait is still pending, yet only one
    // clean-up follows.
    EXPECT_EQ(timer->starts, 2);
    EXPECT_EQ(timer->lastDelay, std::chrono::milliseconds(1000));
    EXPECT_TRUE(reports.empty());
    // Read after both batches are in, so a higher number at the end can only come from the
    // clean-up's own save.
    const qint64 before = writers.mine().currentHistoryToken().transactionNumber;
    timer->fire();

    ASSERT_EQ(reports.size(), 1u);
    // One merge for each shared id, 1 and 2.
    EXPECT_EQ(reports.front().merged.value(QStringLiteral("Client")), 2);
    EXPECT_FALSE(coordinator->isCleanupPending());
    // The merge was saved.
    EXPECT_FALSE(writers.view()->hasChanges());
    EXPECT_GT(writers.mine().currentHistoryToken().transactionNumber, before);
}

TEST_F(SyncCoordinatorTest, cleaning_up_now_cancels_the_pending_clean_up)
{
    writers.saveMine("Client", QStringLiteral("Acme"), shared(1));
    otherCopies(1);

    EXPECT_EQ(coordinator->cleanUpNow().total(), 1);

    EXPECT_FALSE(timer->isWaiting());
    EXPECT_FALSE(coordinator->isCleanupPending());
    // A direct call reports through the callback as well as by its return value.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SyncCoordinatorTest, updates_and_deletions_alone_schedule_no_clean_up)
{
    Record *acme = writers.saveMine("Client", QStringLiteral("Acme"));
    Record *gone = writers.saveMine("Client", QStringLiteral("Gone"));
    writers.theirs(acme)->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    writers.other()->deleteObject(writers.theirs(gone));
    // One save carries both the update and the deletion, hence the single batch below.
    writers.other()->save();

    (void)coordinator->remoteChanges().process();

    EXPECT_EQ(batches.size(), 1u);
    EXPECT_FALSE(timer->isWaiting());
}

TEST_F(SyncCoordinatorTest, a_clean_up_that_merges_nothing_neither_saves_nor_reports)
{
    writers.saveMine("Client", QStringLiteral("Acme"));
    // Same name but no shared id: equal names alone don't make two records duplicates.
    writers.insertOther("Client", QStringLiteral("Acme"));
    writers.other()->save();
    (void)coordinator->remoteChanges().process();
    const qint64 before = writers.mine().currentHistoryToken().transactionNumber;

    timer->fire();

    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(writers.mine().currentHistoryToken().transactionNumber, before);
}

TEST_F(SyncCoordinatorTest, start_follows_the_other_writer_and_cleans_up_once)
{
    writers.saveMine("Client", QStringLiteral("Acme"), shared(1));
    writers.insertOther("Client", QStringLiteral("Copy"), shared(1));
    // Saved before the start, so the start itself has to find this change.
    writers.other()->save();

    coordinator->start();

    // The one clean-up of the start also took the place of the one the batch asked for.
    EXPECT_EQ(batches.size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(timer->isWaiting());
    EXPECT_TRUE(coordinator->remoteChanges().isStarted());
}

} // namespace
