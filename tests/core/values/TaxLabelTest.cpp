/*
 * Pins the integer and the title that belong to each TaxLabel, and the way back from integer to
 * label.
 */
#include "core/values/TaxLabel.h"

#include <gtest/gtest.h>

namespace {

TEST(TaxLabel, raw_values_and_titles)
{
    const struct
    {
        int raw;
        TaxLabel label;
        const char *title;
    } rows[] = {
        {0, TaxLabel::vat, "VAT"},
        {1, TaxLabel::gst, "GST"},
        {2, TaxLabel::salesTax, "Sales Tax"},
        {3, TaxLabel::tax, "Tax"},
        {4, TaxLabel::custom, "Custom"},
    };

    // Has to end the test on a mismatch, because the loop indexes allTaxLabels by row number.
    ASSERT_EQ(allTaxLabels.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allTaxLabels[i], rows[i].label);
        EXPECT_EQ(rawValue(rows[i].label), rows[i].raw);
        EXPECT_EQ(taxLabelFromRawValue(rows[i].raw), rows[i].label);
        EXPECT_EQ(title(rows[i].label), QLatin1StringView(rows[i].title));
    }
}

TEST(TaxLabel, refuses_raw_values_outside_the_cases)
{
    // -1 and 5 lie directly beside the valid range 0 to 4.
    for (int raw : {-1, 5, 32767, -32768})
        EXPECT_EQ(taxLabelFromRawValue(raw), std::nullopt) << raw;
}

} // namespace
