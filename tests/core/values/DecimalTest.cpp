/*
 * Checks Decimal as an exact decimal number: reading and writing plain text, numeric equality and
 * conversion to and from 64-bit integers. A value is a sign, a whole coefficient and a power of
 * ten, so the same number can be held in several ways. The tests make sure that equality and
 * toInt64 go by the number and not by how it is held.
 */
#include "core/values/Decimal.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct DecimalTextRow
{
    const char *name;
    const char *text;
    const char *written; // nullptr: absent
};

// Trailing zeros of a fraction survive, but zero is written as a bare "0" with no sign. Past 38
// significant digits the rest become zeros, so the magnitude stays right and only precision is
// lost.
const DecimalTextRow kDecimalTextRows[] = {
    {"integer", "1234", "1234"},
    {"fraction_keeps_trailing_zeros", "12.50", "12.50"},
    {"negative", "-0.05", "-0.05"},
    {"leading_point", ".5", "0.5"},
    {"trailing_point", "5.", "5"},
    {"leading_zeros", "000123.4", "123.4"},
    {"negative_zero_has_no_sign", "-0.00", "0"},
    {"digits_beyond_38_are_truncated", "123456789012345678901234567890123456789999",
        "123456789012345678901234567890123456780000"},
    {"second_point", "1.2.3", nullptr},
    {"plus_sign", "+1", nullptr},
    {"exponent", "1e3", nullptr},
    {"no_digits", "-.", nullptr},
    {"empty", "", nullptr},
};

class DecimalText : public ::testing::TestWithParam<DecimalTextRow>
{
};

TEST_P(DecimalText, reads_plain_text_exactly)
{
    const DecimalTextRow &row = GetParam();

    const std::optional<Decimal> value = Decimal::fromPlainText(row.text);

    ASSERT_EQ(value.has_value(), row.written != nullptr);
    // Rows that expect a refusal get here too, with no value to write.
    if (value) {
        EXPECT_EQ(value->toString(), row.written);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalText, ::testing::ValuesIn(kDecimalTextRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Decimal, smallest_64_bit_value_converts_both_ways)
{
    const Decimal value = Decimal::fromInt64(INT64_MIN, -2);

    EXPECT_EQ(value.toString(), "-92233720368547758.08");
    EXPECT_EQ(value.toInt64(), std::nullopt); // not whole
    EXPECT_EQ(Decimal::fromInt64(INT64_MIN).toInt64(), INT64_MIN);
    // Negated, the smallest value is 9223372036854775808, one more than int64_t can hold.
    EXPECT_EQ(Decimal::fromInt64(INT64_MIN).negated().toInt64(), std::nullopt);
}

TEST(Decimal, equality_is_numeric)
{
    EXPECT_TRUE(*Decimal::fromPlainText("1.50") == *Decimal::fromPlainText("1.5"));
    EXPECT_TRUE(*Decimal::fromPlainText("-0") == *Decimal::fromPlainText("0.000"));
    EXPECT_FALSE(*Decimal::fromPlainText("-1") == *Decimal::fromPlainText("1"));
    // 1500 with exponent -3 is 1.5.
    EXPECT_TRUE(Decimal::fromInt64(1500, -3) == *Decimal::fromPlainText("1.5"));
}

TEST(Decimal, whole_values_beyond_the_exponent_convert_to_int64)
{
    EXPECT_EQ(Decimal(false, 12, 3).toInt64(), 12000);
    // 12 times 10^17 still fits into 64 bits; with 10^18 in the next line it is about 1.2 × 10^19,
    // past the limit of about 9.2 × 10^18.
    EXPECT_EQ(Decimal(true, 12, 17).toInt64(), -1'200'000'000'000'000'000);
    EXPECT_EQ(Decimal(true, 12, 18).toInt64(), std::nullopt);
    // A negative exponent is no obstacle as long as the value is whole: 1200 / 100 is 12.
    EXPECT_EQ(Decimal(false, 1200, -2).toInt64(), 12);
}

} // namespace
