/*
 * Checks amounts of money held as a 64-bit count of minor units with a currency code. Two readers
 * are covered, a lenient one for what people type in a locale and a strict one for plain program
 * text, along with formatting, JSON coding, arithmetic and hashing. Formatting and reading are
 * tied together: the editing text of an amount is read back in the same locale and has to give the
 * same amount. The limits of int64_t come up throughout, as results beyond them must be refused or
 * throw.
 */
#include "core/values/Money.h"

#include "core/values/JSON.h"
#include "core/values/MoneyError.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>
#include <ostream>

// Prints the stored fields and not the formatted text, for example 1250 USD, so a failure also
// shows a code that differs just in case.
void PrintTo(const Money &money, std::ostream *os)
{
    *os << money.minorUnits << ' ' << money.currencyCode.toStdString();
}

namespace {

// Table rows print as their name.
using ::PrintTo;

// The rows point at these locales and do not hold copies; at namespace scope they live until the
// tests have run.
const QLocale kEnUS(QStringLiteral("en_US"));
const QLocale kDeDE(QStringLiteral("de_DE"));
const QLocale kFrFR(QStringLiteral("fr_FR"));
const QLocale kSvSE(QStringLiteral("sv_SE"));

struct TypedRow
{
    const char *name;
    const char16_t *text;
    const char *code;
    const QLocale *locale;
    // The expected amount in the currency's smallest unit, or empty where the text has to be
    // refused.
    std::optional<int64_t> minorUnits;
};

// 1.005 dollars is 100.5 cents and rounds away from zero to 101; going through double would lose
// this, since the nearest double lies just below 1.005. In German the point groups digits, so the
// same text means 1005 dollars, or 100500 cents. 92233720368547758.07 is exactly INT64_MAX cents,
// and one cent more gives no amount instead of a wrapped one.
const TypedRow kTypedRows[] = {
    {"half_cent_up", u"1.005", "USD", &kEnUS, 101},
    {"negative_half_cent", u"-0.005", "USD", &kEnUS, -1},
    {"yen_rounds_to_whole", u"12.345", "JPY", &kEnUS, 12},
    {"yen_grouping", u"1,234", "JPY", &kEnUS, 1234},
    {"point_groups_in_german", u"1.005", "USD", &kDeDE, 100500},
    {"symbol_and_grouping", u"$1,234.56", "USD", &kEnUS, 123456},
    {"largest", u"92233720368547758.07", "USD", &kEnUS, INT64_MAX},
    {"beyond_64_bits", u"92233720368547758.08", "USD", &kEnUS, std::nullopt},
    {"nothing_typed", u"", "USD", &kEnUS, std::nullopt},
    // U+2212 is the minus sign ICU prints in Swedish, Finnish, Norwegian and others.
    {"minus_sign_kronor", u"\u22121\u00A0234,56\u00A0kr", "SEK", &kSvSE, -123456},
    {"minus_sign_after_symbol", u"\u20AC\u22125", "EUR", &kEnUS, -500},
    {"minus_sign_trailing_is_dropped", u"12\u2212", "EUR", &kEnUS, 1200},
    {"minus_sign_before_symbol", u"\u2212\u20AC5", "EUR", &kEnUS, std::nullopt},
    {"minus_sign_and_hyphen_minus", u"-\u22125", "EUR", &kEnUS, std::nullopt},
};

class MoneyTyped : public ::testing::TestWithParam<TypedRow>
{
};

TEST_P(MoneyTyped, reads_what_people_type)
{
    const TypedRow &row = GetParam();

    const std::optional<Money> money = Money::fromTyped(
        QString::fromUtf16(row.text), QString::fromLatin1(row.code), *row.locale);

    // Ends the test on a mismatch, so from here on both sides hold a value or neither does, and
    // the dereferences below are valid.
    ASSERT_EQ(money.has_value(), row.minorUnits.has_value());
    if (money) {
        EXPECT_EQ(money->minorUnits, *row.minorUnits);
        EXPECT_EQ(money->currencyCode, QString::fromLatin1(row.code));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyTyped, ::testing::ValuesIn(kTypedRows),
    [](const auto &info) { return std::string(info.param.name); });

struct DecimalStringRow
{
    const char *name;
    const char16_t *text;
    const char *code;
    std::optional<int64_t> minorUnits;
};

// No locale is involved: the point is the decimal mark and needs digits on both sides, and a comma
// is refused. Rounding is as for typed text, so -0.125 dollars, or -12.5 cents, becomes -13, and
// 12.345 yen becomes 12.
const DecimalStringRow kDecimalStringRows[] = {
    {"plain", u"12.5", "USD", 1250},
    {"negative_rounds_away", u"-0.125", "USD", -13},
    {"spaces_and_tabs_trimmed", u" \t7 ", "USD", 700},
    {"yen", u"12.345", "JPY", 12},
    {"trailing_point", u"7.", "USD", std::nullopt},
    {"leading_point", u".5", "USD", std::nullopt},
    {"plus_sign", u"+7", "USD", std::nullopt},
    {"comma", u"1,5", "USD", std::nullopt},
    {"exponent", u"1e2", "USD", std::nullopt},
    {"line_break_not_trimmed", u"7\n", "USD", std::nullopt},
    {"empty", u"", "USD", std::nullopt},
    {"beyond_64_bits", u"92233720368547758.08", "USD", std::nullopt},
};

class MoneyDecimalString : public ::testing::TestWithParam<DecimalStringRow>
{
};

TEST_P(MoneyDecimalString, reads_only_plain_program_text)
{
    const DecimalStringRow &row = GetParam();

    const std::optional<Money> money
        = Money::fromDecimalString(QString::fromUtf16(row.text), QString::fromLatin1(row.code));

    ASSERT_EQ(money.has_value(), row.minorUnits.has_value());
    if (money) {
        EXPECT_EQ(money->minorUnits, *row.minorUnits);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyDecimalString, ::testing::ValuesIn(kDecimalStringRows),
    [](const auto &info) { return std::string(info.param.name); });

// The minor units are scaled by the currency's own decimals: 1234567 is 1,234.567 in KWD with
// three, and 1234 is 1,234 in JPY with none.
struct MoneyTextRow
{
    const char *name;
    int64_t minorUnits;
    const char *code;
    const QLocale *locale;
    // The text for an input field, with grouping and decimals but without a currency symbol.
    const char16_t *editing;
    // The text for display, with the symbol or code placed where the locale puts it.
    const char16_t *formatted;
};

// U+00A0 is a no-break space, U+202F a narrow no-break space.
const MoneyTextRow kMoneyTextRows[] = {
    {"dollars_en", 123456, "USD", &kEnUS, u"1,234.56", u"$1,234.56"},
    {"negative_dollars_en", -123456, "USD", &kEnUS, u"-1,234.56", u"-$1,234.56"},
    {"yen_en", 1234, "JPY", &kEnUS, u"1,234", u"\u00A51,234"},
    {"euros_de", 123456, "EUR", &kDeDE, u"1.234,56", u"1.234,56\u00A0\u20AC"},
    {"cents_de", 5, "EUR", &kDeDE, u"0,05", u"0,05\u00A0\u20AC"},
    {"euros_fr", 123456, "EUR", &kFrFR, u"1\u202F234,56", u"1\u202F234,56\u00A0\u20AC"},
    {"zero_keeps_decimals", 0, "EUR", &kDeDE, u"0,00", u"0,00\u00A0\u20AC"},
    {"three_decimal_dinar", 1234567, "KWD", &kEnUS, u"1,234.567", u"KWD\u00A01,234.567"},
};

class MoneyText : public ::testing::TestWithParam<MoneyTextRow>
{
};

TEST_P(MoneyText, formats_and_reads_back_in_the_same_locale)
{
    const MoneyTextRow &row = GetParam();
    const Money money(row.minorUnits, QString::fromLatin1(row.code));

    const QString editing = money.editingText(*row.locale);

    EXPECT_EQ(editing, QString::fromUtf16(row.editing));
    EXPECT_EQ(money.formatted(*row.locale), QString::fromUtf16(row.formatted));
    // An empty optional equals no Money, so a refused text fails here just as a wrong amount does.
    EXPECT_EQ(Money::fromTyped(editing, money.currencyCode, *row.locale), money);
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyText, ::testing::ValuesIn(kMoneyTextRows),
    [](const auto &info) { return std::string(info.param.name); });

// Input fields show editingText and read it back, whatever the locale's digits,
// grouping (Indian, apostrophe, spaces) or minus sign (U+2212 in Swedish).
TEST(Money, editing_text_reads_back_in_many_locales)
{
    const char *const locales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "en_IN", "sv_SE", "nb_NO",
        "fi_FI", "pl_PL", "es_ES", "pt_PT", "it_IT", "ja_JP", "ar_EG", "fa_IR", "hi_IN", "C"};
    // 5 is less than one whole unit in EUR and KWD and needs zeros filled in, and the two extremes
    // leave no room for an intermediate overflow.
    const int64_t amounts[] = {0, 5, -5, 123456, -123456789, INT64_MAX, INT64_MIN};

    for (const char *name : locales) {
        const QLocale locale(QString::fromLatin1(name));
        // These currencies have two, zero and three decimals.
        for (const char *code : {"EUR", "JPY", "KWD"}) {
            for (const int64_t minorUnits : amounts) {
                const Money money(minorUnits, QString::fromLatin1(code));
                const QString text = money.editingText(locale);

                EXPECT_EQ(Money::fromTyped(text, money.currencyCode, locale), money)
                    << name << ' ' << text.toStdString();
                EXPECT_FALSE(money.formatted(locale).isEmpty());
            }
        }
    }
}

// Some locales pair Latin digits with marks of their own script (Fulah in Adlam script,
// Kashmiri); a field must still read back what it shows, or the user's edit is lost.
TEST(Money, editing_text_reads_back_in_every_locale)
{
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // With an empty or cut-down locale list the loop below would pass while checking next to
    // nothing.
    ASSERT_GT(locales.size(), 300);

    for (const QLocale &locale : locales) {
        // The first amount is 1234567.89, long enough for more than one grouping mark in many
        // locales; the second is -1234.50 and adds the minus sign and a trailing zero.
        for (const int64_t minorUnits : {int64_t(123456789), int64_t(-123450)}) {
            const Money money(minorUnits, QStringLiteral("EUR"));
            const QString text = money.editingText(locale);

            EXPECT_EQ(Money::fromTyped(text, money.currencyCode, locale), money)
                << locale.bcp47Name().toStdString() << ' ' << text.toStdString();
        }
    }
}

TEST(Money, smallest_amount_has_an_exact_value_and_a_text)
{
    // INT64_MIN has no positive counterpart in 64 bits, so a conversion that first negates the
    // amount and then adds a sign would overflow here.
    const Money money(INT64_MIN, QStringLiteral("USD"));

    EXPECT_EQ(money.decimalValue().toString(), "-92233720368547758.08");
    EXPECT_EQ(money.formatted(kEnUS), QStringLiteral("-$92,233,720,368,547,758.08"));
    EXPECT_EQ(Money::fromTyped(money.editingText(kEnUS), QStringLiteral("USD"), kEnUS), money);
}

TEST(Money, codes_are_upper_cased_except_when_decoded)
{
    EXPECT_EQ(Money::zero(QStringLiteral("usd")), Money(0, QStringLiteral("USD")));
    EXPECT_EQ(Money::fromTyped(u"1", QStringLiteral("eur"), kEnUS)->currencyCode, u"EUR");

    const std::optional<Money> decoded
        = Money::fromJSON(JSON::parsing(R"({"minorUnits": 5, "currencyCode": "eur"})"));

    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->currencyCode, u"eur");
    // The constructor turns eur into EUR while decoding keeps the code as stored, and equality
    // compares the codes exactly, so the two differ.
    EXPECT_NE(*decoded, Money(5, QStringLiteral("eur")));
}

TEST(Money, coding_round_trips_and_needs_both_keys)
{
    const Money money(INT64_MAX, QStringLiteral("CHF"));

    // INT64_MAX comes back just if it stays an integer all the way; passing through double would
    // round it to 2^63.
    EXPECT_EQ(Money::fromJSON(JSON::parsing(money.toJSON().encoded())), money);
    EXPECT_EQ(Money::fromJSON(JSON::parsing(R"({"minorUnits": 5})")), std::nullopt);
    EXPECT_EQ(Money::fromJSON(JSON::parsing(R"({"currencyCode": "EUR"})")), std::nullopt);
    // A quoted number is refused here, although intValue on a JSON text would accept it.
    EXPECT_EQ(Money::fromJSON(JSON::parsing(R"({"minorUnits": "5", "currencyCode": "EUR"})")),
        std::nullopt);
}

TEST(Money, fraction_digits_come_from_the_currency)
{
    EXPECT_EQ(Money::fractionDigits(QStringLiteral("usd")), 2);
    EXPECT_EQ(Money::fractionDigits(QStringLiteral("JPY")), 0);
    EXPECT_EQ(Money::fractionDigits(QStringLiteral("BHD")), 3);
    // An empty or unknown code falls back to two decimals instead of failing.
    EXPECT_EQ(Money::fractionDigits(QStringLiteral("")), 2);
    EXPECT_EQ(Money::fractionDigits(QStringLiteral("not a code")), 2);
}

TEST(Money, arithmetic_keeps_to_one_currency_within_64_bits)
{
    const Money a(250, QStringLiteral("EUR"));
    const Money b(100, QStringLiteral("EUR"));

    EXPECT_EQ(a + b, Money(350, QStringLiteral("EUR")));
    EXPECT_EQ(a - b, Money(150, QStringLiteral("EUR")));
    EXPECT_EQ(-a, Money(-250, QStringLiteral("EUR")));
    EXPECT_THROW((void)(a + Money(1, QStringLiteral("USD"))), MoneyError);
    Money lowerCase; // as decoded: the code kept as stored
    lowerCase.currencyCode = QStringLiteral("eur");
    // Codes are compared as stored, so eur and EUR count as two currencies. Assigning the field
    // directly goes around the upper-casing in the constructor.
    EXPECT_THROW((void)(a - lowerCase), MoneyError);
    // A result outside int64_t throws instead of wrapping, at the upper end here, at the lower end
    // next, and for the negation of INT64_MIN, which would be one more than INT64_MAX.
    EXPECT_THROW((void)(Money(INT64_MAX, QStringLiteral("EUR")) + Money(1, QStringLiteral("EUR"))),
        MoneyError);
    EXPECT_THROW((void)(Money(INT64_MIN, QStringLiteral("EUR")) - b), MoneyError);
    EXPECT_THROW((void)(-Money(INT64_MIN, QStringLiteral("EUR"))), MoneyError);
}

TEST(Money, equal_amounts_hash_alike)
{
    // The constructor upper-cases eur, so the first two are the same value. The third has the same
    // count in another currency and stays apart, which leaves two.
    const QSet<Money> amounts {Money(5, QStringLiteral("EUR")), Money(5, QStringLiteral("eur")),
        Money(5, QStringLiteral("USD"))};

    EXPECT_EQ(amounts.size(), 2);
}

} // namespace
