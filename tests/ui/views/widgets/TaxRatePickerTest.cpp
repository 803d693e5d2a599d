/*
 * Checks which rates the tax picker lists and in what order, and that its bound value changes when
 * the user chooses, not when the list of rates does.
 */
#include "ui/views/widgets/TaxRatePicker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

QStringList texts(const QComboBox &picker)
{
    QStringList result;
    for (int i = 0; i < picker.count(); ++i)
        result.append(picker.itemText(i));
    return result;
}

struct ChoiceRow
{
    const char *name;
    QList<int32_t> rates;
    // Basis points, as in the rates: 750 reads as 7.5%.
    int32_t bound;
    QStringList texts;
};

const ChoiceRow kChoiceRows[] = {
    {"repeats_once_ascending", {1900, 700, 1900}, 1900, {"7%", "19%"}},
    {"bound_rate_among_them_adds_nothing", {1900, 700, 1900}, 700, {"7%", "19%"}},
    {"a_rate_the_business_lost_comes_last", {1900, 700, 1900}, 1600, {"7%", "19%", "16%"}},
    {"no_rates_offer_only_the_bound_one", {}, 750, {"7.5%"}},
};

class TaxRatePickerChoices : public ::testing::TestWithParam<ChoiceRow>
{
};

TEST_P(TaxRatePickerChoices, offer_the_rates_and_always_the_bound_one)
{
    const ChoiceRow &row = GetParam();

    const TaxRatePicker picker(row.bound, row.rates);

    EXPECT_EQ(texts(picker), row.texts);
    // Both sides would be -1 for a rate not listed; the texts above show it is there.
    EXPECT_EQ(picker.currentIndex(), picker.findData(row.bound));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Tax"));
}

// GoogleTest takes only letters, digits and underscores in these names, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Table, TaxRatePickerChoices, ::testing::ValuesIn(kChoiceRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaxRatePicker, writes_only_what_the_user_chooses)
{
    TaxRatePicker picker(1600, {700, 1900});
    QSignalSpy changed(&picker, &TaxRatePicker::basisPointsChanged);

    picker.setRates({1900, 700});
    EXPECT_EQ(changed.count(), 0) << "showing choices writes nothing";

    // A combo box sends activated for a user's choice, not for an index set in code, so the test
    // emits it.
    emit picker.activated(picker.findData(700));

    EXPECT_EQ(picker.basisPoints(), 700);
    // Fatal, since first() needs a non-empty list.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toInt(), 700);
    EXPECT_EQ(texts(picker), (QStringList {"7%", "19%"})) << "the lost rate is no longer bound";
}

} // namespace
