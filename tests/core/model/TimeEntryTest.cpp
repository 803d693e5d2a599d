/*
 * Checks the life of a time entry: starting, stopping, measuring and billing it. An entry counts
 * as running while it has no end, and starting a new one closes those still open. Stopping and
 * duration are driven by tables whose rows pass a start, an end and a clock time to one shared
 * fixture. Times are passed in explicitly, so these results don't depend on the real clock.
 * Several tests mix saved and unsaved records, since lookups have to respect changes that are
 * still pending.
 */
#include "core/model/TimeEntry.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace RecordTesting;

TEST(TimeEntry, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<TimeEntry>({
        ACCESSOR(TimeEntry, uuid, setUuid, uuid(0)),
        ACCESSOR(TimeEntry, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(TimeEntry, start, setStart, instant(2)),
        ACCESSOR(TimeEntry, end, setEnd, instant(3)),
        ACCESSOR(TimeEntry, note, setNote, text(4)),
        ACCESSOR(TimeEntry, isBillable, setIsBillable, false),
        ACCESSOR(TimeEntry, invoiceID, setInvoiceID, uuid(6)),
    });
}

TEST(TimeEntry, relationships_round_trip_with_their_inverses)
{
    expectToOne(&TimeEntry::setClient, &TimeEntry::client, &Client::timeEntries);
    expectToOne(&TimeEntry::setProject, &TimeEntry::project, &Project::timeEntries);
}

namespace {

// One fixed day in UTC keeps the expected values independent of the machine's time zone, and no
// daylight saving change can fall between two times.
QDateTime at(int hour, int minute, int second = 0, int millisecond = 0)
{
    return QDateTime(QDate(2025, 3, 5), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

} // namespace

// GoogleTest builds a new fixture object for each test, so a test starts with its own store and
// sees no entries of another.
class TimeEntryTest : public ::testing::Test
{
protected:
    // The record is left unsaved. Pass nullopt as the end for a running entry; a missing start is
    // allowed too and is an edge case of its own in the tables below.
    TimeEntry *entry(std::optional<QDateTime> start, std::optional<QDateTime> end)
    {
        auto *record = store.insert<TimeEntry>();
        record->setStart(start);
        record->setEnd(end);
        return record;
    }

    InMemoryStore store;
};

TEST_F(TimeEntryTest, start_stops_every_running_entry_at_the_new_start)
{
    // Two open entries at once show that start() closes more than the latest one. The finished
    // entry is there to show that an existing end of 7:30 is not moved to 10:00.
    TimeEntry *first = entry(at(8, 0), std::nullopt);
    TimeEntry *second = entry(at(9, 0), std::nullopt);
    TimeEntry *finished = entry(at(7, 0), at(7, 30));
    auto *client = store.insert<Client>();
    auto *project = store.insert<Project>();

    TimeEntry *started = TimeEntry::start(
        store.context(), client, project, QStringLiteral(" Design\n"), at(10, 0));

    EXPECT_EQ(first->end(), at(10, 0));
    EXPECT_EQ(second->end(), at(10, 0));
    EXPECT_EQ(finished->end(), at(7, 30));
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->start(), at(10, 0));
    EXPECT_TRUE(started->isRunning());
    EXPECT_EQ(started->client(), client);
    EXPECT_EQ(started->project(), project);
    EXPECT_EQ(started->note(), QStringLiteral("Design"));
    EXPECT_TRUE(started->isBillable());
    EXPECT_FALSE(started->uuid().isNull());
    EXPECT_TRUE(started->createdAt().has_value());
    // With the older entries closed, the new one is the only entry left without an end.
    EXPECT_EQ(TimeEntry::running(store.context()), started);
}

TEST_F(TimeEntryTest, start_stores_a_note_of_only_white_space_as_empty)
{
    // Client and project are optional: null pointers leave both relationships empty. Trimming
    // leaves nothing of this note.
    TimeEntry *started
        = TimeEntry::start(store.context(), nullptr, nullptr, QStringLiteral("  \n"), at(10, 0));

    EXPECT_EQ(started->note(), QString());
    EXPECT_EQ(started->client(), nullptr);
    EXPECT_EQ(started->project(), nullptr);
}

TEST_F(TimeEntryTest, running_is_the_latest_started_entry_without_an_end)
{
    EXPECT_EQ(TimeEntry::running(store.context()), nullptr);

    // This entry has neither start nor end, so it is open as well, but it must not win over
    // entries with a start.
    entry(std::nullopt, std::nullopt);
    entry(at(8, 0), at(12, 0));
    TimeEntry *earlier = entry(at(9, 0), std::nullopt);
    TimeEntry *later = entry(at(9, 30), std::nullopt);
    store.context()->save();

    EXPECT_EQ(TimeEntry::running(store.context()), later);
    // The stop is not saved. The database row of the later entry still has no end, so running()
    // has to take the pending change into account to fall back to the 9:00 entry.
    later->stop(at(10, 0));
    EXPECT_EQ(TimeEntry::running(store.context()), earlier);
}

struct StopRow
{
    const char *name;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QDateTime stopAt;
    QDateTime expectedEnd;
};

// The end becomes the later of start and stop time: a start at 10:00 stopped at 9:30 ends at
// 10:00, giving a length of zero rather than a negative one. Without a start the stop time is
// taken as it is, and an end already set stays.
const StopRow kStopRows[] = {
    {"after_start", at(9, 0), std::nullopt, at(10, 0), at(10, 0)},
    {"before_a_future_start_ends_at_the_start", at(10, 0), std::nullopt, at(9, 30), at(10, 0)},
    {"at_the_start", at(10, 0), std::nullopt, at(10, 0), at(10, 0)},
    {"without_start", std::nullopt, std::nullopt, at(9, 30), at(9, 30)},
    {"already_stopped_keeps_its_end", at(9, 0), at(9, 15), at(11, 0), at(9, 15)},
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test.
// TestWithParam would bring in a second Test base.
class TimeEntryStop : public TimeEntryTest, public ::testing::WithParamInterface<StopRow>
{
};

TEST_P(TimeEntryStop, never_ends_before_the_start)
{
    const StopRow &row = GetParam();
    TimeEntry *record = entry(row.start, row.end);

    record->stop(row.stopAt);

    EXPECT_EQ(record->end(), row.expectedEnd);
    EXPECT_FALSE(record->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Table, TimeEntryStop, ::testing::ValuesIn(kStopRows),
    [](const auto &info) { return std::string(info.param.name); });

// The clock time in now matters just for rows without an end; finished rows pass a late one to
// show that it is ignored.
struct DurationRow
{
    const char *name;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QDateTime now;
    int64_t seconds;
};

// Milliseconds are rounded to the nearest second, with halves going up: 9:00:00 to 9:01:29.500 is
// 89.5 seconds and counts as 90, while 29.400 gives 89. A negative span or a missing start counts
// as 0.
const DurationRow kDurationRows[] = {
    {"finished", at(9, 0), at(10, 20), at(23, 0), 4800},
    {"half_second_rounds_up", at(9, 0), at(9, 1, 29, 500), at(23, 0), 90},
    {"below_half_rounds_down", at(9, 0), at(9, 1, 29, 400), at(23, 0), 89},
    {"running_counts_to_now", at(9, 0), std::nullopt, at(9, 0, 30), 30},
    {"running_grows_with_now", at(9, 0), std::nullopt, at(11, 0), 7200},
    {"running_before_its_start", at(9, 0), std::nullopt, at(8, 0), 0},
    {"without_start_while_running", std::nullopt, std::nullopt, at(11, 0), 0},
    {"without_start_when_finished", std::nullopt, at(10, 0), at(11, 0), 0},
    {"end_before_start", at(10, 0), at(9, 0), at(11, 0), 0},
};

class TimeEntryDuration : public TimeEntryTest, public ::testing::WithParamInterface<DurationRow>
{
};

TEST_P(TimeEntryDuration, counts_whole_seconds)
{
    const DurationRow &row = GetParam();

    EXPECT_EQ(entry(row.start, row.end)->duration(row.now), row.seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeEntryDuration, ::testing::ValuesIn(kDurationRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimeEntryTest, only_finished_billable_unbilled_entries_are_billable_now)
{
    struct Row
    {
        const char *name;
        bool finished;
        bool billable;
        bool billed;
        bool billableNow;
    };
    // The first row meets all three conditions, and each later row breaks exactly one of them, so
    // a failure points at the condition concerned.
    const Row rows[] = {
        {"finished billable unbilled", true, true, false, true},
        {"running", false, true, false, false},
        {"not billable", true, false, false, false},
        {"billed", true, true, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TimeEntry *record = entry(at(9, 0), row.finished ? std::optional(at(10, 0)) : std::nullopt);
        record->setIsBillable(row.billable);
        // The null uuid means that no invoice has claimed the entry; isBilled() follows from this
        // field.
        record->setInvoiceID(row.billed ? RecordTesting::uuid(1) : QUuid());

        EXPECT_EQ(record->isRunning(), !row.finished);
        EXPECT_EQ(record->isBilled(), row.billed);
        EXPECT_EQ(record->isBillableNow(), row.billableNow);
    }
}

TEST_F(TimeEntryTest, unbill_releases_only_the_entries_of_that_invoice)
{
    const QUuid deleted = RecordTesting::uuid(1);
    const QUuid other = RecordTesting::uuid(2);
    TimeEntry *savedBilled = entry(at(8, 0), at(9, 0));
    savedBilled->setInvoiceID(deleted);
    TimeEntry *otherInvoice = entry(at(9, 0), at(10, 0));
    otherInvoice->setInvoiceID(other);
    store.context()->save();
    // Created after the save, so this entry exists just in the context. unbill() must find it as
    // well as the saved one.
    TimeEntry *pendingBilled = entry(at(10, 0), at(11, 0));
    pendingBilled->setInvoiceID(deleted);

    TimeEntry::unbill(deleted, store.context());

    EXPECT_FALSE(savedBilled->isBilled());
    EXPECT_FALSE(pendingBilled->isBilled());
    EXPECT_EQ(otherInvoice->invoiceID(), other);
    // unbill() leaves its changes pending, so a caller that forgets to save loses the release.
    EXPECT_TRUE(savedBilled->hasChanges()) << "the caller saves";
}

TEST_F(TimeEntryTest, id_is_the_uuid_or_the_null_uuid)
{
    TimeEntry *record = entry(std::nullopt, std::nullopt);
    EXPECT_EQ(record->id(), record->uuid());

    // Clearing the uuid must not make id() invent a new one.
    record->setUuid(QUuid());

    EXPECT_EQ(record->id(), QUuid());
}
