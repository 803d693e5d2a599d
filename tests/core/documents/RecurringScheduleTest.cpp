/*
 * Checks what a schedule makes of its raw stored numbers: its wording, its state and the period an
 * invoice bills. The tests fill the plain fields directly, so no store is involved, and some rows
 * hold unknown numbers to pin down the fallbacks. Times are written as Berlin wall time but kept
 * in UTC, and the state and period must still follow whole Berlin days.
 */
#include "core/documents/RecurringSchedule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const QTimeZone kBerlin("Europe/Berlin");

// Midnight is the default because period bounds are starts of days. In UTC such a value falls on
// the day before: 1 March in Berlin is 23:00 on 28 February, so reading the day without the
// calendar would be one off.
QDateTime atRecurringSchedule(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kBerlin).toUTC();
}

DayCalendar berlinCalendar()
{
    return DayCalendar(QCalendar(), kBerlin);
}

} // namespace

TEST(RecurringSchedule, summaries)
{
    // Weekly wording leaves the anchor out. The last row is wrong in each field and still reads
    // well: unit 7 becomes month, interval 0 becomes 1 and anchor 40 becomes 31.
    const struct
    {
        int64_t unit, interval, anchor;
        const char *expected;
    } rows[] = {
        {0, 1, 5, "Every week"},
        {0, 2, 5, "Every 2 weeks"},
        {1, 1, 1, "Every month on the 1st"},
        {2, 1, 22, "Every quarter on the 22nd"},
        {1, 12, 13, "Every 12 months on the 13th"},
        {3, 1, 31, "Every year on the 31st"},
        {7, 0, 40, "Every month on the 31st"},
    };
    for (const auto &row : rows) {
        RecurringSchedule schedule;
        schedule.recurrenceUnitRaw = row.unit;
        schedule.recurrenceInterval = row.interval;
        schedule.recurrenceAnchorDay = row.anchor;

        EXPECT_EQ(schedule.recurrenceSummary(), QString::fromLatin1(row.expected));
    }
}

struct StateRow
{
    const char *name;
    // 0 never ends, 1 ends after a count, 2 ends on a date; an unknown number such as 9 reads as
    // 0.
    int64_t endRaw;
    // Counts only under rule 1, so 40 made against 12 is still active under rule 0. It is read as
    // at least 1: a stored 0 is active with none made and ended after the first.
    int64_t endCount;
    int64_t count;
    // Without a next date the schedule is ended under each rule, even with only 2 of 5 made.
    std::optional<QDateTime> next;
    // The end day itself still counts: a next date at 23:30 on 31 March is allowed by an end at
    // 00:15 that day, while 1 April at 00:00 is past it. Left empty, rule 2 sets no end.
    std::optional<QDateTime> endDate;
    // Ended wins over paused: paused with 3 of 3 made reads as ended, with 2 of 3 as paused.
    bool paused;
    RecurringState expected;
};

class RecurringScheduleState : public ::testing::TestWithParam<StateRow>
{
};

TEST_P(RecurringScheduleState, is_derived_from_end_rule)
{
    const StateRow &row = GetParam();
    RecurringSchedule schedule;
    schedule.recurrenceEndRaw = row.endRaw;
    schedule.recurrenceEndCount = row.endCount;
    schedule.recurrenceCount = row.count;
    schedule.nextIssueDate = row.next;
    schedule.recurrenceEndDate = row.endDate;
    schedule.isPaused = row.paused;

    EXPECT_EQ(schedule.recurringState(berlinCalendar()), row.expected);
    // The shortcut must agree with the full state, so each row tests both.
    EXPECT_EQ(schedule.isRecurringEnded(berlinCalendar()), row.expected == RecurringState::ended);
}

INSTANTIATE_TEST_SUITE_P(Table, RecurringScheduleState,
    ::testing::Values(StateRow {"never_with_next_date", 0, 12, 40, atRecurringSchedule(2025, 3, 1), {}, false,
                          RecurringState::active},
        StateRow {"never_without_next_date", 0, 12, 0, {}, {}, false, RecurringState::ended},
        StateRow {
            "unknown_end_reads_never", 9, 1, 5, atRecurringSchedule(2025, 3, 1), {}, false, RecurringState::active},
        StateRow {
            "count_zero_ends_after_one", 1, 0, 1, atRecurringSchedule(2025, 3, 1), {}, false, RecurringState::ended},
        StateRow {
            "count_zero_before_first", 1, 0, 0, atRecurringSchedule(2025, 3, 1), {}, false, RecurringState::active},
        StateRow {"count_not_reached_without_next", 1, 5, 2, {}, {}, false, RecurringState::ended},
        StateRow {
            "count_reached_while_paused", 1, 3, 3, atRecurringSchedule(2025, 3, 1), {}, true, RecurringState::ended},
        StateRow {"paused_before_end", 1, 3, 2, atRecurringSchedule(2025, 3, 1), {}, true, RecurringState::paused},
        // Times of day differ: only the days count.
        StateRow {"next_on_end_date", 2, 0, 0, atRecurringSchedule(2025, 3, 31, 23, 30), atRecurringSchedule(2025, 3, 31, 0, 15),
            false, RecurringState::active},
        StateRow {"next_day_after_end_date", 2, 0, 0, atRecurringSchedule(2025, 4, 1, 0, 0), atRecurringSchedule(2025, 3, 31, 23, 59),
            false, RecurringState::ended},
        StateRow {
            "on_date_without_end_date", 2, 0, 0, atRecurringSchedule(2025, 4, 1), {}, false, RecurringState::active},
        StateRow {
            "on_date_without_next", 2, 0, 0, {}, atRecurringSchedule(2030, 1, 1), false, RecurringState::ended}),
    [](const auto &info) { return std::string(info.param.name); });

