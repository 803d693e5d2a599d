/*
 * Checks which codes Countries takes for countries, what they are called in a locale and how the
 * full list is ordered. Lookup by code ignores case but refuses groupings such as EU, even where
 * the locale data has a name for them. The list tests build on this: each listed code must pass
 * isKnown, and the order is judged with the collator from LocalizedSort rather than by code.
 */
#include "core/values/Countries.h"

#include "core/values/LocalizedSort.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// These two must stay above kNames, whose rows copy them during static initialization; within one
// file that runs in order of definition.
const QLocale kCountriesGerman(QStringLiteral("de_DE"));
const QLocale kCountriesFrench(QStringLiteral("fr_FR"));

TEST(Countries, knows_two_letter_regions_in_any_case)
{
    for (const char16_t *code : {u"DE", u"de", u"dE", u"FR", u"us", u"XK", u"CH"})
        EXPECT_TRUE(Countries::isKnown(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

TEST(Countries, refuses_groupings_area_codes_and_other_texts)
{
    // EU and ZZ have the shape of a country code, so checking for two letters is not enough. The
    // entry with a leading space shows that input is not trimmed.
    for (const char16_t *code : {u"EU", u"EZ", u"UN", u"QO", u"ZZ", u"eu", u"zz", u"150", u"41",
             u"D", u"DEU", u"", u"D1", u"XX", u" DE"})
        EXPECT_FALSE(Countries::isKnown(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

// One lookup. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct NameRow
{
    const char *name;
    QLocale locale;
    const char16_t *code;
    const char16_t *expected;
};

const NameRow kNames[] = {
    {"de_DE", kCountriesGerman, u"DE", u"Deutschland"},
    {"de_FR", kCountriesGerman, u"fr", u"Frankreich"},
    {"de_US", kCountriesGerman, u"US", u"Vereinigte Staaten"},
    {"de_AT", kCountriesGerman, u"AT", u"Österreich"},
    {"fr_DE", kCountriesFrench, u"de", u"Allemagne"},
    {"fr_GB", kCountriesFrench, u"GB", u"Royaume-Uni"},
    {"fr_CH", kCountriesFrench, u"CH", u"Suisse"},
    {"en_US", QLocale(QStringLiteral("en_US")), u"US", u"United States"},
};

class CountryName : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(CountryName, is_the_locales_name)
{
    const NameRow &row = GetParam();

    // The result is an optional, so a missing name fails here as a plain mismatch.
    EXPECT_EQ(Countries::name(QString::fromUtf16(row.code), row.locale),
        QString::fromUtf16(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, CountryName, ::testing::ValuesIn(kNames),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Countries, has_no_name_for_excluded_or_unknown_codes)
{
    // The locale has names for the groupings, but they are not countries.
    for (const char16_t *code : {u"EU", u"UN", u"QO", u"ZZ", u"XX", u"", u"DEU"})
        EXPECT_EQ(Countries::name(QString::fromUtf16(code), kCountriesGerman), std::nullopt);
}

TEST(Countries, lists_each_known_country_once_sorted_by_name)
{
    const QList<Country> countries = Countries::all(kCountriesGerman, kCountriesGerman);

    // Stops the test on a short list, since the loops below would pass on an empty one.
    ASSERT_GT(countries.size(), 200);
    QSet<QString> seen;
    for (const Country &country : countries) {
        EXPECT_TRUE(Countries::isKnown(country.code)) << country.code.toStdString();
        EXPECT_FALSE(country.name.isEmpty()) << country.code.toStdString();
        EXPECT_FALSE(seen.contains(country.code)) << country.code.toStdString();
        seen.insert(country.code);
    }
    for (const char16_t *excluded : {u"EU", u"EZ", u"UN", u"QO", u"ZZ"})
        EXPECT_FALSE(seen.contains(QString::fromUtf16(excluded)));

    const QCollator collator = LocalizedSort::standardCollator(kCountriesGerman);
    // Comparing neighbours is enough to prove the whole order; equal names are allowed.
    for (qsizetype i = 1; i < countries.size(); ++i)
        EXPECT_LE(collator.compare(countries[i - 1].name, countries[i].name), 0) << i;
}

TEST(Countries, sorts_by_name_with_the_sort_locale_not_by_code)
{
    const QList<Country> countries = Countries::all(kCountriesGerman, kCountriesGerman);
    // Gives the position of a code in the list, or the list's size when the code is absent,
    // because find_if then returns end().
    const auto indexOf = [&countries](QStringView code) {
        return std::find_if(countries.begin(), countries.end(), [code](const Country &c) {
            return c.code == code;
        }) - countries.begin();
    };

    // Schweiz after Deutschland although CH comes before DE; Österreich among the O's,
    // not after Z as a plain code-unit comparison would put it.
    EXPECT_LT(indexOf(u"DE"), indexOf(u"CH"));
    // In German these are Oman, Österreich and Pakistan, so the umlaut has to sort as an O between
    // them.
    EXPECT_LT(indexOf(u"OM"), indexOf(u"AT"));
    EXPECT_LT(indexOf(u"AT"), indexOf(u"PK"));
}

} // namespace
