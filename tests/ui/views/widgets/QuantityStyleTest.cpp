/*
 * Checks a style for quantities held as whole thousandths, so 1500 stands for 1.5. Two tables
 * cover formatting and parsing in English and German, where point and comma swap roles. Further
 * tests drive a FormattedField by keyboard to see what it does with unreadable text, and check
 * JSON coding, equality and hashing, all of which rest on the locale alone.
 */
#include "ui/views/widgets/QuantityStyle.h"

#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"

#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Table rows print as their name.
using ::PrintTo;

const QLocale kQuantityStyleUS(QLocale::English, QLocale::UnitedStates);
const QLocale kQuantityStyleGermany(QLocale::German, QLocale::Germany);

struct FormatRow
{
    const char *name;
    // Points at one of the constants above, which live as long as the program, so the row owns
    // nothing.
    const QLocale *locale;
    int64_t thousandths;
    const char *text;
};

const FormatRow kFormatRows[] = {
    {"one_thousandth", &kQuantityStyleUS, 1, "0.001"},
    {"one", &kQuantityStyleUS, 1000, "1"},
    {"three_decimals", &kQuantityStyleUS, 1234, "1.234"},
    {"negative_drops_trailing_zeros", &kQuantityStyleUS, -2500, "-2.5"},
    {"grouping_in_english", &kQuantityStyleUS, 1234500, "1,234.5"},
    {"comma_in_german", &kQuantityStyleGermany, 1500, "1,5"},
    {"grouping_in_german", &kQuantityStyleGermany, 1234500, "1.234,5"},
};

class QuantityStyleFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(QuantityStyleFormat, shows_up_to_three_decimals_in_the_locale)
{
    const FormatRow &row = GetParam();

    EXPECT_EQ(QuantityStyle(*row.locale).format(row.thousandths), QString::fromUtf8(row.text));
}

INSTANTIATE_TEST_SUITE_P(Table, QuantityStyleFormat, ::testing::ValuesIn(kFormatRows),
    [](const auto &info) { return std::string(info.param.name); });

struct QuantityStyleParseRow
{
    const char *name;
    const QLocale *locale;
    const char *text;
    // Absent when parsing must throw FormattingError.
    std::optional<int64_t> thousandths;
};

// "0.0005" is half a thousandth and rounds away from zero to 1, and its negative to -1. "1.500" in
// German is fifteen hundred, hence 1500000, while "1,5" is 1500. The twenty-digit number exceeds
// 64 bits even before it is scaled to thousandths.
const QuantityStyleParseRow kQuantityStyleParseRows[] = {
    {"half_rounds_away_from_zero", &kQuantityStyleUS, "0.0005", 1},
    {"negative_half_rounds_away_from_zero", &kQuantityStyleUS, "-0.0005", -1},
    {"whole_number", &kQuantityStyleUS, "2", 2000},
    {"grouping_in_english", &kQuantityStyleUS, "1,500", 1500000},
    {"comma_is_decimal_in_german", &kQuantityStyleGermany, "1,5", 1500},
    {"point_groups_in_german", &kQuantityStyleGermany, "1.500", 1500000},
    {"empty", &kQuantityStyleUS, "", std::nullopt},
    {"letters", &kQuantityStyleUS, "some", std::nullopt},
    {"beyond_64_bits", &kQuantityStyleUS, "99999999999999999999", std::nullopt},
};

class QuantityStyleParse : public ::testing::TestWithParam<QuantityStyleParseRow>
{
};

TEST_P(QuantityStyleParse, reads_typed_numbers_or_throws)
{
    const QuantityStyleParseRow &row = GetParam();
    const QuantityStyle::Strategy strategy = QuantityStyle(*row.locale).parseStrategy();
    const QString text = QString::fromUtf8(row.text);

    if (row.thousandths)
        EXPECT_EQ(strategy.parse(text), *row.thousandths);
    else
        EXPECT_THROW((void)strategy.parse(text), FormattingError);
}

INSTANTIATE_TEST_SUITE_P(Table, QuantityStyleParse, ::testing::ValuesIn(kQuantityStyleParseRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuantityStyle, a_field_keeps_its_quantity_for_text_without_a_number)
{
    FormattedField field(FormattedField::quantity(QuantityStyle(kQuantityStyleUS)));
    field.setValue(1500);

    // The empty string types nothing, so that pass commits a field that was merely cleared.
    for (const char *typed : {"", "lots"}) {
        SCOPED_TRACE(typed);
        // Backspace then removes the whole text; without the selection it would take one character
        // and could leave a readable number.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, QString::fromUtf8(typed));
        // Return ends the edit, after which the field must show its old quantity again instead of
        // the typed text.
        QTest::keyClick(&field, Qt::Key_Return);

        EXPECT_EQ(field.value(), 1500);
        EXPECT_EQ(field.text(), QStringLiteral("1.5"));
    }
}

TEST(QuantityStyle, codes_its_locale_alone_and_compares_by_it)
{
    const QuantityStyle style(kQuantityStyleGermany);

    EXPECT_EQ(style.toJSON().description(), QStringLiteral(R"({"locale":"de"})"));
    EXPECT_EQ(QuantityStyle::fromJSON(style.toJSON()), style);
    // The strategy has its own coding, so its round trip is checked apart from the style's.
    EXPECT_EQ(
        QuantityStyle::Strategy::fromJSON(style.parseStrategy().toJSON()), style.parseStrategy());
    EXPECT_EQ(style.parseStrategy().locale(), kQuantityStyleGermany);
    // A locale that isn't text and a missing locale are both refused, with no fallback to a
    // default locale.
    EXPECT_FALSE(QuantityStyle::fromJSON(JSON::parsing(R"({"locale":3})")));
    EXPECT_FALSE(QuantityStyle::Strategy::fromJSON(JSON::parsing(R"({})")));
    EXPECT_NE(style, QuantityStyle(kQuantityStyleUS));
    EXPECT_EQ(qHash(style), qHash(QuantityStyle(kQuantityStyleGermany)));
}

} // namespace
