/*
 * Exercises a combo box of payment terms with a stepper row for custom counts. The stored value is
 * a number of days, where 0 means due on receipt and -1 means the default. The constructor and
 * setDays turn that value into an entry, while choosing an entry or stepping writes it back, and a
 * choice that changes it emits daysChanged. The stepper row shows only while the entry is Custom.
 */
#include "ui/views/widgets/PaymentTermsPicker.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Lists the entries in order, writing a dash for an item without data, which is how a separator
// looks. Custom therefore has to carry data of its own to appear by name.
QStringList entries(const QComboBox &picker)
{
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i)
        texts << (picker.itemData(i).isValid() ? picker.itemText(i) : QStringLiteral("—"));
    return texts;
}

// Acts as a user picking an entry. Changing the index in code doesn't emit activated, so the
// signal is sent by hand, after the index is already the new one. A failed assertion here leaves
// only this helper, and the calling test runs on.
void choose(PaymentTermsPicker &picker, const QString &entry)
{
    const int index = picker.picker()->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    picker.picker()->setCurrentIndex(index);
    emit picker.picker()->activated(index);
}

struct OpenRow
{
    const char *name;
    int16_t days;
    std::optional<int16_t> defaultDays;
    const char *selected; // "" when no entry matches
    const char *stepper; // nullptr: no stepper row
};

// The count alone decides the entry: 21, 1 and 400 match no preset and open Custom, while 30 opens
// its preset. With a default of 14, the value -1 selects "Default (14 days)"; without a default no
// entry fits and the text stays empty.
const OpenRow kOpenRows[] = {
    {"stored_odd_count_opens_custom", 21, std::nullopt, "Custom", "21 days"},
    {"one_day_is_custom_in_the_singular", 1, std::nullopt, "Custom", "1 day"},
    {"count_above_a_year_shows_as_stored", 400, std::nullopt, "Custom", "400 days"},
    {"preset_opens_its_entry", 30, std::nullopt, "30 days", nullptr},
    {"zero_is_due_on_receipt", 0, 14, "Due on receipt", nullptr},
    {"default_opens_the_default_entry", -1, 14, "Default (14 days)", nullptr},
    {"default_without_a_default_matches_nothing", -1, std::nullopt, "", nullptr},
};

class PaymentTermsOpen : public ::testing::TestWithParam<OpenRow>
{
};

TEST_P(PaymentTermsOpen, selects_the_entry_of_the_stored_days)
{
    const OpenRow &row = GetParam();
    PaymentTermsPicker picker(QStringLiteral("Payment terms"), row.days, row.defaultDays);

    // A child widget reports itself visible only once its window is shown, so the stepper checks
    // below depend on this.
    picker.show();

    EXPECT_EQ(picker.picker()->currentText(), QString::fromUtf8(row.selected));
    EXPECT_EQ(picker.stepperRow()->isVisible(), row.stepper != nullptr);
    if (row.stepper) {
        EXPECT_EQ(picker.stepper()->text(), QString::fromUtf8(row.stepper));
    }
    // Opening must leave the stored count as it was, even 400 or an unmatched -1.
    EXPECT_EQ(picker.days(), row.days);
}

