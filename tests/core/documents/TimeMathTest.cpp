/*
 * Checks the arithmetic behind billed time: rounding seconds up to a step, pricing them at an
 * hourly rate, turning them into thousandths of an hour and writing them as clock text. Tables of
 * rows cover the pure functions, with negative values, exact halves and results beyond 64 bits
 * among them. The later tests use records from an in-memory store to check how an entry, a client
 * and a business supply the duration, the rate and the rounding step.
 */
#include "core/documents/TimeMath.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Largest 64-bit value; results that would pass it are expected to stop here instead of wrapping
// around.
constexpr int64_t kTimeMathMax = std::numeric_limits<int64_t>::max();

// One row shape for several functions. The thousandths test has no use for the second number and
// sets it to 0.
struct SecondsRow
{
    const char *name;
    int64_t seconds;
    int64_t other; // the step in minutes or the hourly rate
    int64_t expected;
};

std::string rowName(const ::testing::TestParamInfo<SecondsRow> &info)
{
    return info.param.name;
}

} // namespace

// A step is given in minutes, so 15 means 900 seconds: 900 stays, while 901 becomes 1800. A step
// of 0 or less leaves the seconds as they are, but negative seconds give 0 with or without a step.
const SecondsRow kRoundUpRows[] = {
    {"zero_stays_zero", 0, 15, 0},
    {"one_second_to_a_quarter", 1, 15, 900},
    {"exact_multiple_stays", 900, 15, 900},
    {"one_past_to_the_next", 901, 15, 1800},
    {"step_six", 1, 6, 360},
    {"step_zero_unchanged", 901, 0, 901},
    {"negative_step_unchanged", 901, -5, 901},
    {"negative_seconds_give_zero", -5, 15, 0},
    {"negative_seconds_without_step", -5, 0, 0},
    {"huge_seconds_pin", kTimeMathMax - 10, 60, kTimeMathMax},
};

class RoundUp : public ::testing::TestWithParam<SecondsRow>
{
};

