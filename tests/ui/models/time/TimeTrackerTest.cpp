/*
 * Checks how TimeTracker starts, stops, lists, edits, deletes and invoices time entries. The
 * fixture's tracker reads a clock the test can move and ticks on a timer the test fires by hand,
 * so nothing waits for real time. Changes to records reach the running entry and the revision
 * through a refresh posted to the event loop, and tests that look at those run nextTurn first.
 * Filters, selection, problem messages and the open drafts are state of the tracker itself. The
 * last test uses a store that stops being readable.
 */
#include "ui/models/time/TimeTracker.h"

#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeInvoiceDraft.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QTimeZone kTrackerBerlin("Europe/Berlin");

// Arguments are Berlin wall time, the result is UTC. The offset follows the date: noon on 3 March
// is 11:00 UTC, noon on 1 April is 10:00 UTC because summer time has begun.
QDateTime trackerAt(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), kTrackerBerlin).toUTC();
}

// Runs the refreshes the tracker posted for the changes so far.
void nextTurn(Context *context)
{
    // Processing the changes is what makes the tracker post its refresh, and sending the posted
    // events then runs it. The other way round the refresh would still be waiting when the test
    // looks.
    context->processPendingChanges();
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TimeTrackerTest : public ::testing::Test
{
protected:
    // Builds the tracker on the first call, so a test decides which records exist before it.
    // Records added later reach it as changes.
    TimeTracker &tracker()
    {
        if (!m_tracker) {
            auto ticker = std::make_unique<ManualTimer>();
            // Taken before the tracker gets ownership of the timer, as the unique pointer is empty
            // after the move. Until tracker() has been called once, the fixture's timer is null.
            timer = ticker.get();
            m_tracker = std::make_unique<TimeTracker>(store.context(), business,
                [this] { return clock; }, DayCalendar(QCalendar(), kTrackerBerlin),
                std::move(ticker));
        }
        return *m_tracker;
    }

    // An entry with a start and no end is a running one. Entries are billable unless a test
    // changes that afterwards.
    TimeEntry *entry(std::optional<QDateTime> start, std::optional<QDateTime> end,
        Client *client = nullptr, Project *project = nullptr, const QString &note = {})
    {
        auto *record = store.insert<TimeEntry>();
        record->setStart(start);
        record->setEnd(end);
        record->setClient(client);
        record->setProject(project);
        record->setNote(note);
        record->setIsBillable(true);
        return record;
    }

    Client *client(const QString &languageCode = {})
    {
        auto *record = store.insert<Client>();
        record->setLanguageCode(languageCode);
        return record;
    }

    InMemoryStore store;
    Business *business = store.insert<Business>();
    // Noon in Berlin on 3 March 2026; elapsed times in the tests are counted up to this moment.
    QDateTime clock = trackerAt(3, 3, 12);
    ManualTimer *timer = nullptr;

private:
    // Declared last so that it is destroyed first, while the store, the business and the clock it
    // refers to still exist.
    std::unique_ptr<TimeTracker> m_tracker;
};

// The open entry with the latest start is the running one. Stopping ends it at the clock's time,
// and after the refresh the entry from 9:00, still open, takes its place.
TEST_F(TimeTrackerTest, of_two_open_entries_stop_ends_only_the_later_one)
{
    TimeEntry *earlier = entry(trackerAt(3, 3, 9), std::nullopt);
    TimeEntry *later = entry(trackerAt(3, 3, 10), std::nullopt);
    EXPECT_EQ(tracker().running(), later);

    tracker().stop();
    nextTurn(store.context());

    EXPECT_EQ(later->end(), clock);
    EXPECT_EQ(earlier->end(), std::nullopt);
    EXPECT_EQ(tracker().running(), earlier);
}

// Unlike stop(), start() closes all open entries, and it uses one instant for their ends and the
// new start, so there is neither a gap nor an overlap. The note is trimmed of the spaces and the
// line break around it.
TEST_F(TimeTrackerTest, start_ends_every_open_entry_at_the_instant_the_new_one_starts)
{
    TimeEntry *earlier = entry(trackerAt(3, 3, 9), std::nullopt);
    TimeEntry *later = entry(trackerAt(3, 3, 10), std::nullopt);
    Client *gone = client();
    tracker();
    // The client is deleted after the tracker is built and then passed to start() all the same, as
    // a menu opened earlier could do.
    store.context()->deleteObject(gone);

    tracker().start(gone, nullptr, QStringLiteral("  Review\n"));
    nextTurn(store.context());

    EXPECT_EQ(earlier->end(), clock);
    EXPECT_EQ(later->end(), clock);
    TimeEntry *started = tracker().running();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->start(), clock);
    EXPECT_EQ(started->note(), u"Review");
    EXPECT_EQ(started->client(), nullptr) << "a client deleted meanwhile is none";
}

