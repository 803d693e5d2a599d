/*
 * Checks a currency style in three directions: minor units to text, typed text back to minor
 * units, and the style to JSON and back. Formatting is measured against Money's own editing text,
 * so the two can't drift apart. Parsing goes through the strategy the style hands out, which
 * throws FormattingError for text it refuses.
 */
#include "ui/views/widgets/MoneyStyle.h"

#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"
#include "core/values/Money.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// These stand before the row table because the rows copy them during static initialisation, which
// follows the order of definition within a file.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);

TEST(MoneyStyle, formats_as_the_editing_text_whatever_the_code_case)
{
    const MoneyStyle lower(QStringLiteral("eur"), kGermany);
    const MoneyStyle upper(QStringLiteral("EUR"), kGermany);

    EXPECT_EQ(lower.format(125050), Money(125050, QStringLiteral("EUR")).editingText(kGermany));
    EXPECT_EQ(upper.format(-5), Money(-5, QStringLiteral("EUR")).editingText(kGermany));
    // Equality sees the case of the code although formatting doesn't, so "eur" and "EUR" give the
    // same text but are different styles.
    EXPECT_NE(lower, upper);
    EXPECT_NE(upper, MoneyStyle(QStringLiteral("EUR"), kUS));
    EXPECT_EQ(upper, MoneyStyle(QStringLiteral("EUR"), kGermany));
    EXPECT_EQ(qHash(upper), qHash(MoneyStyle(QStringLiteral("EUR"), kGermany)));
}

struct ParseRow
{
    const char *name;
    const char *code;
    QLocale locale;
    const char *text;
    std::optional<int64_t> minorUnits; // absent: refused
};

// Results count minor units: "1,250" is 1250 in yen, which has no decimals, while "1,250.50" is
// 125050 in dollars. "0.005" dollars is half a cent and rounds up to 1.
const ParseRow kParseRows[] = {
    {"us_grouping_and_decimals", "USD", kUS, "1,250.50", 125050},
    {"german_marks", "eur", kGermany, "1.250,50", 125050},
    {"whole_yen", "JPY", kUS, "1,250", 1250},
    {"rounds_half_away_from_zero", "USD", kUS, "0.005", 1},
    {"negative", "USD", kUS, "-3.10", -310},
    {"words", "USD", kUS, "twelve", std::nullopt},
    {"empty", "USD", kUS, "", std::nullopt},
};

class MoneyStyleParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(MoneyStyleParse, reads_what_money_accepts)
{
    const ParseRow &row = GetParam();
    const MoneyStyle::Strategy strategy
        = MoneyStyle(QString::fromLatin1(row.code), row.locale).parseStrategy();
    const QString text = QString::fromUtf8(row.text);

    if (row.minorUnits)
        EXPECT_EQ(strategy.parse(text), *row.minorUnits);
    else
        EXPECT_THROW((void)strategy.parse(text), FormattingError);
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyStyleParse, ::testing::ValuesIn(kParseRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MoneyStyle, round_trips_through_its_coding)
{
    const MoneyStyle style(QStringLiteral("chf"), kGermany);

    const JSON encoded = style.toJSON();

    // The code is stored in the case it was given, so the decoded style still equals the original.
    EXPECT_EQ(encoded.description(), QStringLiteral(R"({"currencyCode":"chf","locale":"de"})"));
    EXPECT_EQ(MoneyStyle::fromJSON(encoded), style);
    EXPECT_EQ(
        MoneyStyle::Strategy::fromJSON(style.parseStrategy().toJSON()), style.parseStrategy());
}

TEST(MoneyStyle, decoding_needs_both_keys_as_text)
{
    const char *const cases[] = {
        R"({"currencyCode":"EUR"})",
        R"({"locale":"de-DE"})",
        R"({"currencyCode":1,"locale":"de-DE"})",
        R"({"currencyCode":"EUR","locale":null})",
        R"([])",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        const JSON json = JSON::parsing(QByteArray(text));
        EXPECT_FALSE(MoneyStyle::fromJSON(json));
        EXPECT_FALSE(MoneyStyle::Strategy::fromJSON(json));
    }
    // Unknown keys are ignored and don't make decoding fail.
    EXPECT_TRUE(MoneyStyle::fromJSON(
        JSON::parsing(R"({"currencyCode":"EUR","locale":"de-DE","extra":true})")));
}

} // namespace
