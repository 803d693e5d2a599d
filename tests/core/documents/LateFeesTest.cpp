/*
 * Pins the late fee rule of a business: which reminder level starts charging, how fixed and
 * percentage fees are worked out, and what unknown stored values mean. The table test writes raw
 * settings to a fresh business and asks for the fee, while the last test goes through the typed
 * accessors in both directions.
 */
#include "core/documents/LateFees.h"

#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <ostream>

struct LateFeeRow
{
    const char *name;
    // 1 is a fixed fee and 2 a percentage; 0 and unknown values charge nothing.
    qint16 kindRaw;
    int64_t fixedMinorUnits;
    int32_t basisPoints;
    // 1, 2 and 3 stand for first, second and final; other values, such as 0 or 7, read as second.
    qint16 fromLevel;
    ReminderLevel level;
    int64_t amountDue;
    const char *currency;
    int64_t fee;
};

class LateFeesTable : public ::testing::TestWithParam<LateFeeRow>
{
};

TEST_P(LateFeesTable, gives_the_fee_of_the_business_rule)
{
    const LateFeeRow &row = GetParam();
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    // A fixed fee applies only when the document's currency matches this one, ignoring case. A
    // percentage applies in other currencies too, as the USD row shows.
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setLateFeeKindRaw(row.kindRaw);
    business->setLateFeeMinorUnits(row.fixedMinorUnits);
    business->setLateFeeBasisPoints(row.basisPoints);
    business->setLateFeeFromLevel(row.fromLevel);

    const int64_t fee
        = LateFees::lateFee(*business, row.level, row.amountDue, QString::fromLatin1(row.currency));

    EXPECT_EQ(fee, row.fee);
}

// Percentages round half up: 61725 at 200 basis points is 1234.5, so 1235, while 10001 at 250 is
// 250.025, so 250. Negative settings give zero, and a result beyond int64_t stops at its maximum.
const LateFeeRow kLateFeeRows[] = {
    {"fixed_below_the_gate", 1, 500, 0, 2, ReminderLevel::first, 10000, "EUR", 0},
    {"fixed_at_the_gate", 1, 500, 0, 2, ReminderLevel::second, 10000, "EUR", 500},
    {"fixed_above_the_gate", 1, 500, 0, 2, ReminderLevel::final, 10000, "EUR", 500},
    {"fixed_currency_case_ignored", 1, 500, 0, 2, ReminderLevel::final, 10000, "eur", 500},
    {"fixed_other_currency", 1, 500, 0, 2, ReminderLevel::second, 10000, "USD", 0},
    {"fixed_negative_is_zero", 1, -500, 0, 1, ReminderLevel::first, 10000, "EUR", 0},
    {"gate_first_lets_every_level", 1, 500, 0, 1, ReminderLevel::first, 10000, "EUR", 500},
    {"gate_final_only", 1, 500, 0, 3, ReminderLevel::second, 10000, "EUR", 0},
    {"gate_unknown_reads_second", 1, 500, 0, 7, ReminderLevel::first, 10000, "EUR", 0},
    {"gate_unknown_reads_second_lets_second", 1, 500, 0, 0, ReminderLevel::second, 10000, "EUR",
        500},
    {"percentage_rounds_half_up", 2, 0, 200, 1, ReminderLevel::first, 61725, "USD", 1235},
    {"percentage_rounds_down", 2, 0, 250, 1, ReminderLevel::first, 10001, "EUR", 250},
    {"percentage_negative_rate_is_zero", 2, 0, -250, 1, ReminderLevel::first, 10001, "EUR", 0},
    {"percentage_huge_amount_saturates", 2, 0, 2000000, 1, ReminderLevel::first,
        std::numeric_limits<int64_t>::max(), "EUR", std::numeric_limits<int64_t>::max()},
    {"nothing_due", 1, 500, 0, 1, ReminderLevel::final, 0, "EUR", 0},
    {"kind_none", 0, 500, 250, 1, ReminderLevel::final, 10000, "EUR", 0},
    {"kind_unknown", 5, 500, 250, 1, ReminderLevel::final, 10000, "EUR", 0},
};

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, LateFeesTable, ::testing::ValuesIn(kLateFeeRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LateFees, typed_settings_read_unknown_values_as_their_fallbacks)
{
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();

    // Neither 3 as a kind nor 0 as a level is a known value, so both reads must fall back.
    business->setLateFeeKindRaw(3);
    business->setLateFeeFromLevel(0);
    EXPECT_EQ(LateFees::kind(*business), LateFeeKind::none);
    EXPECT_EQ(LateFees::startLevel(*business), ReminderLevel::second);

    LateFees::setKind(*business, LateFeeKind::percentage);
    LateFees::setStartLevel(*business, ReminderLevel::final);
    // The raw numbers are what the store keeps, so renumbering the enums would change the meaning
    // of saved settings.
    EXPECT_EQ(business->lateFeeKindRaw(), 2);
    EXPECT_EQ(business->lateFeeFromLevel(), 3);
}
