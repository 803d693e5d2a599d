/*
 * Checks which currency codes are known, how the list is ordered and which names a locale gives.
 * Currencies::all puts a fixed block of popular codes first and sorts only the remainder by name,
 * so the order test treats the two parts separately. The first locale passed to it chooses the
 * names, the second the sorting.
 */
#include "core/values/Currencies.h"

#include "core/values/LocalizedSort.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QStringLiteral("en_US"));
const QLocale kCurrenciesGerman(QStringLiteral("de_DE"));
const QLocale kCurrenciesFrench(QStringLiteral("fr_FR"));

TEST(Currencies, knows_iso_codes_in_any_case)
{
    for (const char16_t *code : {u"EUR", u"eur", u"Usd", u"JPY", u"CHF", u"INR"})
        EXPECT_TRUE(Currencies::isKnown(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
    // DEM, the former German mark, is refused although it once was an ISO code; " EUR" shows that
    // spaces are not trimmed.
    for (const char16_t *code : {u"ABC", u"XYZ", u"EU", u"EURO", u"", u" EUR", u"DEM"})
        EXPECT_FALSE(Currencies::isKnown(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

TEST(Currencies, lists_popular_codes_first_then_the_rest_by_name)
{
    const QList<Currency> currencies = Currencies::all(kCurrenciesGerman, kCurrenciesGerman);
    const QStringList popular = Currencies::popularCodes();

    ASSERT_EQ(popular,
        (QStringList {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
            QStringLiteral("INR"), QStringLiteral("CAD"), QStringLiteral("AUD"),
            QStringLiteral("CHF"), QStringLiteral("JPY")}));
    // Also keeps the index in the next loop within the list.
    ASSERT_GT(currencies.size(), 100);
    for (qsizetype i = 0; i < popular.size(); ++i)
        EXPECT_EQ(currencies[i].code, popular[i]);

    // One set covers both parts of the list, so a popular code that came again among the rest
    // would fail.
    QSet<QString> seen;
    for (const Currency &currency : currencies) {
        EXPECT_TRUE(Currencies::isKnown(currency.code)) << currency.code.toStdString();
        EXPECT_FALSE(currency.name.isEmpty()) << currency.code.toStdString();
        EXPECT_FALSE(seen.contains(currency.code)) << currency.code.toStdString();
        seen.insert(currency.code);
    }

    const QCollator collator = LocalizedSort::standardCollator(kCurrenciesGerman);
    // Starts at the second entry after the popular block: with 8 popular codes the first pair
    // compared is 8 and 9. The step from the last popular code to the first of the rest need not
    // be in name order.
    for (qsizetype i = popular.size() + 1; i < currencies.size(); ++i)
        EXPECT_LE(collator.compare(currencies[i - 1].name, currencies[i].name), 0) << i;
}

TEST(Currencies, names_currencies_in_the_given_locale)
{
    // Finds a name by code; an absent code gives empty text, which fails the comparison.
    const auto nameOf = [](const QLocale &locale, QStringView code) {
        const QList<Currency> currencies = Currencies::all(locale, kEnglish);
        for (const Currency &currency : currencies) {
            if (currency.code == code)
                return currency.name;
        }
        return QString();
    };

    EXPECT_EQ(nameOf(kEnglish, u"EUR"), u"Euro");
    EXPECT_EQ(nameOf(kEnglish, u"USD"), u"US Dollar");
    EXPECT_EQ(nameOf(kCurrenciesGerman, u"USD"), u"US-Dollar");
    EXPECT_EQ(nameOf(kCurrenciesGerman, u"CHF"), u"Schweizer Franken");
    // French writes currency names in lower case, so the name must come through without a capital
    // added.
    EXPECT_EQ(nameOf(kCurrenciesFrench, u"EUR"), u"euro");
    EXPECT_EQ(nameOf(kCurrenciesFrench, u"GBP"), QString::fromUtf16(u"livre sterling"));
}

} // namespace
