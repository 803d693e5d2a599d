/*
 * Tests how the condition of folder syncing is found and put into words. A look at the chosen
 * folder gives a SyncAvailability, errors and dates become a SyncState with title, symbol and
 * detail, and a tracker turns a stream of start and end events into one such state. Only the
 * availability tests touch real directories and threads; the others work on values and fixed
 * times. User-visible sentences are compared word for word, so rewording one in the application
 * means changing it here as well.
 */
#include "core/sync/CloudAccess.h"
#include "core/sync/SyncAvailability.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncState.h"
#include "core/sync/SyncStatusTracker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

namespace {

using Kind = SyncError::Kind;

// The fixed day makes two results differ only by time of day: at(10) is one hour after at(9). UTC
// keeps them independent of the machine's own zone.
QDateTime at(int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second), QTimeZone::utc());
}

// ---------------------------------------------------------------- availability

TEST(SyncAvailabilityTest, follows_the_chosen_folder)
{
    QTemporaryDir root;
    const QString writable = root.filePath(QStringLiteral("Sync"));
    const QString readOnly = root.filePath(QStringLiteral("Read only"));
    const QString file = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkpath(writable) && QDir().mkpath(readOnly));
    // Without the write bit the folder can still be listed and entered, which is what sets
    // "restricted" apart from a folder that is missing.
    ASSERT_TRUE(QFile(readOnly).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    // Opening for writing creates the file, so the "a file" row has a path that exists but is no
    // directory.
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();

    // An unset choice and an empty string count alike as no folder. A path whose parent doesn't
    // exist either is taken for something that may come back, while a plain file in the folder's
    // place is not.
    const struct
    {
        const char *name;
        std::optional<QString> folder;
        SyncAvailability expected;
    } rows[] = {
        {"none chosen", std::nullopt, SyncAvailability::noAccount},
        {"empty", QString(), SyncAvailability::noAccount},
        {"missing", root.filePath(QStringLiteral("Unmounted/Sync")),
            SyncAvailability::temporarilyUnavailable},
        {"a file", file, SyncAvailability::unknown},
        {"writable", writable, SyncAvailability::available},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudAccess::check(row.folder, true), row.expected);
        // The build flag outranks the folder: with false, even the writable folder gives
        // notInThisBuild.
        EXPECT_EQ(CloudAccess::check(row.folder, false), SyncAvailability::notInThisBuild);
    }
    // Root may write anywhere.
    if (::geteuid() != 0) {
        EXPECT_EQ(CloudAccess::check(readOnly, true), SyncAvailability::restricted);
    }
    // The owner gets write access back before `root` goes out of scope and removes the tree.
    QFile(readOnly).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(SyncAvailabilityTest, a_look_from_a_worker_follows_the_build)
{
    QTemporaryDir folder;
    // The expected value is itself taken from the build, so this test holds with and without sync
    // compiled in.
    EXPECT_EQ(QCoro::waitFor(CloudAccess::availability(folder.path())),
        CloudAccess::isEntitled() ? SyncAvailability::available : SyncAvailability::notInThisBuild);
}

// A share that hangs: every look past the time-out finds it unavailable, and while the first
// look hangs the others wait for it instead of each holding a thread of their own, none of Qt's
// shared pool. Once it answers, the next look starts afresh.
TEST(SyncAvailabilityTest, a_hung_folder_is_unavailable_and_held_by_one_look)
{
    if (!CloudAccess::isEntitled())
        GTEST_SKIP() << "This build has no sync.";
    using namespace std::chrono_literals;
    QTemporaryDir folder;
    // Atomic because the look runs on another thread while the test thread reads the count and
    // sets `release`.
    std::atomic<int> looks = 0;
    std::atomic<bool> release = false;
    // Captures by reference, so both atomics have to outlive a running look. The look returns
    // without complaint once `release` is set, which makes the folder count as available.
    const SyncFolder::Access hung = [&](QStringView, const QString &) {
        ++looks;
        while (!release)
            QThread::msleep(5);
    };

    // Each ask gives up after 50 ms, so about a quarter of a second passes with the first look
    // still stuck in its loop.
    for (int asked = 0; asked < 5; ++asked) {
        EXPECT_EQ(QCoro::waitFor(CloudAccess::availability(folder.path(), hung, 50ms)),
            SyncAvailability::temporarilyUnavailable);
    }
    // Five asks but one look: the later four joined the look that was already hanging.
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    release = true;
    SyncAvailability answer = SyncAvailability::unknown;
    // The stuck look notices `release` only after its current 5 ms sleep, and an ask made around
    // that moment may not get the final answer yet. Asking up to 100 times keeps the test from
    // depending on that timing.
    for (int asked = 0; asked < 100 && answer != SyncAvailability::available; ++asked)
        answer = QCoro::waitFor(CloudAccess::availability(folder.path(), hung, 1000ms));
    EXPECT_EQ(answer, SyncAvailability::available);
    // How many looks the loop above caused depends on timing, so the count is taken afresh.
    // Exactly one more shows that a finished answer is neither cached nor shared with a later ask.
    const int before = looks;
    EXPECT_EQ(QCoro::waitFor(CloudAccess::availability(folder.path(), hung, 1000ms)),
        SyncAvailability::available);
    EXPECT_EQ(looks, before + 1);
}

