/*
 * Checks how a repeat rule steps through the calendar, how it clamps and reads stored numbers, and
 * how it words itself. The stepping cases sit in one table: a row's start is written in Berlin
 * time, handed over as UTC, and the answer must be the first instant of the expected Berlin day,
 * so a slip at a clock change or near midnight shows up. The other tests compare plain values and
 * need no calendar.
 */
#include "core/documents/Recurrence.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Table rows print as their name.
using ::PrintTo;

const QTimeZone kRecurrenceBerlin("Europe/Berlin");

struct StepRow
{
    const char *name;
    RecurrenceUnit unit;
    int64_t interval;
    // Day of the month to aim for, cut to the month's last day where the month is shorter. Weekly
    // rows ignore it: from Wednesday 5 March with anchor 1, two weeks back is still Wednesday 19
    // February.
    int64_t anchorDay;
    QDateTime from; // local Berlin time
    // Counts whole intervals, not units: interval 2 with -2 steps goes back four months, from 10
    // January 2025 to 10 September 2024.
    int64_t steps;
    QDate expected;
};

QDateTime atRecurrence(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kRecurrenceBerlin);
}

// Multiplied by a row's 2 or 3 steps, this interval no longer fits in int64_t, which is what the
// overflow rows need.
constexpr int64_t kRecurrenceMax = std::numeric_limits<int64_t>::max();

// The anchor is applied afresh after each move, so 28 February with anchor 31 goes on to 31 March
// and not 28 March. In the last row 7 May counts as day one, which makes the ninth day 15 May.
const StepRow kSteps[] = {
    {"anchor_31_to_february", RecurrenceUnit::month, 1, 31, atRecurrence(2025, 1, 31), 1, {2025, 2, 28}},
    {"anchor_31_returns_after_february", RecurrenceUnit::month, 1, 31, atRecurrence(2025, 2, 28), 1,
        {2025, 3, 31}},
    {"anchor_31_leap_february", RecurrenceUnit::month, 1, 31, atRecurrence(2024, 1, 31), 1, {2024, 2, 29}},
    {"anchor_31_to_30_day_month", RecurrenceUnit::month, 1, 31, atRecurrence(2025, 3, 31), 1, {2025, 4, 30}},
    {"quarter_anchor_30_to_february", RecurrenceUnit::quarter, 1, 30, atRecurrence(2024, 11, 30), 1,
        {2025, 2, 28}},
    {"year_from_leap_day", RecurrenceUnit::year, 1, 29, atRecurrence(2024, 2, 29), 1, {2025, 2, 28}},
    {"month_into_next_year", RecurrenceUnit::month, 1, 15, atRecurrence(2025, 12, 15), 1, {2026, 1, 15}},
    {"month_back_into_last_year", RecurrenceUnit::month, 1, 15, atRecurrence(2026, 1, 15), -1,
        {2025, 12, 15}},
    {"months_carry_over_a_year", RecurrenceUnit::month, 1, 10, atRecurrence(2025, 1, 10), 13, {2026, 2, 10}},
    {"every_2_months_back_twice", RecurrenceUnit::month, 2, 10, atRecurrence(2025, 1, 10), -2, {2024, 9, 10}},
    {"two_weeks_back_from_wednesday", RecurrenceUnit::week, 2, 1, atRecurrence(2025, 3, 5), -1,
        {2025, 2, 19}},
    {"week_across_spring_change_late_evening", RecurrenceUnit::week, 1, 1, atRecurrence(2025, 3, 29, 23, 30),
        1, {2025, 4, 5}},
    {"week_across_autumn_change_just_after_midnight", RecurrenceUnit::week, 1, 1,
        atRecurrence(2025, 10, 26, 0, 15), 1, {2025, 11, 2}},
    {"month_across_autumn_change", RecurrenceUnit::month, 1, 26, atRecurrence(2025, 10, 26, 23, 45), 1,
        {2025, 11, 26}},
    {"zero_steps_is_start_of_day", RecurrenceUnit::month, 1, 31, atRecurrence(2025, 5, 31, 18), 0,
        {2025, 5, 31}},
    {"zero_steps_moves_to_anchor_in_month", RecurrenceUnit::month, 1, 1, atRecurrence(2025, 5, 31), 0,
        {2025, 5, 1}},
    {"overflowing_week_step_stays", RecurrenceUnit::week, kRecurrenceMax, 1, atRecurrence(2025, 5, 7), 2, {2025, 5, 7}},
    // A step that cannot be made counts the anchor from the day itself.
    {"overflowing_month_step_counts_from_the_day", RecurrenceUnit::year, kRecurrenceMax, 9, atRecurrence(2025, 5, 7), 3,
        {2025, 5, 15}},
};

} // namespace