TEST_F(TimeTrackerTest, stop_without_a_timer_changes_nothing_and_elapsed_is_never_negative)
{
    entry(trackerAt(3, 3, 9), trackerAt(3, 3, 10));
    // Saving first leaves the context without changes, so that hasChanges() below can show whether
    // stop() touched anything.
    store.saveAndReload(business);

    tracker().stop();
    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_EQ(tracker().elapsed(), 0);

    // Starts ten minutes after the clock's time; a plain subtraction would give -600 seconds, and
    // elapsed() must give 0.
    entry(clock.addSecs(600), std::nullopt);
    nextTurn(store.context());
    ASSERT_NE(tracker().running(), nullptr);
    EXPECT_EQ(tracker().elapsed(), 0);
}

TEST_F(TimeTrackerTest, each_change_refreshes_once_on_the_next_turn_and_ticks_while_running)
{
    // Building the tracker does the first refresh, which the spy attaches too late to see. The
    // revision is therefore 1 while the spy's count starts at 0.
    QSignalSpy revisions(&tracker(), &TimeTracker::revisionChanged);
    EXPECT_EQ(tracker().revision(), 1);
    EXPECT_FALSE(timer->isWaiting());

    TimeEntry *running = entry(trackerAt(3, 3, 11), std::nullopt);
    store.context()->processPendingChanges();
    EXPECT_EQ(tracker().running(), nullptr) << "not inside the change processing";
    running->setNote(QStringLiteral("Design"));
    // The second round of changes is processed before the events are sent, so two refreshes are
    // waiting. They aren't merged: the spy counts 2.
    store.context()->processPendingChanges();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(revisions.count(), 2);
    EXPECT_EQ(tracker().running(), running);
    EXPECT_TRUE(tracker().isTicking());
    ASSERT_TRUE(timer->isWaiting());
    EXPECT_EQ(timer->lastDelay, TimeTracker::tickInterval);
    // From 11:00 to the clock's 12:00 is 3600 seconds.
    EXPECT_EQ(tracker().elapsed(), 3600);

    clock = clock.addSecs(5);
    timer->fire();
    EXPECT_EQ(tracker().now(), clock) << "each tick reads the clock";
    // The timer fires once per wait, so a tick has to set it going again or the display would stop
    // after the first.
    EXPECT_TRUE(timer->isWaiting());
    const QDateTime ticked = clock;
    // The clock moves on without a tick. The refresh for the changed note must leave now() at the
    // last tick, 30 seconds behind, so the shown time moves with the ticks alone.
    clock = clock.addSecs(30);
    running->setNote(QStringLiteral("Layout"));
    nextTurn(store.context());
    EXPECT_EQ(tracker().now(), ticked) << "a refresh while ticking leaves the clock";

    tracker().stop();
    nextTurn(store.context());
    EXPECT_EQ(tracker().running(), nullptr);
    EXPECT_FALSE(tracker().isTicking());
    EXPECT_FALSE(timer->isWaiting());
}