INSTANTIATE_TEST_SUITE_P(Table, PaymentTermsOpen, ::testing::ValuesIn(kOpenRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaymentTermsPicker, lists_the_default_only_where_one_exists)
{
    PaymentTermsPicker withDefault(QStringLiteral("Terms"), -1, 14);
    PaymentTermsPicker without(QStringLiteral("Terms"), 30, std::nullopt);

    const QStringList presets {QStringLiteral("Due on receipt"), QStringLiteral("7 days"),
        QStringLiteral("14 days"), QStringLiteral("30 days"), QStringLiteral("45 days"),
        QStringLiteral("60 days"), QStringLiteral("90 days"), QStringLiteral("—"),
        QStringLiteral("Custom")};
    EXPECT_EQ(entries(*without.picker()), presets);
    // A default adds its own entry and a separator ahead of the same presets.
    EXPECT_EQ(entries(*withDefault.picker()),
        QStringList({QStringLiteral("Default (14 days)"), QStringLiteral("—")}) + presets);
    EXPECT_EQ(withDefault.picker()->accessibleName(), QStringLiteral("Terms"));
}

struct ChooseRow
{
    const char *name;
    int16_t days;
    const char *entry;
    int daysAfter;
    bool custom;
};

// Custom starts from the current count when that is at least one day, so 14 stays 14. From 0 or -1
// it starts at 1, the lowest count the stepper allows.
const ChooseRow kChooseRows[] = {
    {"custom_from_due_on_receipt_is_one_day", 0, "Custom", 1, true},
    {"custom_from_a_preset_keeps_it", 14, "Custom", 14, true},
    {"custom_from_the_default_is_one_day", -1, "Custom", 1, true},
    {"a_preset_leaves_custom", 21, "45 days", 45, false},
    {"the_default_writes_minus_one", 21, "Default (10 days)", -1, false},
};

class PaymentTermsChoose : public ::testing::TestWithParam<ChooseRow>
{
};

TEST_P(PaymentTermsChoose, writes_the_chosen_days)
{
    const ChooseRow &row = GetParam();
    PaymentTermsPicker picker(QStringLiteral("Terms"), row.days, int16_t(10));
    picker.show();
    // Attached after show, so it counts only what the choice below emits.
    QSignalSpy changed(&picker, &PaymentTermsPicker::daysChanged);

    choose(picker, QString::fromUtf8(row.entry));

    EXPECT_EQ(picker.days(), row.daysAfter);
    EXPECT_EQ(picker.isCustom(), row.custom);
    EXPECT_EQ(picker.stepperRow()->isVisible(), row.custom);
    // The signal reports a change of days, not of entry: going from 14 days to Custom keeps 14 and
    // emits nothing, while going from 21 to "45 days" emits once.
    EXPECT_EQ(changed.count(), row.days == row.daysAfter ? 0 : 1);
    EXPECT_EQ(picker.picker()->currentText(),
        row.custom ? QStringLiteral("Custom") : QString::fromUtf8(row.entry));
}

INSTANTIATE_TEST_SUITE_P(Table, PaymentTermsChoose, ::testing::ValuesIn(kChooseRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaymentTermsPicker, stepper_stays_within_a_year_and_keeps_custom)
{
    PaymentTermsPicker picker(QStringLiteral("Terms"), 21, std::nullopt);
    picker.show();

    // The stepper clamps to 1 through 365, so 0 becomes 1 and 400 becomes 365.
    picker.stepper()->setValue(0);
    EXPECT_EQ(picker.days(), 1);
    picker.stepper()->setValue(400);
    EXPECT_EQ(picker.days(), 365);
    picker.stepper()->setValue(30);

    EXPECT_EQ(picker.days(), 30);
    EXPECT_TRUE(picker.isCustom()) << "a preset reached by stepping stays custom until shown again";
    EXPECT_EQ(picker.stepper()->text(), QStringLiteral("30 days"));
}

TEST(PaymentTermsPicker, a_count_above_a_year_is_kept_until_the_user_steps_it)
{
    // A stored count above a year raises the stepper's upper limit to that count, here 400. The
    // spy is attached before show so that a change made by showing would be counted too.
    PaymentTermsPicker picker(QStringLiteral("Terms"), 400, std::nullopt);
    QSignalSpy changed(&picker, &PaymentTermsPicker::daysChanged);
    picker.show();

    picker.stepper()->stepUp();
    EXPECT_EQ(picker.days(), 400) << "no step beyond the stored count";
    EXPECT_EQ(changed.count(), 0) << "showing never changes the stored value";
    picker.stepper()->stepDown();
    EXPECT_EQ(picker.days(), 399);
    EXPECT_EQ(picker.stepper()->text(), QStringLiteral("399 days"));

    picker.setDays(21);
    EXPECT_EQ(picker.days(), 21) << "the narrower range must not clamp the new value";
    EXPECT_EQ(picker.stepper()->text(), QStringLiteral("21 days"));
    // After a value within a year arrives, the upper limit is 365 again, so 500 is cut to that and
    // no longer to 400.
    picker.stepper()->setValue(500);
    EXPECT_EQ(picker.days(), 365);
}

TEST(PaymentTermsPicker, a_value_from_outside_picks_its_own_entry)
{
    PaymentTermsPicker picker(QStringLiteral("Terms"), 30, std::nullopt);
    picker.show();

    picker.setDays(21);
    EXPECT_EQ(picker.picker()->currentText(), QStringLiteral("Custom"));
    picker.setDays(7);
    EXPECT_EQ(picker.picker()->currentText(), QStringLiteral("7 days"));
    EXPECT_FALSE(picker.stepperRow()->isVisible());
}

} // namespace
