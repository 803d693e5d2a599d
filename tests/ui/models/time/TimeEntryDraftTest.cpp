/*
 * Checks how a TimeEntryDraft turns a day and two clock times into a start and an end, and how it
 * saves them to a new or an existing entry. A draft reads the current time through a callback and
 * works in a Berlin calendar, so the days of the clock changes can be tested with fixed instants.
 * Tests set fields, read problem() and seconds(), and then save, which is refused while there is a
 * problem. Two tables feed the parameterized tests: one of typed times, one of stored entries
 * whose untouched times must survive.
 */
#include "ui/models/time/TimeEntryDraft.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QTimeZone kEntryDraftBerlin("Europe/Berlin");

// Suits clock times that occur exactly once. Instants in the repeated hour are written with
// utcAt(), which leaves no doubt about which occurrence is meant.
QDateTime berlinAt(QDate day, QTime time)
{
    return QDateTime(day, time, kEntryDraftBerlin).toUTC();
}

QDateTime utcAt(QDate day, QTime time)
{
    return QDateTime(day, time, Qt::UTC);
}

DayCalendar entryDraftCalendar()
{
    return DayCalendar(QCalendar(), kEntryDraftBerlin);
}

} // namespace

class TimeEntryDraftTest : public ::testing::Test
{
protected:
    std::unique_ptr<TimeEntryDraft> newDraft(Context *context = nullptr)
    {
        // The callback captures the fixture and reads its now on each call, so the draft sees a
        // later change of the member. The fixture has to outlive the draft.
        return std::make_unique<TimeEntryDraft>(
            context ? context : store.context(), [this] { return now; }, entryDraftCalendar());
    }

    std::unique_ptr<TimeEntryDraft> draftOf(TimeEntry *entry)
    {
        return std::make_unique<TimeEntryDraft>(entry, [this] { return now; }, entryDraftCalendar());
    }

    // A start without an end is what makes the draft treat the entry as running.
    TimeEntry *runningEntry(const QDateTime &start)
    {
        auto *entry = store.insert<TimeEntry>();
        entry->setStart(start);
        return entry;
    }

    InMemoryStore store;
    QDateTime now = berlinAt(QDate(2026, 3, 3), QTime(12, 0));
};

// One set of typed values and what they must come to. An end that is not after the start moves to
// the next day: 22:00 to 01:00 is 21:00 to 00:00 UTC, 10800 seconds. An empty problem means that
// none is reported.
struct EntryTimesRow
{
    const char *name;
    bool running;
    QDate day;
    QTime from;
    QTime to;
    QDateTime start; // UTC
    QDateTime end; // UTC; not checked for running drafts
    qint64 seconds;
    const char *problem;
};

