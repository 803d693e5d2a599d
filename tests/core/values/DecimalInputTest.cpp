/*
 * Checks the two steps that turn typed text into a stored number. DecimalInput::parse reads text
 * with currency symbols, grouping marks and either decimal mark into a Decimal, asking the locale
 * where a mark could mean two things. DecimalInput::scaled then multiplies by a power of ten and
 * rounds to a 64-bit integer. Both answer with an absent value instead of a wrong number when the
 * input does not fit their rules.
 */
#include "core/values/DecimalInput.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct DecimalInputParseRow
{
    const char *name;
    const char16_t *text;
    const char *locale; // nullptr: the same answer in en_US, de_DE and fr_FR
    const char *expected; // plain decimal text; nullptr: absent
};

// "‘" in the rows below is the right single quotation mark U+2019.
const DecimalInputParseRow kDecimalInputParseRows[] = {
    {"both_marks_point_last", u"1,234.56", nullptr, "1234.56"},
    {"both_marks_comma_last", u"1.234,56", nullptr, "1234.56"},
    {"lone_comma_grouping_en", u"1,234", "en_US", "1234"},
    {"lone_comma_decimal_de", u"1,234", "de_DE", "1.234"},
    {"lone_point_grouping_de", u"1.234", "de_DE", "1234"},
    {"lone_point_decimal_en", u"1.234", "en_US", "1.234"},
    {"lone_point_decimal_fr", u"1.234", "fr_FR", "1.234"},
    {"lone_comma_decimal_fr", u"1,234", "fr_FR", "1.234"},
    {"one_digit_after_mark", u"1,5", "en_US", "1.5"},
    {"four_digits_after_mark", u"12,3456", "en_US", "12.3456"},
    {"four_digits_before_mark", u"1234,567", "en_US", "1234.567"},
    {"zero_before_grouping_mark", u"0,500", "en_US", "500"},
    {"no_digit_before_mark", u",500", "en_US", "0.5"},
    {"repeated_points", u"1.234.567", nullptr, "1234567"},
    {"repeated_commas", u"1,234,567", nullptr, "1234567"},
    {"indian_grouping", u"12,34,567", nullptr, "1234567"},
    {"repeated_mark_with_a_short_last_group", u"12,345,67", nullptr, nullptr},
    {"repeated_points_short_groups", u"1.234.56", nullptr, nullptr},
    {"repeated_mark_with_a_long_lead", u"1234.567.890", nullptr, nullptr},
    {"repeated_mark_with_nothing_between", u"1,,234", nullptr, nullptr},
    {"two_decimal_marks", u"1,234.5.6", nullptr, nullptr},
    {"fr_space_grouping", u"12 345,67", "fr_FR", "12345.67"},
    {"fr_no_break_space", u"12\u00A0345,67", "fr_FR", "12345.67"},
    {"fr_narrow_no_break_space", u"12\u202F345,67", "fr_FR", "12345.67"},
    {"fr_thin_space", u"12\u2009345,67", "fr_FR", "12345.67"},
    {"right_quote_grouping", u"1\u2019234.50", nullptr, "1234.5"},
    {"apostrophe_grouping", u"1'234.50", nullptr, "1234.5"},
    {"dollar_in_front", u"$ 1,234.56", "en_US", "1234.56"},
    {"euro_behind", u"1.234,56 \u20AC", "de_DE", "1234.56"},
    {"minus_with_euro", u"-12,50 \u20AC", "de_DE", "-12.5"},
    {"symbol_then_minus", u"\u20AC-5", nullptr, "-5"},
    {"symbol_between_sign_and_digits", u"-\u20AC5", nullptr, nullptr},
    {"trailing_minus_dropped", u"12-", nullptr, "12"},
    {"plus_is_leading_text", u"+5", nullptr, "5"},
    {"brackets_are_leading_and_trailing_text", u"(5)", nullptr, "5"},
    {"double_minus", u"--5", nullptr, nullptr},
    {"minus_sign_is_a_minus", u"\u22125", nullptr, "-5"},
    {"minus_sign_with_kronor", u"\u22121\u00A0234,56 kr", "sv_SE", "-1234.56"},
    {"minus_sign_twice", u"\u2212\u22125", nullptr, nullptr},
    {"other_dashes_are_leading_text", u"\u20135", nullptr, "5"},
    {"superscript_digit", u"5 m\u00B2", nullptr, nullptr},
    {"vulgar_fraction", u"1\u00BD", nullptr, nullptr},
    {"arabic_indic_digit", u"\u0661", nullptr, nullptr},
    {"exponent", u"1e3", nullptr, nullptr},
    {"letters", u"abc", nullptr, nullptr},
    {"empty", u"", nullptr, nullptr},
    {"lone_minus", u"-", nullptr, nullptr},
    {"lone_point", u".", nullptr, "0"},
    {"trailing_point", u"5.", nullptr, "5"},
    {"tabs_and_line_breaks_inside", u"1\t2\n3", nullptr, "123"},
    {"long_fraction_is_kept", u"0.1234567890123456789012345678901234567", nullptr,
        "0.1234567890123456789012345678901234567"},
};