TEST(SyncAvailabilityTest, each_problem_has_its_sentence)
{
    // A working folder gives an empty optional rather than an empty sentence, so callers can test
    // for a problem directly.
    EXPECT_FALSE(problem(SyncAvailability::available));
    EXPECT_EQ(problem(SyncAvailability::notInThisBuild),
        QStringLiteral("This copy of Quillmoor was built without sync."));
    EXPECT_EQ(
        problem(SyncAvailability::noAccount), QStringLiteral("Choose a sync folder to sync."));
    EXPECT_EQ(problem(SyncAvailability::restricted),
        QStringLiteral("Quillmoor may not write to the sync folder. Check its permissions."));
    EXPECT_EQ(problem(SyncAvailability::temporarilyUnavailable),
        QStringLiteral(
            "The sync folder isn't available right now. Syncing carries on when it's back."));
    EXPECT_EQ(problem(SyncAvailability::unknown),
        QStringLiteral("Quillmoor couldn't reach the sync folder. Try again in a moment."));
}

// ---------------------------------------------------------------- describing errors

const QString kWaitingForFolder
    = QStringLiteral("Waiting for the sync folder. Changes sync once it's back.");
const QString kBusy
    = QStringLiteral("The sync folder is busy right now. Syncing carries on in a moment.");
const QString kDiskFull = QStringLiteral(
    "The disk with the sync folder is full. Free up space, and syncing carries on by itself.");

TEST(SyncStateDescribing, maps_each_kind_of_error)
{
    // Every row is given the same message, "The pipe broke.", but it turns up only in the sentence
    // for `other`. The remaining kinds have fixed sentences and drop the message.
    const struct
    {
        Kind kind;
        SyncState expected;
    } rows[] = {
        {Kind::folderUnavailable, SyncState::waiting(kWaitingForFolder)},
        {Kind::folderBusy, SyncState::waiting(kBusy)},
        {Kind::noFolder, SyncState::unavailable(QStringLiteral("Choose a sync folder to sync."))},
        {Kind::permissionDenied,
            SyncState::failed(QStringLiteral("This copy of Quillmoor can't reach its sync data."))},
        {Kind::newerFormat,
            SyncState::failed(QStringLiteral("Another computer is syncing with a newer version of "
                                             "Quillmoor. Update this one to keep syncing."))},
        {Kind::diskFull, SyncState::failed(kDiskFull)},
        {Kind::folderWiped,
            SyncState::waiting(QStringLiteral("Quillmoor's data was deleted from the sync folder, "
                                              "so this computer is writing its copy again."))},
        {Kind::other, SyncState::failed(QStringLiteral("Syncing stopped: The pipe broke."))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.kind));
        EXPECT_EQ(SyncState::describing(SyncError(row.kind, QStringLiteral("The pipe broke."))),
            row.expected);
    }
}

// Severity is that of the resulting state: `failed` outranks `waiting`.
TEST(SyncStateDescribing, a_partial_failure_shows_its_most_severe_item)
{
    const SyncError busy(Kind::folderBusy);
    const SyncError full(Kind::diskFull);
    const SyncError wiped(Kind::folderWiped);

    // The full disk stands second of three and still wins, so position doesn't decide between
    // unequal items.
    EXPECT_EQ(SyncState::describing(SyncError::partial({busy, full, busy})),
        SyncState::failed(kDiskFull));
    EXPECT_EQ(SyncState::describing(SyncError::partial({busy, wiped})),
        SyncState::waiting(kBusy)); // equal severity: the first
    // Without items: the underlying error, else the generic sentence.
    EXPECT_EQ(SyncState::describing(
                  SyncError::partial({}, QStringLiteral("Some failed.")).causedBy(full)),
        SyncState::failed(kDiskFull));
    EXPECT_EQ(SyncState::describing(SyncError::partial({}, QStringLiteral("Some failed."))),
        SyncState::failed(QStringLiteral("Syncing stopped: Some failed.")));
}