// Berlin is UTC+1 in winter and UTC+2 in summer; the clocks change on 29 March (02:00 to
// 03:00) and on 25 October (03:00 back to 02:00) 2026. Running drafts are read at 3 March 12:00.
const EntryTimesRow kEntryTimesRows[] = {
    {"overnight_ends_the_next_day", false, QDate(2026, 3, 3), QTime(22, 0), QTime(1, 0),
        utcAt(QDate(2026, 3, 3), QTime(21, 0)), utcAt(QDate(2026, 3, 4), QTime(0, 0)), 10800, ""},
    {"same_day", false, QDate(2026, 3, 3), QTime(9, 0), QTime(10, 30),
        utcAt(QDate(2026, 3, 3), QTime(8, 0)), utcAt(QDate(2026, 3, 3), QTime(9, 30)), 5400, ""},
    {"equal_times_end_a_day_later", false, QDate(2026, 3, 3), QTime(9, 0), QTime(9, 0),
        utcAt(QDate(2026, 3, 3), QTime(8, 0)), utcAt(QDate(2026, 3, 4), QTime(8, 0)), 86400,
        "It ends when it starts."},
    {"seconds_do_not_count", false, QDate(2026, 3, 3), QTime(9, 0, 40), QTime(9, 0, 10),
        utcAt(QDate(2026, 3, 3), QTime(8, 0)), utcAt(QDate(2026, 3, 4), QTime(8, 0)), 86400,
        "It ends when it starts."},
    {"a_skipped_time_moves_to_the_next_existing_one", false, QDate(2026, 3, 29), QTime(2, 30),
        QTime(4, 0), utcAt(QDate(2026, 3, 29), QTime(1, 0)),
        utcAt(QDate(2026, 3, 29), QTime(2, 0)), 3600, ""},
    {"a_repeated_time_is_its_first_occurrence", false, QDate(2026, 10, 25), QTime(2, 30),
        QTime(3, 30), utcAt(QDate(2026, 10, 25), QTime(0, 30)),
        utcAt(QDate(2026, 10, 25), QTime(2, 30)), 7200, ""},
    {"an_end_in_the_skipped_hour_moves_to_its_end", false, QDate(2026, 3, 29), QTime(1, 30),
        QTime(2, 30), utcAt(QDate(2026, 3, 29), QTime(0, 30)),
        utcAt(QDate(2026, 3, 29), QTime(1, 0)), 1800, ""},
    {"an_end_before_the_skipped_hour_ends_the_next_day", false, QDate(2026, 3, 29),
        QTime(3, 30), QTime(1, 30), utcAt(QDate(2026, 3, 29), QTime(1, 30)),
        utcAt(QDate(2026, 3, 29), QTime(23, 30)), 79200, ""},
    {"an_end_in_the_repeated_hour_after_the_start_is_its_first_occurrence", false,
        QDate(2026, 10, 25), QTime(1, 30), QTime(2, 10), utcAt(QDate(2026, 10, 24), QTime(23, 30)),
        utcAt(QDate(2026, 10, 25), QTime(0, 10)), 2400, ""},
    {"an_end_typed_back_in_the_repeated_hour_is_its_later_occurrence", false, QDate(2026, 10, 25),
        QTime(2, 50), QTime(2, 10), utcAt(QDate(2026, 10, 25), QTime(0, 50)),
        utcAt(QDate(2026, 10, 25), QTime(1, 10)), 1200, ""},
    {"equal_times_in_the_repeated_hour_span_it", false, QDate(2026, 10, 25), QTime(2, 30),
        QTime(2, 30), utcAt(QDate(2026, 10, 25), QTime(0, 30)),
        utcAt(QDate(2026, 10, 25), QTime(1, 30)), 3600, ""},
    {"an_end_after_the_repeated_hour", false, QDate(2026, 10, 25), QTime(2, 50), QTime(3, 10),
        utcAt(QDate(2026, 10, 25), QTime(0, 50)), utcAt(QDate(2026, 10, 25), QTime(2, 10)), 4800,
        ""},
    {"an_end_before_the_repeated_hour_ends_the_next_day", false, QDate(2026, 10, 25),
        QTime(2, 50), QTime(1, 50), utcAt(QDate(2026, 10, 25), QTime(0, 50)),
        utcAt(QDate(2026, 10, 26), QTime(0, 50)), 86400, ""},
    {"a_day_across_the_spring_change_still_ends_the_next_day", false, QDate(2026, 3, 28),
        QTime(10, 0), QTime(10, 0), utcAt(QDate(2026, 3, 28), QTime(9, 0)),
        utcAt(QDate(2026, 3, 29), QTime(8, 0)), 82800, "It ends when it starts."},
    {"running_counts_to_now_and_never_checks_the_end", true, QDate(2026, 3, 3), QTime(9, 0),
        QTime(9, 0), utcAt(QDate(2026, 3, 3), QTime(8, 0)), {}, 10800, ""},
    {"running_from_the_future", true, QDate(2026, 3, 3), QTime(13, 0), QTime(13, 0),
        utcAt(QDate(2026, 3, 3), QTime(12, 0)), {}, -3600,
        "A running timer can't start in the future."},
};

// Joins the fixture with a row of the table, so each row runs with a fresh store and clock.
class TimeEntryDraftTimes : public TimeEntryDraftTest,
                            public ::testing::WithParamInterface<EntryTimesRow>
{ };

