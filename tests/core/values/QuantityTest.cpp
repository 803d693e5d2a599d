/*
 * Checks that Quantity reads and writes amounts as whole thousandths in the notation of a given
 * locale. Parsing and formatting have a table of exact cases each, and formatted rows are parsed
 * back as well. Two broader tests then state no expected text and demand only that format followed
 * by parse returns the starting value.
 */
#include "core/values/Quantity.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct QuantityParseRow
{
    const char *name;
    const char16_t *text;
    const char *locale;
    std::optional<int64_t> thousandths;
};

// 0.0005 is half a thousandth and rounds up to 1, while 0.0004 falls to 0. 9223372036854776 fits
// in 64 bits by itself but not once multiplied by 1000, so it gives no value. A unit after the
// number, as in 2.5 h, does not stop it from being read.
const QuantityParseRow kQuantityParseRows[] = {
    {"comma_decimal_de", u"1,5", "de_DE", 1500},
    {"half_thousandth_up", u"0.0005", "en_US", 1},
    {"below_half_thousandth", u"0.0004", "en_US", 0},
    {"negative", u"-2", "en_US", -2000},
    {"with_unit", u"2.5 h", "en_US", 2500},
    {"grouping_fr", u"1\u202F234,5", "fr_FR", 1234500},
    {"not_a_number", u"many", "en_US", std::nullopt},
    {"beyond_64_bits", u"9223372036854776", "en_US", std::nullopt},
};

class QuantityParse : public ::testing::TestWithParam<QuantityParseRow>
{
};

TEST_P(QuantityParse, reads_thousandths)
{
    const QuantityParseRow &row = GetParam();

    EXPECT_EQ(
        Quantity::parse(QString::fromUtf16(row.text), QLocale(QString::fromLatin1(row.locale))),
        row.thousandths);
}

INSTANTIATE_TEST_SUITE_P(Table, QuantityParse, ::testing::ValuesIn(kQuantityParseRows),
    [](const auto &info) { return std::string(info.param.name); });

struct QuantityFormatRow
{
    const char *name;
    int64_t thousandths;
    const char *locale;
    const char16_t *text;
};

// Decimals lose their trailing zeros, and the mark goes with the last of them: 1500 gives 1.5 and
// 1000 gives 1. INT64_MIN would overflow if it were simply negated before writing.
const QuantityFormatRow kQuantityFormatRows[] = {
    {"fraction", 1500, "en_US", u"1.5"},
    {"whole_without_mark", 1000, "en_US", u"1"},
    {"grouped_three_decimals", 1234567, "en_US", u"1,234.567"},
    {"negative_fraction", -250, "en_US", u"-0.25"},
    {"comma_decimal_de", 1500, "de_DE", u"1,5"},
    {"narrow_space_grouping_fr", 1234500, "fr_FR", u"1\u202F234,5"},
    {"smallest", INT64_MIN, "en_US", u"-9,223,372,036,854,775.808"},
};

class QuantityFormat : public ::testing::TestWithParam<QuantityFormatRow>
{
};

TEST_P(QuantityFormat, writes_up_to_three_decimals_and_reads_back)
{
    const QuantityFormatRow &row = GetParam();
    const QLocale locale(QString::fromLatin1(row.locale));

    const QString text = Quantity::format(row.thousandths, locale);

    EXPECT_EQ(text, QString::fromUtf16(row.text));
    EXPECT_EQ(Quantity::parse(text, locale), row.thousandths);
}

INSTANTIATE_TEST_SUITE_P(Table, QuantityFormat, ::testing::ValuesIn(kQuantityFormatRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Quantity, formatted_text_reads_back_in_many_locales)
{
    const char *const locales[]
        = {"de_CH", "en_IN", "sv_SE", "fi_FI", "pl_PL", "ar_EG", "fa_IR", "hi_IN", "C"};
    // The two limits show that no digit is lost on the way; a double, exact for whole numbers only
    // up to 2^53, could not carry them.
    const int64_t quantities[] = {1, -250, 1500, 1234567, -987654321, INT64_MAX, INT64_MIN};

    for (const char *name : locales) {
        const QLocale locale(QString::fromLatin1(name));
        for (const int64_t thousandths : quantities) {
            const QString text = Quantity::format(thousandths, locale);

            EXPECT_EQ(Quantity::parse(text, locale), thousandths)
                << name << ' ' << text.toStdString();
        }
    }
}

TEST(Quantity, formatted_text_reads_back_in_every_locale)
{
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Without this floor an empty or very short list would let the loop pass after checking next
    // to nothing.
    ASSERT_GT(locales.size(), 300);

    for (const QLocale &locale : locales) {
        // These are 1234567.89 and -1234.5, so the decimal mark, the minus sign and the grouping
        // marks of a locale all have to be read back.
        for (const int64_t thousandths : {int64_t(1234567890), int64_t(-1234500)}) {
            const QString text = Quantity::format(thousandths, locale);

            EXPECT_EQ(Quantity::parse(text, locale), thousandths)
                << locale.bcp47Name().toStdString() << ' ' << text.toStdString();
        }
    }
}

} // namespace