struct PeriodRow
{
    const char *name;
    int64_t unit;
    int64_t interval;
    int64_t anchor;
    // 0 is none, 1 the period starting on the issue day, 2 the one before it; an unknown number
    // reads as none.
    int64_t billing;
    // Its time of day must not matter: issued at 18:00 on 3 March, the period still starts at that
    // day's midnight.
    QDateTime issued;
    // Both bounds are starts of days, and the second is the last day billed, not the day after.
    // Monthly from 15 March, the next date is 15 April, so the period ends on 14 April; the past
    // one runs from 15 February to 14 March and leaves out the issue day.
    std::optional<DatePeriod> expected;
};

class RecurringScheduleBillingPeriod : public ::testing::TestWithParam<PeriodRow>
{
};

TEST_P(RecurringScheduleBillingPeriod, spans_whole_days)
{
    const PeriodRow &row = GetParam();
    RecurringSchedule schedule;
    schedule.recurrenceUnitRaw = row.unit;
    schedule.recurrenceInterval = row.interval;
    schedule.recurrenceAnchorDay = row.anchor;
    schedule.billingPeriodRaw = row.billing;

    EXPECT_EQ(schedule.billingPeriod(row.issued, berlinCalendar()), row.expected);
}

// With anchor 31, one step back from 31 March lands on 28 February, and the period ends on 30
// March. In the last row the first bound is 23:00 UTC and the second 22:00 UTC, so adding
// multiples of 24 hours would miss it.
INSTANTIATE_TEST_SUITE_P(Table, RecurringScheduleBillingPeriod,
    ::testing::Values(PeriodRow {"none", 1, 1, 15, 0, atRecurringSchedule(2025, 3, 15, 9), std::nullopt},
        PeriodRow {"unknown_reads_none", 1, 1, 15, 5, atRecurringSchedule(2025, 3, 15, 9), std::nullopt},
        PeriodRow {"monthly_upcoming", 1, 1, 15, 1, atRecurringSchedule(2025, 3, 15, 9),
            DatePeriod {atRecurringSchedule(2025, 3, 15), atRecurringSchedule(2025, 4, 14)}},
        PeriodRow {"monthly_past", 1, 1, 15, 2, atRecurringSchedule(2025, 3, 15, 9),
            DatePeriod {atRecurringSchedule(2025, 2, 15), atRecurringSchedule(2025, 3, 14)}},
        PeriodRow {"two_weeks_upcoming", 0, 2, 1, 1, atRecurringSchedule(2025, 3, 3, 18),
            DatePeriod {atRecurringSchedule(2025, 3, 3), atRecurringSchedule(2025, 3, 16)}},
        PeriodRow {"past_with_anchor_31_after_february", 1, 1, 31, 2, atRecurringSchedule(2025, 3, 31),
            DatePeriod {atRecurringSchedule(2025, 2, 28), atRecurringSchedule(2025, 3, 30)}},
        // The month holds the spring change; its last day still starts atRecurringSchedule midnight.
        PeriodRow {"upcoming_across_daylight_saving", 1, 1, 1, 1, atRecurringSchedule(2025, 3, 1, 23, 30),
            DatePeriod {atRecurringSchedule(2025, 3, 1), atRecurringSchedule(2025, 3, 31)}}),
    [](const auto &info) { return std::string(info.param.name); });

// These conversions leave unknown numbers empty; the fallbacks to never and none are applied by
// the schedule, as the unknown rows in the tables above show.
TEST(RecurringSchedule, stored_ends_and_periods_read_with_fallbacks)
{
    EXPECT_EQ(recurrenceEndFromRaw(2), RecurrenceEnd::onDate);
    EXPECT_EQ(recurrenceEndFromRaw(3), std::nullopt);
    EXPECT_EQ(billingPeriodFromRaw(1), BillingPeriod::upcoming);
    EXPECT_EQ(billingPeriodFromRaw(-1), std::nullopt);
    EXPECT_EQ(title(BillingPeriod::past), QStringLiteral("The period before the invoice date"));
    EXPECT_EQ(title(RecurringState::ended), QStringLiteral("Ended"));
}