// In the repeated hour an end typed earlier than the start may still be later in time. On 25
// October, 2:50 to 2:10 runs from 00:50 to 01:10 UTC, 1200 seconds, because 2:10 comes round
// again. 2:50 to 1:50 has no such second chance and ends the next day, 86400 seconds later.
TEST_P(TimeEntryDraftTimes, day_and_clock_times_make_start_end_and_seconds)
{
    const EntryTimesRow &row = GetParam();
    // The running entry's own start, a minute before now, is only a beginning; the setters below
    // replace it with the values of the row.
    const auto draft = row.running ? draftOf(runningEntry(now.addSecs(-60))) : newDraft();

    draft->setDay(row.day);
    draft->setFrom(row.from);
    draft->setTo(row.to);

    EXPECT_EQ(draft->isRunning(), row.running);
    EXPECT_EQ(draft->start(), row.start);
    if (!row.running) {
        EXPECT_EQ(draft->end(), row.end);
    }
    // Running rows are measured from the start to now, 12:00 in Berlin: 9:00 gives 10800 seconds,
    // and 13:00 gives -3600, which is not raised to zero.
    EXPECT_EQ(draft->seconds(), row.seconds);
    EXPECT_EQ(draft->problem(), QString::fromUtf8(row.problem));
}

// Names each test after its row instead of its index. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimeEntryDraftTimes, ::testing::ValuesIn(kEntryTimesRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimeEntryDraftTest, the_hour_before_half_past_midnight_spans_the_previous_day)
{
    // Half past midnight, so that an hour earlier, 23:30, lies on the day before.
    now = berlinAt(QDate(2026, 3, 4), QTime(0, 30));
    const auto draft = newDraft();

    // Takes whole instants. The draft's day becomes the day of the start, 3 March, while the end
    // stays on 4 March.
    draft->setTimes(now.addSecs(-3600), now);

    EXPECT_TRUE(draft->isNew());
    EXPECT_EQ(draft->day(), QDate(2026, 3, 3));
    EXPECT_EQ(draft->from(), QTime(23, 30));
    EXPECT_EQ(draft->to(), QTime(0, 30));
    EXPECT_EQ(draft->end(), now);
    EXPECT_EQ(draft->seconds(), 3600);

    // 23:45 is after the start at 23:30 on 3 March, so the end returns to that day, 900 seconds
    // later. A stored entry would keep the day of its end instead, as the next table shows.
    draft->setTo(QTime(23, 45));
    EXPECT_EQ(draft->seconds(), 900) << "a new entry's end is typed on its day";
}

// An entry as stored, and the end expected after only its clock time is changed. In the first row
// 4 May 9:00 to 5 May 11:00 makes 26 hours; typing 11:30 must give 11:30 on 5 May and not on 4
// May.
struct StoredEntryRow
{
    const char *name;
    QDateTime start; // UTC, as stored
    QDateTime end; // UTC, as stored
    qint64 seconds;
    QTime changedTo; // the end time then typed in
    QDateTime changedEnd; // UTC
};

// 25 October 2026 repeats 02:00–03:00 in Berlin: 00:00–01:00 UTC in summer time (UTC+2),
// 01:00–02:00 UTC in winter time (UTC+1).
const StoredEntryRow kStoredEntryRows[] = {
    {"a_timer_left_running_over_a_day", berlinAt(QDate(2026, 5, 4), QTime(9, 0)),
        berlinAt(QDate(2026, 5, 5), QTime(11, 0)), 26 * 3600, QTime(11, 30),
        berlinAt(QDate(2026, 5, 5), QTime(11, 30))},
    {"across_midnight", berlinAt(QDate(2026, 3, 3), QTime(22, 0)),
        berlinAt(QDate(2026, 3, 4), QTime(1, 0)), 3 * 3600, QTime(2, 0),
        berlinAt(QDate(2026, 3, 4), QTime(2, 0))},
    {"across_the_autumn_change", utcAt(QDate(2026, 10, 25), QTime(0, 50)),
        utcAt(QDate(2026, 10, 25), QTime(1, 10)), 1200, QTime(2, 20),
        utcAt(QDate(2026, 10, 25), QTime(1, 20))},
    {"in_the_repeated_hour", utcAt(QDate(2026, 10, 25), QTime(1, 30)),
        utcAt(QDate(2026, 10, 25), QTime(1, 50)), 1200, QTime(2, 55),
        utcAt(QDate(2026, 10, 25), QTime(1, 55))},
    {"with_seconds", berlinAt(QDate(2026, 3, 3), QTime(9, 0)),
        berlinAt(QDate(2026, 3, 3), QTime(9, 0, 40)), 40, QTime(9, 30),
        berlinAt(QDate(2026, 3, 3), QTime(9, 30))},
};