struct TrackerFilterRow
{
    const char *name;
    // Says whether to filter by the test's client. The record doesn't exist yet when this table is
    // built, so a row can't hold its id.
    bool byClient;
    TimeTracker::BilledFilter billed;
    DocumentFilter::Period period;
    QStringList listed; // notes, newest start first
};

// Today is 1 April 2026; last month spans the change to summer time on 29 March.
const TrackerFilterRow kTrackerFilterRows[] = {
    {"no_filter_lists_every_entry", false, TimeTracker::BilledFilter::all,
        DocumentFilter::Period::all,
        {"april", "unbillable", "billed", "no client", "february", "no start"}},
    {"a_client_hides_entries_without_one", true, TimeTracker::BilledFilter::all,
        DocumentFilter::Period::all, {"april", "unbillable", "billed", "february", "no start"}},
    {"unbilled_hides_billed_and_unbillable", false, TimeTracker::BilledFilter::unbilled,
        DocumentFilter::Period::all, {"april", "no client", "february", "no start"}},
    {"billed_shows_only_billed", false, TimeTracker::BilledFilter::billed,
        DocumentFilter::Period::all, {"billed"}},
    {"last_month_in_local_days_and_every_entry_without_a_start", false,
        TimeTracker::BilledFilter::all, DocumentFilter::Period::lastMonth,
        {"unbillable", "billed", "no client", "no start"}},
};

class TimeTrackerFilters : public TimeTrackerTest,
                           public ::testing::WithParamInterface<TrackerFilterRow>
{ };

// The three filters are set together and an entry has to pass all of them. The order of the notes
// is checked too: latest start first, entries without a start last.
TEST_P(TimeTrackerFilters, list_what_passes_and_keep_the_selection)
{
    const TrackerFilterRow &row = GetParam();
    Client *acme = client();
    entry(trackerAt(2, 27, 9), trackerAt(2, 27, 10), acme, nullptr, QStringLiteral("february"));
    entry(trackerAt(3, 3, 9), trackerAt(3, 3, 10), nullptr, nullptr, QStringLiteral("no client"));
    // Crosses the hour skipped for summer time: from 1:30 to 4:00 on the wall clock is just 90
    // minutes.
    entry(trackerAt(3, 29, 1, 30), trackerAt(3, 29, 4), acme, nullptr, QStringLiteral("billed"))
        ->setInvoiceID(QUuid::createUuid());
    entry(trackerAt(3, 31, 23, 30), trackerAt(4, 1, 0, 15), acme, nullptr,
        QStringLiteral("unbillable"))
        ->setIsBillable(false);
    // Starts at 22:30 UTC on 31 March, which is already 1 April in Berlin. Comparing UTC days
    // would wrongly list it under last month.
    entry(trackerAt(4, 1, 0, 30), trackerAt(4, 1, 1), acme, nullptr, QStringLiteral("april"));
    entry(std::nullopt, trackerAt(3, 1, 9), acme, nullptr, QStringLiteral("no start"));
    store.saveAndReload(business);
    // This id belongs to none of the entries, so the check at the end shows that filtering doesn't
    // prune the selection.
    const QSet<QUuid> selected {QUuid::createUuid()};
    tracker().setSelection(selected);

    // A null id means no client filter.
    tracker().setClientFilter(row.byClient ? acme->id() : QUuid());
    tracker().setBilledFilter(row.billed);
    tracker().setPeriod(row.period);

    QStringList notes;
    // Today is passed in because the fixture's clock stands in March, where last month would be
    // February.
    for (const TimeEntry *listed : tracker().entries(trackerAt(4, 1, 12)))
        notes.append(listed->note());
    EXPECT_EQ(notes, row.listed);
    EXPECT_EQ(tracker().selection(), selected);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeTrackerFilters, ::testing::ValuesIn(kTrackerFilterRows),
    [](const auto &info) { return std::string(info.param.name); });