TEST_P(RoundUp, rounds_up_to_whole_steps)
{
    EXPECT_EQ(TimeMath::roundUp(GetParam().seconds, GetParam().other), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundUp, ::testing::ValuesIn(kRoundUpRows), rowName);

// The amount is seconds times rate over 3600, rounded once. One second at 1800 is exactly half a
// unit and gives 1, at 1799 it gives 0, and at -1800 it gives -1. Negative seconds count as 0,
// while a negative rate is kept.
const SecondsRow kAmountRows[] = {
    {"hour_and_a_half", 5400, 8000, 12000},
    {"half_unit_rounds_up", 1, 1800, 1},
    {"below_half_rounds_down", 1, 1799, 0},
    {"zero_rate", 5400, 0, 0},
    {"negative_seconds_count_as_zero", -3600, 8000, 0},
    {"negative_rate_exact_hour", 3600, -8000, -8000},
    {"negative_rate_half_away_from_zero", 1, -1800, -1},
    {"negative_rate_below_half", 1, -1799, 0},
    {"product_below_64_bits_pins", kTimeMathMax, -kTimeMathMax, -kTimeMathMax - 1},
    {"product_beyond_64_bits_pins", kTimeMathMax, kTimeMathMax, kTimeMathMax},
};

class Amount : public ::testing::TestWithParam<SecondsRow>
{
};

TEST_P(Amount, prices_seconds_to_the_nearest_minor_unit)
{
    EXPECT_EQ(TimeMath::amount(GetParam().seconds, GetParam().other), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Amount, ::testing::ValuesIn(kAmountRows), rowName);

TEST(TimeMath, thousandths_of_hours_round_halves_up)
{
    // A minute is 16.67 thousandths and becomes 17. In the last row seconds times 1000 no longer
    // fits 64 bits, though the result does, so a plain multiplication would overflow.
    const SecondsRow rows[] = {
        {"one second", 1, 0, 0},
        {"two seconds", 2, 0, 1},
        {"hour and a half", 5400, 0, 1500},
        {"a minute", 60, 0, 17},
        {"negative", -7200, 0, 0},
        {"largest", kTimeMathMax, 0, 2562047788015215502},
    };
    for (const SecondsRow &row : rows)
        EXPECT_EQ(TimeMath::thousandthsOfHours(row.seconds), row.expected) << row.name;
}

TEST(TimeMath, clock_texts)
{
    struct Row
    {
        int64_t seconds;
        const char *clock;
        const char *hoursAndMinutes;
    };
    // Hours run on past a day, so 90000 seconds are 25:00:00. The short form drops the seconds
    // without rounding: 3599 gives 0:59. Negative input shows as zero.
    const Row rows[] = {
        {0, "0:00:00", "0:00"},
        {3725, "1:02:05", "1:02"},
        {3599, "0:59:59", "0:59"},
        {90000, "25:00:00", "25:00"},
        {-5, "0:00:00", "0:00"},
        {360000 * 10 + 61, "1000:01:01", "1000:01"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(TimeMath::clock(row.seconds), QLatin1String(row.clock));
        EXPECT_EQ(TimeMath::hoursAndMinutes(row.seconds), QLatin1String(row.hoursAndMinutes));
    }
}

// What the settings offer is what a business stores and billing then applies: "no rounding"
// first, then ever larger steps, each of which bills a started step as a whole one.
TEST(TimeMath, every_rounding_choice_is_stored_and_billed_as_offered)
{
    EXPECT_EQ(TimeMath::roundingChoices.front(), 0);
    // Looks for a neighbour pair whose left value is not smaller than the right one; reaching the
    // end means the steps rise strictly.
    EXPECT_EQ(std::adjacent_find(TimeMath::roundingChoices.begin(),
                  TimeMath::roundingChoices.end(), std::greater_equal<>()),
        TimeMath::roundingChoices.end())
        << "steps in ascending order, none twice";
    InMemoryStore store;
    auto *business = store.insert<Business>();
    auto *entry = store.insert<TimeEntry>();
    const QDateTime start = QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);
    entry->setStart(start);
    // 61 seconds begin a single step of any choice from two minutes up, so such a choice bills
    // exactly one step.
    entry->setEnd(start.addSecs(61));

    for (const int16_t minutes : TimeMath::roundingChoices) {
        SCOPED_TRACE(minutes);
        business->setTimeRoundingMinutes(minutes);
        const int16_t stored = store.saveAndReload(business)->timeRoundingMinutes();

        EXPECT_EQ(stored, minutes);
        // The time passed as now equals the start, so 61 seconds can only come from the entry's
        // own end.
        EXPECT_EQ(TimeMath::billedSeconds(*entry, stored, start), minutes == 0 ? 61 : minutes * 60);
    }
}

TEST(TimeMath, client_rate_applies_from_one_minor_unit_else_the_business_rate)
{
    InMemoryStore store;
    auto *business = store.insert<Business>();
    business->setHourlyRateMinorUnits(9000);
    auto *client = store.insert<Client>();
    // A client rate of 0 or below counts as not set and yields to the business rate of 9000; 1 is
    // the smallest that applies. A missing client is treated the same way.
    const struct
    {
        int64_t clientRate;
        int64_t expected;
    } rows[] = {{0, 9000}, {-100, 9000}, {1, 1}, {12000, 12000}};

    for (const auto &row : rows) {
        client->setHourlyRateMinorUnits(row.clientRate);
        EXPECT_EQ(TimeMath::hourlyRate(client, *business), row.expected) << row.clientRate;
    }
    EXPECT_EQ(TimeMath::hourlyRate(nullptr, *business), 9000);
}

TEST(TimeMath, billed_seconds_round_the_duration_up_to_now)
{
    InMemoryStore store;
    auto *entry = store.insert<TimeEntry>();
    const QDateTime start(QDate(2025, 3, 5), QTime(9, 0), QTimeZone::utc());
    // No end is set, so the entry is running and its duration reaches to the time passed in. With
    // a 15 minute step, 61 seconds bill 900 and 1000 seconds bill 1800.
    entry->setStart(start);

    EXPECT_EQ(TimeMath::billedSeconds(*entry, 15, start.addSecs(61)), 900);
    EXPECT_EQ(TimeMath::billedSeconds(*entry, 15, start.addSecs(1000)), 1800);
    EXPECT_EQ(TimeMath::billedSeconds(*entry, 0, start.addSecs(61)), 61);
}