TEST(SyncStateDescribing, follows_an_underlying_error_unless_it_says_only_the_generic)
{
    // An outer error of kind `other` has nothing but its message to show, so a cause with a
    // sentence of its own replaces it. A cause that is `other` too would add only another generic
    // sentence, and the outer message stays.
    SyncError outer(Kind::other, QStringLiteral("Export failed."));
    // The cause goes to a copy, which leaves `outer` without one for the second case.
    EXPECT_EQ(SyncState::describing(SyncError(outer).causedBy(SyncError(Kind::noFolder))),
        SyncState::unavailable(QStringLiteral("Choose a sync folder to sync.")));
    EXPECT_EQ(SyncState::describing(
                  outer.causedBy(SyncError(Kind::other, QStringLiteral("Input/output error")))),
        SyncState::failed(QStringLiteral("Syncing stopped: Export failed.")));
}

// ---------------------------------------------------------------- presentation

TEST(SyncStatePresentation, titles_symbols_and_attention)
{
    // `unavailable` and `failed` look the same here and are the two states that ask for attention.
    // Waiting is not treated as something the user must act on.
    const struct
    {
        SyncState state;
        // UTF-16 because two titles end in an ellipsis, which is outside ASCII.
        const char16_t *title;
        const char *symbol;
        bool attention;
    } rows[] = {
        {SyncState::unavailable(QStringLiteral("x")), u"Not syncing", "exclamationmark.icloud",
            true},
        {SyncState::upToDate(at(9)), u"Up to date", "checkmark.icloud", false},
        {SyncState::waiting(QStringLiteral("x")), u"Waiting to sync", "icloud", false},
        {SyncState::failed(QStringLiteral("x")), u"Not syncing", "exclamationmark.icloud", true},
        {SyncState::off(), u"Sync is off", "icloud.slash", false},
        {SyncState::starting(), u"Getting ready\u2026", "arrow.triangle.2.circlepath.icloud",
            false},
        {SyncState::syncing(), u"Syncing\u2026", "arrow.triangle.2.circlepath.icloud", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.symbol);
        EXPECT_EQ(row.state.title(), QString::fromUtf16(row.title));
        EXPECT_EQ(row.state.systemImage(), QLatin1String(row.symbol));
        EXPECT_EQ(row.state.needsAttention(), row.attention);
    }
}

TEST(SyncStatePresentation, detail_tells_how_long_ago)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now = at(12);
    // A missing detail becomes "-", so it shows up as an ordinary mismatch instead of an access to
    // an empty optional.
    const auto detail
        = [&](const QDateTime &synced,
              const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
              return SyncState::upToDate(synced)
                  .detail(now, locale, berlin)
                  .value_or(QStringLiteral("-"));
          };

    // One second short of a minute; the next whole minute switches to counting.
    EXPECT_EQ(detail(now.addSecs(-59)), QStringLiteral("Last synced just now"));
    // A date an hour in the future, as clocks that disagree can produce, must not give a negative
    // age.
    EXPECT_EQ(detail(now.addSecs(3600)), QStringLiteral("Last synced just now"));
    EXPECT_EQ(detail(now.addSecs(-60)), QStringLiteral("Last synced 1 minute ago"));
    // Units are rounded down: 3 hours and 59 seconds is 10859 seconds, and the rest beyond 3 ×
    // 3600 is dropped.
    EXPECT_EQ(detail(now.addSecs(-3 * 3600 - 59)), QStringLiteral("Last synced 3 hours ago"));
    EXPECT_EQ(detail(now.addDays(-1)), QStringLiteral("Last synced yesterday"));
    EXPECT_EQ(detail(now.addDays(-2)), QStringLiteral("Last synced 2 days ago"));
    // 15 days hold two whole weeks; the odd day is dropped.
    EXPECT_EQ(detail(now.addDays(-15)), QStringLiteral("Last synced 2 weeks ago"));
    // The locale words only the relative part, "gestern"; the "Last synced" before it stays as it
    // is.
    EXPECT_EQ(detail(now.addDays(-1), german), QStringLiteral("Last synced gestern"));
    // March 30 in Berlin has 23 hours: noon to noon is still a day.
    const QDateTime noon(QDate(2025, 3, 30), QTime(12, 0), berlin);
    // These noons are 11:00 UTC and 10:00 UTC the next day. Counting elapsed hours would say 23
    // hours ago, so days have to be counted on the calendar of the zone passed in.
    EXPECT_EQ(SyncState::upToDate(QDateTime(QDate(2025, 3, 29), QTime(12, 0), berlin))
                  .detail(noon, english, berlin),
        QStringLiteral("Last synced yesterday"));

    EXPECT_FALSE(SyncState::upToDate(std::nullopt).detail(now));
    EXPECT_EQ(SyncState::waiting(kBusy).detail(now), kBusy);
    EXPECT_FALSE(SyncState::syncing().detail(now));
    EXPECT_FALSE(SyncState::off().detail(now));
}