// Entries with the same client, project and note count as one piece of work, shown by its latest
// entry; running time is left out. The three "Design" days on the website become the one of 3
// March, while the same note for the shop stays separate.
TEST_F(TimeTrackerTest, recent_work_is_distinct_latest_first_from_the_newest_40)
{
    Client *acme = client();
    auto *website = store.insert<Project>();
    auto *shop = store.insert<Project>();
    for (int day = 1; day <= 3; ++day)
        entry(trackerAt(3, day, 9), trackerAt(3, day, 10), acme, website,
            QStringLiteral("Design"));
    TimeEntry *otherProject
        = entry(trackerAt(3, 4, 9), trackerAt(3, 4, 10), acme, shop, QStringLiteral("Design"));
    entry(trackerAt(3, 5, 9), std::nullopt, acme, website, QStringLiteral("Running"));
    const QList<TimeEntry *> before = tracker().recent();

    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[0], otherProject);
    EXPECT_EQ(before[1]->start(), trackerAt(3, 3, 9));

    // These 40 newer entries, from 9:00 to 9:39, fill the window that recent() looks at and push
    // the earlier work out. They share one note, so a single result is left, the one from 9:39.
    for (int minute = 0; minute < 40; ++minute)
        entry(trackerAt(3, 6, 9, minute), trackerAt(3, 6, 10), nullptr, nullptr,
            QStringLiteral("Call"));
    const QList<TimeEntry *> after = tracker().recent();

    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first()->start(), trackerAt(3, 6, 9, 39));
}

struct TrackerInvoiceRow
{
    const char *name;
    QStringList selected; // of "a1", "a2", "running", "loose1", "loose2"
    // Compared with the tracker's message word for word, so a change to the wording there has to
    // be made here too.
    const char *problem; // empty: a draft of the stopped entries of client A
};

const TrackerInvoiceRow kTrackerInvoiceRows[] = {
    {"an_empty_selection", {},
        "None of these can be billed: they're running, not billable, or on an invoice already."},
    {"a_client_and_none", {"a1", "loose1"},
        "These are for different clients. Choose one client's time for an invoice."},
    {"no_client_at_all", {"loose1", "loose2"},
        "These have no client. Choose a client for them first."},
    {"running_time_drops_out", {"running", "a1", "a2"}, ""},
};

class TimeTrackerInvoicing : public TimeTrackerTest,
                             public ::testing::WithParamInterface<TrackerInvoiceRow>
{ };

// A refusal replaces the earlier message and opens no draft. A success opens a draft and leaves
// the earlier message as it was; the call doesn't clear it.
TEST_P(TimeTrackerInvoicing, invoice_selection_refuses_or_drafts)
{
    const TrackerInvoiceRow &row = GetParam();
    Client *acme = client(QStringLiteral("de"));
    const QHash<QString, TimeEntry *> entries {
        {QStringLiteral("a1"), entry(trackerAt(3, 2, 9), trackerAt(3, 2, 10), acme)},
        {QStringLiteral("a2"), entry(trackerAt(3, 1, 9), trackerAt(3, 1, 10), acme)},
        {QStringLiteral("running"), entry(trackerAt(3, 3, 9), std::nullopt, acme)},
        {QStringLiteral("loose1"), entry(trackerAt(3, 2, 11), trackerAt(3, 2, 12))},
        {QStringLiteral("loose2"), entry(trackerAt(3, 2, 13), trackerAt(3, 2, 14))},
    };
    QSet<QUuid> selection;
    for (const QString &name : row.selected)
        selection.insert(entries.value(name)->id());
    tracker().setSelection(selection);
    tracker().setInvoicingProblem(QStringLiteral("earlier"));

    tracker().invoiceSelection();

    if (*row.problem) {
        EXPECT_EQ(tracker().invoicingProblem(), QString::fromUtf8(row.problem));
        EXPECT_EQ(tracker().invoicing(), nullptr);
        return;
    }
    EXPECT_EQ(tracker().invoicingProblem(), u"earlier");
    TimeInvoiceDraft *draft = tracker().invoicing();
    ASSERT_NE(draft, nullptr);
    // The running entry is dropped, and the rest come by start rather than by selection: "a2" is
    // from 1 March, "a1" from 2 March.
    EXPECT_EQ(draft->candidates(),
        QList<TimeEntry *>({entries.value(QStringLiteral("a2")), entries.value(QStringLiteral("a1"))}));
    EXPECT_EQ(draft->client(), acme);
    // Comes from the client's language code, "de".
    EXPECT_EQ(draft->language(), DocumentLanguage::german);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeTrackerInvoicing, ::testing::ValuesIn(kTrackerInvoiceRows),
    [](const auto &info) { return std::string(info.param.name); });