class DecimalInputParse : public ::testing::TestWithParam<DecimalInputParseRow>
{
};

// A repeated mark can only be grouping, and its groups must then be well formed: "12,34,567" is
// read as 1234567, while "12,345,67" is refused for its short last group and "1234.567.890" for
// its long first one.
TEST_P(DecimalInputParse, reads_typed_numbers)
{
    const DecimalInputParseRow &row = GetParam();
    const QString text = QString::fromUtf16(row.text);
    // The expected text must be plain, as fromPlainText reads it: one with grouping marks would
    // become absent and look like a row that expects a refusal.
    const std::optional<Decimal> expected
        = row.expected ? Decimal::fromPlainText(row.expected) : std::nullopt;
    // A row without a locale runs in one locale with a decimal point and two with a decimal comma,
    // which proves that the reading does not depend on it.
    const QStringList locales = row.locale
        ? QStringList {QString::fromLatin1(row.locale)}
        : QStringList {QStringLiteral("en_US"), QStringLiteral("de_DE"), QStringLiteral("fr_FR")};

    for (const QString &locale : locales) {
        const std::optional<Decimal> result = DecimalInput::parse(text, QLocale(locale));

        EXPECT_EQ(result.has_value(), expected.has_value()) << locale.toStdString();
        // Presence was compared above without ending the test, so both must be checked before they
        // are dereferenced.
        if (result && expected) {
            // Equality is numeric: "1'234.50" matches the expected 1234.5 whatever zeros are kept.
            EXPECT_TRUE(*result == *expected)
                << locale.toStdString() << " read " << result->toString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalInputParse, ::testing::ValuesIn(kDecimalInputParseRows),
    [](const auto &info) { return std::string(info.param.name); });

// A number, the power of ten it is multiplied by and the rounded result. "1.005" with scale 2
// becomes 100.5 and rounds to 101; "-0.005" becomes -0.5 and rounds to -1.
struct ScaleRow
{
    const char *name;
    const char *number;
    int scale;
    // Absent when the result lies outside the 64-bit range.
    std::optional<int64_t> expected;
};

// The range applies after scaling and rounding: 9223372036854775807.5 rounds up to one past the
// largest value and is refused, while 92233720368547758.07 with scale 2 lands exactly on it.
// Rounding must happen once, on all digits: if 0.00499…9 were first rounded to 0.005, the result
// would be 1 instead of 0.
const ScaleRow kScaleRows[] = {
    {"half_up", "0.5", 0, 1},
    {"negative_half_away_from_zero", "-0.5", 0, -1},
    {"below_half", "2.4999", 0, 2},
    {"cents", "1.005", 2, 101},
    {"negative_cents", "-0.005", 2, -1},
    {"thousandths", "0.0005", 3, 1},
    {"below_half_thousandth", "0.0004", 3, 0},
    {"largest", "9223372036854775807", 0, INT64_MAX},
    {"smallest", "-9223372036854775808", 0, INT64_MIN},
    {"beyond_largest", "9223372036854775808", 0, std::nullopt},
    {"beyond_largest_after_scaling", "92233720368547758.08", 2, std::nullopt},
    {"largest_after_scaling", "92233720368547758.07", 2, INT64_MAX},
    {"rounds_into_overflow", "9223372036854775807.5", 0, std::nullopt},
    {"many_digits_round_down", "0.00499999999999999999999999999999999999999999", 2, 0},
    {"tiny", "0.000000000000000000000000000000000000000000001", 2, 0},
    {"huge", "123456789012345678901234567890123456789012345", 0, std::nullopt},
};

class DecimalInputScaled : public ::testing::TestWithParam<ScaleRow>
{
};

TEST_P(DecimalInputScaled, rounds_half_away_from_zero_within_64_bits)
{
    const ScaleRow &row = GetParam();
    const std::optional<Decimal> number = Decimal::fromPlainText(row.number);
    // Ends the test on a bad row, because the value is dereferenced next.
    ASSERT_TRUE(number.has_value());

    EXPECT_EQ(DecimalInput::scaled(*number, row.scale), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalInputScaled, ::testing::ValuesIn(kScaleRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
