/*
 * Checks the list that CountryPicker builds and the country code it reports. "None" comes first,
 * then a divider, then the countries in the collator's order; picking an entry updates code() and
 * emits codeChanged.
 */
#include "ui/views/widgets/CountryPicker.h"

#include "ui/views/widgets/Choices.h"

#include "core/values/LocalizedSort.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(CountryPicker, lists_none_then_localized_names_in_sorted_order)
{
    CountryPicker picker {QString()};

    ASSERT_GT(picker.count(), 200);
    EXPECT_EQ(picker.currentText(), QStringLiteral("None"));
    EXPECT_FALSE(picker.itemData(1).isValid()) << "a divider follows None";
    const QCollator collator = LocalizedSort::standardCollator(QLocale());
    // Row 0 is "None", row 1 the divider and row 2 the first country, so the first pair to compare
    // is rows 2 and 3.
    for (int i = 3; i < picker.count(); ++i)
        ASSERT_LE(collator.compare(picker.itemText(i - 1), picker.itemText(i)), 0) << i;
    EXPECT_EQ(picker.count() - 2, Choices::countries().size());
    EXPECT_EQ(picker.itemText(picker.findData(QStringLiteral("DE"))), QStringLiteral("Germany"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Country"));
}

TEST(CountryPicker, follows_and_reports_the_code)
{
    CountryPicker picker(QStringLiteral("DE"));
    QSignalSpy changed(&picker, &CountryPicker::codeChanged);
    EXPECT_EQ(picker.currentText(), QStringLiteral("Germany"));

    const int france = picker.findData(QStringLiteral("FR"));
    picker.setCurrentIndex(france);
    // setCurrentIndex() does not emit activated, which Qt keeps for the user's choice, so the test
    // emits it itself.
    emit picker.activated(france);
    EXPECT_EQ(picker.code(), QStringLiteral("FR"));

    // Only the signal says "None" here, since the test leaves the current index on France; code()
    // must follow the signal's index.
    emit picker.activated(0);
    EXPECT_EQ(picker.code(), QString());

    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("FR"));
}

} // namespace