class TimeEntryDraftStored : public TimeEntryDraftTest,
                             public ::testing::WithParamInterface<StoredEntryRow>
{
protected:
    // Builds the entry anew for each test, so that an edit in one cannot affect another test of
    // the same row.
    TimeEntry *stored()
    {
        const StoredEntryRow &row = GetParam();
        auto *entry = store.insert<TimeEntry>();
        entry->setStart(row.start);
        entry->setEnd(row.end);
        return entry;
    }
};

TEST_P(TimeEntryDraftStored, a_note_edit_writes_the_times_back_to_the_second)
{
    const StoredEntryRow &row = GetParam();
    TimeEntry *entry = stored();
    const auto draft = draftOf(entry);

    // No time is touched, so the stored instants must come back unchanged. Rebuilding them from
    // clock times would lose the seconds and the occurrence within the repeated hour. In the row
    // with seconds, 9:00:00 to 9:00:40 must count as 40 seconds, not as ending when it starts.
    draft->setNote(QStringLiteral("Layout"));
    EXPECT_EQ(draft->problem(), QString());
    EXPECT_EQ(draft->seconds(), row.seconds);
    ASSERT_TRUE(draft->save());

    EXPECT_EQ(entry->start(), row.start);
    EXPECT_EQ(entry->end(), row.end);
    EXPECT_EQ(entry->note(), u"Layout");
}

TEST_P(TimeEntryDraftStored, a_changed_end_keeps_the_start_its_day_and_its_occurrence)
{
    const StoredEntryRow &row = GetParam();
    TimeEntry *entry = stored();
    const auto draft = draftOf(entry);

    // The end keeps its occurrence in the repeated hour. In the row across the autumn change it
    // was 01:10 UTC, 2:10 in winter time, so typing 2:20 means 01:20 UTC. The earlier 2:20, at
    // 00:20 UTC, would lie before the start.
    draft->setTo(row.changedTo);
    EXPECT_EQ(draft->problem(), QString());
    ASSERT_TRUE(draft->save());

    EXPECT_EQ(entry->start(), row.start);
    EXPECT_EQ(entry->end(), row.changedEnd);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeEntryDraftStored, ::testing::ValuesIn(kStoredEntryRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimeEntryDraftTest, a_changed_start_in_the_repeated_hour_keeps_its_occurrence_and_the_end)
{
    auto *entry = store.insert<TimeEntry>();
    const QDateTime end = utcAt(QDate(2026, 10, 25), QTime(1, 50));
    // 2:30 in winter time, the second of the two on that day. The end above is 2:50 in winter
    // time.
    entry->setStart(utcAt(QDate(2026, 10, 25), QTime(1, 30)));
    entry->setEnd(end);
    const auto draft = draftOf(entry);

    // 2:40 is read as 01:40 UTC, the same occurrence as the stored start. A new draft would take
    // the first one, 00:40 UTC.
    draft->setFrom(QTime(2, 40));
    EXPECT_EQ(draft->start(), utcAt(QDate(2026, 10, 25), QTime(1, 40)));
    EXPECT_EQ(draft->end(), end);

    // 2:50 in winter time is 01:50 UTC, exactly the stored end.
    draft->setFrom(QTime(2, 50));
    EXPECT_EQ(draft->problem(), u"It ends when it starts.");

    // 3:00 is 02:00 UTC, ten minutes after the stored end, so the end moves on by a day and 600
    // seconds are missing from the full 24 hours.
    draft->setFrom(QTime(3, 0));
    EXPECT_EQ(draft->seconds(), 24 * 3600 - 600) << "an end not after the start is a day later";
}

TEST_F(TimeEntryDraftTest, a_moved_day_keeps_the_seconds_and_the_days_between_start_and_end)
{
    auto *entry = store.insert<TimeEntry>();
    entry->setStart(berlinAt(QDate(2026, 5, 4), QTime(9, 0, 15)));
    entry->setEnd(berlinAt(QDate(2026, 5, 5), QTime(11, 0, 20)));
    const auto draft = draftOf(entry);

    // Only the day of the start is set. The end has to follow by the same seven days, from 5 to 12
    // May, and both keep their odd seconds.
    draft->setDay(QDate(2026, 5, 11));
    ASSERT_TRUE(draft->save());

    EXPECT_EQ(entry->start(), berlinAt(QDate(2026, 5, 11), QTime(9, 0, 15)));
    EXPECT_EQ(entry->end(), berlinAt(QDate(2026, 5, 12), QTime(11, 0, 20)));
}

TEST_F(TimeEntryDraftTest, the_hour_before_a_time_in_the_repeated_hour_can_be_saved)
{
    now = utcAt(QDate(2026, 10, 25), QTime(1, 30)); // 02:30 in winter time
    const auto draft = newDraft();

    draft->setTimes(now.addSecs(-3600), now); // from 02:30 in summer time

    // Both clock times read 2:30, yet the instants are an hour apart, 00:30 and 01:30 UTC. The
    // check for an empty entry must therefore compare instants and not what the fields show.
    EXPECT_EQ(draft->from(), draft->to());
    EXPECT_EQ(draft->problem(), QString());
    EXPECT_EQ(draft->seconds(), 3600);
    ASSERT_TRUE(draft->save());
    const QList<TimeEntry *> saved = store.context()->fetchAs<TimeEntry>({});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()->start(), now.addSecs(-3600));
    EXPECT_EQ(saved.first()->end(), now);
}

