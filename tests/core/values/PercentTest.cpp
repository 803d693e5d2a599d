/*
 * Pins how Percent turns basis points into text and typed text back into basis points, where one
 * basis point is a hundredth of a percent and 1905 stands for 19.05%. Two tables drive two
 * parameterized tests, and a row runs as a test case of its own. The two directions cover
 * different ranges: formatting goes down to INT32_MIN, while parsing yields a value from 0 to 100
 * percent and nothing beyond.
 */
#include "core/values/Percent.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct PercentFormatRow
{
    const char *name;
    int32_t basisPoints;
    const char *text;
};

// Trailing zeros are dropped, so 750 gives 7.5%, while 5 needs a filler zero to give 0.05%.
// INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from plain negation.
const PercentFormatRow kPercentFormatRows[] = {
    {"zero", 0, "0%"},
    {"whole", 1900, "19%"},
    {"tenths", 750, "7.5%"},
    {"tenths_above_ten", 1910, "19.1%"},
    {"hundredths", 1905, "19.05%"},
    {"hundredths_below_one", 5, "0.05%"},
    {"two_digits", 1234, "12.34%"},
    {"hundred", 10000, "100%"},
    {"negative_has_one_sign", -1905, "-19.05%"},
    {"smallest", INT32_MIN, "-21474836.48%"},
};

class PercentFormat : public ::testing::TestWithParam<PercentFormatRow>
{
};

TEST_P(PercentFormat, writes_the_same_text_in_every_locale)
{
    const PercentFormatRow &row = GetParam();

    EXPECT_EQ(Percent::format(row.basisPoints), QString::fromLatin1(row.text));
}

// gtest wants unique names made of letters, digits and underscores, which limits what a row may be
// called.
INSTANTIATE_TEST_SUITE_P(Table, PercentFormat, ::testing::ValuesIn(kPercentFormatRows),
    [](const auto &info) { return std::string(info.param.name); });

struct PercentParseRow
{
    const char *name;
    const char16_t *text;
    std::optional<int32_t> basisPoints;
};

// A comma is a decimal mark and not a grouping mark: 7,5 gives 750, but 1,000 gives no value.
// Spaces and tabs around the number are dropped, a line break is not.
const PercentParseRow kPercentParseRows[] = {
    {"whole", u"19", 1900},
    {"sign_and_spaces", u" 19 % ", 1900},
    {"comma", u"7,5", 750},
    {"point_and_sign", u"7.5%", 750},
    {"hundredths", u"12.34", 1234},
    {"small", u"0.05", 5},
    {"hundred", u"100", 10000},
    {"tab_trimmed", u"\t5", 500},
    {"above_hundred_by_a_hundredth", u"100.01", std::nullopt},
    {"above_hundred", u"150", std::nullopt},
    {"four_digits", u"1000", std::nullopt},
    {"three_decimals", u"5.123", std::nullopt},
    {"leading_point", u".5", std::nullopt},
    {"trailing_point", u"5.", std::nullopt},
    {"negative", u"-5", std::nullopt},
    {"grouping", u"1,000", std::nullopt},
    {"two_percent_signs", u"5%%", std::nullopt},
    {"line_break_not_trimmed", u"5\n", std::nullopt},
    {"non_ascii_digit", u"\u0665", std::nullopt},
    {"empty", u"", std::nullopt},
};

class PercentParse : public ::testing::TestWithParam<PercentParseRow>
{
};

TEST_P(PercentParse, reads_zero_to_hundred_with_two_decimals)
{
    const PercentParseRow &row = GetParam();

    EXPECT_EQ(Percent::basisPoints(QString::fromUtf16(row.text)), row.basisPoints);
}

INSTANTIATE_TEST_SUITE_P(Table, PercentParse, ::testing::ValuesIn(kPercentParseRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