class RecurrenceDate : public ::testing::TestWithParam<StepRow>
{
};

TEST_P(RecurrenceDate, lands_on_start_of_expected_day)
{
    const StepRow &row = GetParam();
    const DayCalendar calendar(QCalendar(), kRecurrenceBerlin);
    const Recurrence recurrence(row.unit, row.interval, row.anchorDay);

    // Passing UTC leaves finding the local day to the calendar: 00:15 in Berlin on 26 October is
    // still 22:15 UTC on the 25th.
    const QDateTime result = recurrence.date(row.steps, row.from.toUTC(), calendar);

    // QDateTime compares instants whatever the zone, so the conversion does not affect the
    // verdict; it only makes a failure print in Berlin time.
    EXPECT_EQ(result.toTimeZone(kRecurrenceBerlin), QDateTime(row.expected, QTime(0, 0), kRecurrenceBerlin));
}

// GoogleTest builds test names from these, so a row name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RecurrenceDate, ::testing::ValuesIn(kSteps),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Recurrence, clamps_what_it_is_given_and_reads_stored_values_with_defaults)
{
    // The constructor raises the interval to at least 1 and keeps the anchor within 1 to 31, so -3
    // becomes 1 and 40 becomes 31.
    EXPECT_EQ(Recurrence(RecurrenceUnit::week, 0, 0), Recurrence(RecurrenceUnit::week, 1, 1));
    EXPECT_EQ(Recurrence(RecurrenceUnit::year, -3, 40), Recurrence(RecurrenceUnit::year, 1, 31));

    // An unknown unit number falls back to month while the interval and anchor beside it are kept.
    EXPECT_EQ(Recurrence::fromStored(7, 2, 15), Recurrence(RecurrenceUnit::month, 2, 15));
    EXPECT_EQ(Recurrence::fromStored(-1, 1, 1).unit(), RecurrenceUnit::month);
    EXPECT_EQ(Recurrence::fromStored(0, 0, 1).interval(), 1);
    EXPECT_EQ(Recurrence::fromStored(0, -3, 1).interval(), 1);
    EXPECT_EQ(Recurrence::fromStored(3, 5, 0).anchorDay(), 1);
    EXPECT_EQ(Recurrence::fromStored(3, 5, 40).anchorDay(), 31);
    // The bare conversion reports an unknown number as empty; choosing month instead is left to
    // fromStored.
    EXPECT_EQ(recurrenceUnitFromRaw(4), std::nullopt);
    EXPECT_EQ(recurrenceUnitFromRaw(2), RecurrenceUnit::quarter);
}

TEST(Recurrence, summary_uses_singular_only_for_one)
{
    EXPECT_EQ(Recurrence(RecurrenceUnit::week).summary(), QStringLiteral("Every week"));
    EXPECT_EQ(Recurrence(RecurrenceUnit::week, 2).summary(), QStringLiteral("Every 2 weeks"));
    EXPECT_EQ(
        Recurrence(RecurrenceUnit::quarter, 12).summary(), QStringLiteral("Every 12 quarters"));
    // A Recurrence cannot hold 0, as it is clamped to 1, so the plural for zero is asked of title
    // directly.
    EXPECT_EQ(title(RecurrenceUnit::year, 0), QStringLiteral("years"));
}

TEST(Recurrence, ordinal_suffixes)
{
    // The last two digits decide before the last one does: 11, 12, 13 and 111 take "th", though 21
    // and 101 take "st".
    const std::pair<int64_t, const char *> rows[]
        = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
            {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {31, "31st"}, {101, "101st"}, {111, "111th"}};
    for (const auto &[day, expected] : rows)
        EXPECT_EQ(Recurrence::ordinal(day), QString::fromLatin1(expected)) << day;
}