// ---------------------------------------------------------------- tracker

SyncEvent started(int id, SyncEvent::Kind kind = SyncEvent::Kind::importChanges)
{
    // The number is padded to the last twelve digits, so started(1) ends in 000000000001. Equal
    // numbers give equal ids, which lets a test call started(1) again to build the matching end.
    return {QUuid::fromString(
                QStringLiteral("{00000000-0000-0000-0000-%1}").arg(id, 12, 10, QLatin1Char('0'))),
        kind, std::nullopt, false, std::nullopt};
}

// The id and kind come from the event passed in and must be those of the start, or the tracker
// would still see the first event as running.
SyncEvent ended(SyncEvent event, const QDateTime &end, bool succeeded,
    std::optional<SyncError> error = std::nullopt)
{
    event.endDate = end;
    event.succeeded = succeeded;
    event.error = std::move(error);
    return event;
}

TEST(SyncStatusTrackerTest, stays_syncing_until_every_running_event_ended)
{
    SyncStatusTracker tracker;
    EXPECT_EQ(tracker.state(), SyncState::starting());
    EXPECT_FALSE(tracker.hasStarted());

    tracker.apply(started(1));
    tracker.apply(started(2, SyncEvent::Kind::exportChanges));
    tracker.apply(ended(started(1), at(9), true));
    // Event 1 has ended well, but the export is still running and outweighs the finished import.
    EXPECT_EQ(tracker.state(), SyncState::syncing());
    tracker.apply(ended(started(2, SyncEvent::Kind::exportChanges), at(10), true));

    EXPECT_EQ(tracker.state(), SyncState::upToDate(at(10)));
    EXPECT_TRUE(tracker.hasStarted());
}

TEST(SyncStatusTrackerTest, a_setup_alone_sets_no_date)
{
    SyncStatusTracker tracker;
    tracker.apply(started(1, SyncEvent::Kind::setup));
    tracker.apply(ended(started(1, SyncEvent::Kind::setup), at(9), true));

    // An import ending at the same moment would give upToDate(at(9)); a setup leaves the tracker
    // as if nothing had synced yet.
    EXPECT_EQ(tracker.state(), SyncState::starting());
}

TEST(SyncStatusTrackerTest, a_success_clears_the_problem_a_failure_without_error_keeps_it)
{
    // Seeded with an earlier sync date, so the test can tell a kept date from a missing one. The
    // ends below come without their starts, which the tracker accepts.
    SyncStatusTracker tracker(at(8));
    tracker.apply(ended(started(1), at(9), false, SyncError(Kind::diskFull)));
    EXPECT_EQ(tracker.state(), SyncState::failed(kDiskFull));
    // No error: nothing learnt, the problem and the date stay.
    tracker.apply(ended(started(2), at(10), false));
    EXPECT_EQ(tracker.state(), SyncState::failed(kDiskFull));
    EXPECT_EQ(tracker.lastSynced(), at(8));

    tracker.apply(ended(started(3), at(11), true));
    EXPECT_EQ(tracker.state(), SyncState::upToDate(at(11)));

    tracker.apply(ended(started(4), at(12), false, SyncError(Kind::folderBusy)));
    // A success that carries an error still counts as one.
    tracker.apply(
        ended(started(5, SyncEvent::Kind::setup), at(13), true, SyncError(Kind::permissionDenied)));
    // The setup clears the busy folder's problem, and its own permission error is ignored because
    // it succeeded. The date stays at 11 rather than 13, since a setup doesn't count as a sync.
    EXPECT_EQ(tracker.state(), SyncState::upToDate(at(11)));
}

} // namespace
