/*
 * Checks the text that PostalAddress::format() lays out from separate address fields, and which
 * countries usesState() reports as using a state. The table leaves out the country line and varies
 * the country code and the empty fields. A separate test turns that line on and varies the locale,
 * since the locale decides the language of the country's name.
 */
#include "core/print/PostalAddress.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The lines column is the complete expected text, joined by \n with none at the end.
struct LayoutRow
{
    const char *name;
    const char *street;
    const char *postalCode;
    const char *city;
    const char *state;
    const char *country;
    const char *lines;
};

class PostalAddressLayout : public ::testing::TestWithParam<LayoutRow>
{
};

TEST_P(PostalAddressLayout, lays_out_the_lines_of_the_country)
{
    const LayoutRow &row = GetParam();

    // With false, no country line is added, so the locale leaves no trace in these expectations.
    const QString text
        = PostalAddress::format(QString::fromUtf8(row.street), QString::fromUtf8(row.postalCode),
            QString::fromUtf8(row.city), QString::fromUtf8(row.state),
            QString::fromUtf8(row.country), false, QLocale(QStringLiteral("en_GB")));

    EXPECT_EQ(text, QString::fromUtf8(row.lines));
}

// Germany and France drop a state even when one is given, while an unknown code falls back to a
// general layout that puts it on its own line. Empty fields take their separators with them:
// without a state, "Cupertino, CA 95014" becomes the form "Boston 02110", with no comma. A street
// may have two lines, but a blank second one disappears.
const LayoutRow kLayouts[] = {
    {"germany_lower_case_code", "Hauptstraße 5", "10115", "Berlin", "Berlin", "de",
        "Hauptstraße 5\n10115 Berlin"},
    {"united_states", "1 Infinite Loop", "95014", "Cupertino", "CA", "US",
        "1 Infinite Loop\nCupertino, CA 95014"},
    {"united_states_without_state", "1 Main St", "02110", "Boston", "", "US",
        "1 Main St\nBoston 02110"},
    {"great_britain", "10 Downing Street", "SW1A 2AA", "London", "", "GB",
        "10 Downing Street\nLondon\nSW1A 2AA"},
    {"france", "8 rue de Rivoli", "75004", "Paris", "Île-de-France", "FR",
        "8 rue de Rivoli\n75004 Paris"},
    {"italy_with_province", "Via Roma 1", "00184", "Roma", "RM", "IT", "Via Roma 1\n00184 Roma RM"},
    {"japan_largest_unit_first", "1-1 Chiyoda", "100-0001", "Chiyoda-ku", "Tokyo", "JP",
        "100-0001\nTokyo Chiyoda-ku\n1-1 Chiyoda"},
    {"india_state_below", "MG Road 12", "560001", "Bengaluru", "Karnataka", "IN",
        "MG Road 12\nBengaluru 560001\nKarnataka"},
    {"unknown_code_generic", "Street 1", "12345", "Town", "Region", "XX",
        "Street 1\n12345 Town\nRegion"},
    {"no_code_generic", "Street 1", "12345", "Town", "", "", "Street 1\n12345 Town"},
    {"two_street_lines", "Hauptstraße 5\nHinterhaus", "10115", "Berlin", "", "DE",
        "Hauptstraße 5\nHinterhaus\n10115 Berlin"},
    {"second_street_line_blank", "Hauptstraße 5\n   ", "10115", "Berlin", "", "DE",
        "Hauptstraße 5\n10115 Berlin"},
    {"fields_trimmed", " Hauptstraße 5\n", "\t10115 ", " Berlin\t", "", "DE",
        "Hauptstraße 5\n10115 Berlin"},
    {"only_a_city", "", "", "Berlin", "", "DE", "Berlin"},
    {"all_empty", "", "", "", "", "DE", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, PostalAddressLayout, ::testing::ValuesIn(kLayouts),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PostalAddress, country_line_is_named_in_the_locale_and_only_for_known_codes)
{
    // The true asks for the country line, so its absence for XX and for an empty code below comes
    // from the code being unknown.
    const auto format = [](const QString &country, const char *locale) {
        return PostalAddress::format(QStringLiteral("Hauptstraße 5"), QStringLiteral("10115"),
            QStringLiteral("Berlin"), QString(), country, true,
            QLocale(QString::fromLatin1(locale)));
    };

    // A lower-case code is recognised, and its name follows the locale: Deutschland here, Germany
    // in the next check.
    EXPECT_EQ(format(QStringLiteral("de"), "de_DE"),
        QStringLiteral("Hauptstraße 5\n10115 Berlin\nDeutschland"));
    EXPECT_TRUE(format(QStringLiteral("DE"), "en_GB").endsWith(u"\nGermany"));
    EXPECT_EQ(format(QStringLiteral("XX"), "en_GB"), QStringLiteral("Hauptstraße 5\n10115 Berlin"));
    EXPECT_EQ(format(QString(), "en_GB"), QStringLiteral("Hauptstraße 5\n10115 Berlin"));
}

// The list has fifteen entries for fourteen countries, because US appears in both cases. Case is
// ignored but spaces aren't: " US" doesn't match, so callers have to pass a trimmed code.
TEST(PostalAddress, states_are_used_in_fourteen_countries)
{
    for (const char *code :
        {"US", "us", "CA", "AU", "IN", "BR", "MX", "IT", "ES", "JP", "CN", "MY", "AR", "IE", "NG"})
        EXPECT_TRUE(PostalAddress::usesState(QString::fromLatin1(code))) << code;
    for (const char *code : {"DE", "GB", "FR", "", " US"})
        EXPECT_FALSE(PostalAddress::usesState(QString::fromLatin1(code))) << code;
}

} // namespace