TEST_F(TimeEntryDraftTest, saving_an_edited_entry_keeps_its_invoice_and_clock_times)
{
    auto *entry = store.insert<TimeEntry>();
    entry->setStart(berlinAt(QDate(2026, 3, 28), QTime(9, 0)));
    entry->setEnd(berlinAt(QDate(2026, 3, 28), QTime(10, 15)));
    entry->setNote(QStringLiteral("Layout"));
    const QUuid invoice = QUuid::createUuid();
    entry->setInvoiceID(invoice);
    const auto draft = draftOf(entry);

    // The night between these days is an hour short, so keeping the clock time 9:00 moves the
    // start by 23 hours, from 08:00 UTC to 07:00 UTC. Adding 24 hours would give 10:00.
    draft->setDay(QDate(2026, 3, 29));
    // A note of nothing but white space is saved as an empty one.
    draft->setNote(QStringLiteral(" \n\t "));
    draft->setIsBillable(false);
    ASSERT_TRUE(draft->save());

    EXPECT_EQ(entry->start(), berlinAt(QDate(2026, 3, 29), QTime(9, 0)));
    EXPECT_EQ(entry->end(), berlinAt(QDate(2026, 3, 29), QTime(10, 15)));
    EXPECT_EQ(entry->note(), QString());
    EXPECT_FALSE(entry->isBillable());
    // The invoice is not set through the draft, so saving has to leave it as it was.
    EXPECT_EQ(entry->invoiceID(), invoice);
    EXPECT_FALSE(draft->isNew());
}

TEST_F(TimeEntryDraftTest, saving_the_running_timer_moves_its_start_and_leaves_it_running)
{
    TimeEntry *entry = runningEntry(berlinAt(QDate(2026, 3, 3), QTime(11, 0)));
    const auto draft = draftOf(entry);
    EXPECT_EQ(draft->to(), QTime(12, 0)) << "a running entry ends now in the draft";

    draft->setFrom(QTime(10, 0));
    ASSERT_TRUE(draft->save());

    EXPECT_EQ(entry->start(), berlinAt(QDate(2026, 3, 3), QTime(10, 0)));
    // The 12:00 that the draft shows as its end must not be written, or saving would stop the
    // timer.
    EXPECT_EQ(entry->end(), std::nullopt);
}

