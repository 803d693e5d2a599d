/*
 * Pins the tax rates offered for a country and the tax label it starts with, both looked up by a
 * two-letter code in either letter case. The rate table serves two tests: one compares the rates
 * of a country, the other takes the order of the rows as the expected country list.
 */
#include "core/values/TaxPresets.h"

#include <gtest/gtest.h>

namespace {

using Rates = QList<TaxPresets::Rate>;

// The rate is in hundredths of a percent, so 550 means 5.5 percent.
TaxPresets::Rate rate(const char *name, int32_t basisPoints)
{
    return {QString::fromUtf8(name), basisPoints};
}

struct TaxPresetsRow
{
    const char *country;
    Rates expected; // without the "Zero" rate every list ends with
};

// Order counts both within a row and between rows, since rates and countries are compared as
// lists. A name can occur twice in one country, as Reduced does for AT with 1300 and 1000, so a
// name alone does not identify a rate.
const TaxPresetsRow kTaxPresetsRows[] = {
    {"AT", {rate("Standard", 2000), rate("Reduced", 1300), rate("Reduced", 1000)}},
    {"AU", {rate("GST", 1000)}},
    {"BE", {rate("Standard", 2100), rate("Reduced", 1200), rate("Reduced", 600)}},
    {"CA", {rate("GST", 500), rate("HST (Ontario)", 1300)}},
    {"CH", {rate("Standard", 810), rate("Accommodation", 380), rate("Reduced", 260)}},
    {"DE", {rate("Standard", 1900), rate("Reduced", 700)}},
    {"DK", {rate("Standard", 2500)}},
    {"ES", {rate("Standard", 2100), rate("Reduced", 1000), rate("Super-reduced", 400)}},
    {"FR",
        {rate("Standard", 2000), rate("Intermediate", 1000), rate("Reduced", 550),
            rate("Super-reduced", 210)}},
    {"GB", {rate("Standard", 2000), rate("Reduced", 500)}},
    {"IE", {rate("Standard", 2300), rate("Reduced", 1350)}},
    {"IN", {rate("GST", 1800), rate("GST", 500)}},
    {"IT",
        {rate("Standard", 2200), rate("Reduced", 1000), rate("Reduced", 500),
            rate("Super-reduced", 400)}},
    {"JP", {rate("Standard", 1000), rate("Reduced", 800)}},
    {"NL", {rate("Standard", 2100), rate("Reduced", 900)}},
    {"NO", {rate("Standard", 2500), rate("Reduced", 1500), rate("Reduced", 1200)}},
    {"NZ", {rate("GST", 1500)}},
    {"PL", {rate("Standard", 2300), rate("Reduced", 800), rate("Reduced", 500)}},
    {"PT", {rate("Standard", 2300), rate("Intermediate", 1300), rate("Reduced", 600)}},
    {"SE", {rate("Standard", 2500), rate("Reduced", 1200), rate("Reduced", 600)}},
    {"SG", {rate("GST", 900)}},
};

class TaxPresetRates : public ::testing::TestWithParam<TaxPresetsRow>
{
};

TEST_P(TaxPresetRates, are_the_table_then_zero_in_any_case)
{
    const TaxPresetsRow &row = GetParam();
    // Works on a copy because the row is const; the closing Zero rate is added here once instead
    // of in every row.
    Rates expected = row.expected;
    expected.append(rate("Zero", 0));
    const QString code = QString::fromLatin1(row.country);

    EXPECT_EQ(TaxPresets::rates(code), expected);
    EXPECT_EQ(TaxPresets::rates(code.toLower()), expected);
}

// The country code doubles as the test name, so a country can have only one row.
INSTANTIATE_TEST_SUITE_P(Table, TaxPresetRates, ::testing::ValuesIn(kTaxPresetsRows),
    [](const auto &info) { return std::string(info.param.country); });

TEST(TaxPresets, lists_exactly_the_table_countries_in_order)
{
    QStringList expected;
    for (const TaxPresetsRow &row : kTaxPresetsRows)
        expected.append(QString::fromLatin1(row.country));

    EXPECT_EQ(TaxPresets::countriesWithPresets(), expected);
}

TEST(TaxPresets, has_no_rates_for_other_countries)
{
    // The lookup ignores case but neither trims nor shortens: a leading space or the three letters
    // DEU miss the entry for DE. A miss gives an empty list, without even the Zero rate.
    for (const char16_t *code : {u"US", u"us", u"XX", u"", u"DEU", u" DE"})
        EXPECT_EQ(TaxPresets::rates(QString::fromUtf16(code)), Rates())
            << QString::fromUtf16(code).toStdString();
}

TEST(TaxPresets, default_label_by_country)
{
    // The label does not depend on there being rates: US has none and still gets salesTax. XX and
    // the empty code get vat, which is thus also the answer for an unknown country.
    const struct
    {
        const char16_t *country;
        TaxLabel expected;
    } rows[] = {
        {u"AU", TaxLabel::gst},
        {u"nz", TaxLabel::gst},
        {u"SG", TaxLabel::gst},
        {u"IN", TaxLabel::gst},
        {u"ca", TaxLabel::gst},
        {u"US", TaxLabel::salesTax},
        {u"us", TaxLabel::salesTax},
        {u"jp", TaxLabel::tax},
        {u"DE", TaxLabel::vat},
        {u"GB", TaxLabel::vat},
        {u"XX", TaxLabel::vat},
        {u"", TaxLabel::vat},
    };

    for (const auto &row : rows) {
        EXPECT_EQ(TaxPresets::defaultLabel(QString::fromUtf16(row.country)), row.expected)
            << QString::fromUtf16(row.country).toStdString();
    }
}

} // namespace