// The hour before 0:30 on 4 March starts at 23:30 on 3 March, so the draft's day must be that of
// the start, not of the moment it was added.
TEST_F(TimeTrackerTest, add_entry_covers_the_hour_before_for_the_filtered_client)
{
    Client *acme = client();
    const QDateTime halfPastMidnight = trackerAt(3, 4, 0, 30);

    tracker().setClientFilter(acme->id());
    tracker().addEntry(halfPastMidnight);
    TimeEntryDraft *draft = tracker().editing();
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->isNew());
    EXPECT_EQ(draft->client(), acme);
    EXPECT_EQ(draft->day(), QDate(2026, 3, 3));
    EXPECT_EQ(draft->from(), QTime(23, 30));
    EXPECT_EQ(draft->end(), halfPastMidnight);

    // A filter on an id that no client has must give a draft without a client, not fail.
    tracker().setClientFilter(QUuid::createUuid());
    tracker().addEntry(halfPastMidnight);
    ASSERT_NE(tracker().editing(), draft) << "a new draft for a new sheet";
    EXPECT_EQ(tracker().editing()->client(), nullptr);
}

// One of the given ids matches no entry; it must still leave the selection, while the entry that
// wasn't given stays selected. No turn is needed in between: the deleted entry can't be looked up
// or opened for editing straight away.
TEST_F(TimeTrackerTest, delete_deselects_every_given_id)
{
    TimeEntry *doomed = entry(trackerAt(3, 2, 9), trackerAt(3, 2, 10));
    TimeEntry *kept = entry(trackerAt(3, 2, 11), trackerAt(3, 2, 12));
    store.saveAndReload(business);
    const QUuid gone = QUuid::createUuid();
    tracker().setSelection({doomed->id(), kept->id(), gone});

    tracker().deleteEntries({doomed->id(), gone});

    EXPECT_TRUE(doomed->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(tracker().selection(), QSet<QUuid>({kept->id()}));
    EXPECT_EQ(tracker().entry(doomed->id()), nullptr);
    tracker().edit(doomed->id());
    EXPECT_EQ(tracker().editing(), nullptr);
}

TEST(TimeTrackerFailingStore, a_start_that_fails_shows_the_store_message)
{
    FailingStore failing;
    auto *business = failing.context()->insertNew<Business>();
    auto *client = failing.context()->insertNew<Client>();
    failing.context()->save();
    // The client is saved, then refreshed, and then its table is broken, so start() meets a client
    // it can't read. The error must reach failure() for the window to show.
    failing.context()->refreshAllObjects();
    failing.breakTable("Client");
    const QDateTime now = trackerAt(3, 3, 12);
    TimeTracker tracker(failing.context(), business, [now] { return now; },
        DayCalendar(QCalendar(), kTrackerBerlin), std::make_unique<ManualTimer>());

    tracker.start(client, nullptr, QString());

    EXPECT_FALSE(tracker.failure().isEmpty());
}