TEST_F(TimeEntryDraftTest, links_deleted_before_saving_are_saved_as_none)
{
    auto *client = store.insert<Client>();
    auto *project = store.insert<Project>();
    const auto draft = newDraft();
    draft->setClient(client);
    draft->setProject(project);
    draft->setTimes(now.addSecs(-1800), now);

    // The draft was given the client before this. Saving must leave the dead link out and still
    // keep the project, which was not deleted.
    store.context()->deleteObject(client);
    ASSERT_TRUE(draft->save());

    const QList<TimeEntry *> saved = store.context()->fetchAs<TimeEntry>({});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()->client(), nullptr);
    EXPECT_EQ(saved.first()->project(), project);
    EXPECT_EQ(saved.first()->end(), now);
    // A new entry also has to get an id of its own on the way.
    EXPECT_FALSE(saved.first()->uuid().isNull());
}

TEST_F(TimeEntryDraftTest, a_timer_stopped_elsewhere_keeps_that_end)
{
    TimeEntry *entry = runningEntry(berlinAt(QDate(2026, 3, 3), QTime(9, 0)));
    const auto draft = draftOf(entry);
    const QDateTime stopped = berlinAt(QDate(2026, 3, 3), QTime(10, 0));
    // Stopped directly, after the draft was made from a running entry. From here on the draft has
    // to use this end and no longer count to now.
    entry->stop(stopped);

    // 10:30 is after the stop at 10:00. That end was not typed into the draft, so it is not
    // carried to the next day; the start is refused, and the failed save leaves the entry's 9:00
    // alone.
    draft->setFrom(QTime(10, 30));
    EXPECT_EQ(draft->problem(), u"It ends before it starts.");
    EXPECT_FALSE(draft->save());
    EXPECT_EQ(entry->start(), berlinAt(QDate(2026, 3, 3), QTime(9, 0)));

    draft->setFrom(QTime(8, 30));
    EXPECT_EQ(draft->problem(), QString());
    // From 8:30 to the stop at 10:00 is an hour and a half, whatever the current time is.
    EXPECT_EQ(draft->seconds(), 5400);
    ASSERT_TRUE(draft->save());
    EXPECT_EQ(entry->start(), berlinAt(QDate(2026, 3, 3), QTime(8, 30)));
    EXPECT_EQ(entry->end(), stopped);
}

TEST_F(TimeEntryDraftTest, an_entry_deleted_elsewhere_is_not_written)
{
    auto *entry = store.insert<TimeEntry>();
    entry->setStart(now.addSecs(-3600));
    entry->setEnd(now);
    const auto draft = draftOf(entry);

    // The times in the draft are valid, so the deletion alone has to cause the problem and stop
    // the save.
    store.context()->deleteObject(entry);

    EXPECT_EQ(draft->problem(), u"This entry was deleted.");
    EXPECT_FALSE(draft->save());
}

TEST(TimeEntryDraftFailingStore, a_store_failure_is_kept_and_nothing_is_added)
{
    FailingStore failing;
    auto *client = failing.context()->insertNew<Client>();
    // The order counts: the client is saved while its table still works and refreshed before the
    // table is broken, so that saving the draft meets the failure when it needs the client again.
    failing.context()->save();
    failing.context()->refreshAllObjects();
    failing.breakTable("Client");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The time is captured by value, so it stands still for this draft, and the end set below is
    // exactly its current time.
    TimeEntryDraft draft(failing.context(), [now] { return now; }, entryDraftCalendar());
    draft.setClient(client);
    draft.setTimes(now.addSecs(-600), now);

    EXPECT_FALSE(draft.save());

    EXPECT_FALSE(draft.failure().isEmpty());
    // An entry left behind by the failed save would be written by the next save of this context.
    EXPECT_TRUE(failing.context()->insertedObjects().isEmpty());
}
