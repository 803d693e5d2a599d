/*
 * Drives the payment settings pane through its own widgets and checks what lands in the business
 * record behind it. Each test has a fresh in-memory store whose business uses EUR, prepares the
 * record where the case needs it, and only then builds the pane, so the first display comes from
 * stored values. Input goes in as key strokes, steps or picker activations. The expectations read
 * both sides: the rows, footer and warnings on show, and the values stored.
 */
#include "ui/views/settings/PaymentSettings.h"

#include "core/documents/LateFees.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/FormattedField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kBase = u"A reminder asks to be paid within these days. Late fees go on the "
                      "reminder, never on the invoice, and you can change them before sending."_qs;

class PaymentSettingsTest : public ::testing::Test
{
protected:
    // Emits activated by hand, because Qt sends that signal only for a user's choice and
    // setCurrentIndex alone would change the selection without it.
    void chooseKind(PaymentSettings &pane, LateFeeKind kind)
    {
        QComboBox *picker = pane.lateFeeKindPicker();
        const int index = picker->findData(int(rawValue(kind)));
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    // Selecting everything first lets the keys replace the old content instead of joining it;
    // Return then finishes the edit.
    void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    SettingsStore store;
    // Has to stay below the store: members are initialized in order of declaration, and this one
    // asks the store for its business.
    Business *business = store.business();
};

TEST_F(PaymentSettingsTest, a_new_business_shows_the_defaults)
{
    PaymentSettings pane(business);

    EXPECT_EQ(pane.reminderDaysStepper()->text(), u"Days to pay after a reminder: 7");
    EXPECT_EQ(pane.lateFeeKindPicker()->currentText(), u"None");
    EXPECT_FALSE(pane.showsRow(pane.amountField()));
    EXPECT_FALSE(pane.showsRow(pane.percentageField()));
    EXPECT_FALSE(pane.showsRow(pane.startLevelPicker()));
    EXPECT_EQ(pane.remindersFooter()->text(), kBase);
    EXPECT_EQ(pane.accountHolderField()->placeholderText(), u"Name on the account");
}

TEST_F(PaymentSettingsTest, late_fee_kind_swaps_rows_and_keeps_both_values)
{
    PaymentSettings pane(business);

    chooseKind(pane, LateFeeKind::fixed);
    EXPECT_EQ(LateFees::kind(*business), LateFeeKind::fixed);
    EXPECT_TRUE(pane.showsRow(pane.amountField()));
    EXPECT_FALSE(pane.showsRow(pane.percentageField()));
    EXPECT_EQ(pane.startLevelPicker()->currentText(), u"Second Reminder");
    EXPECT_EQ(pane.remindersFooter()->text(),
        kBase + u" A fixed fee is suggested for invoices in EUR."_qs);
    // The amount is stored in minor units: 12.50 EUR is 12.50 × 100 = 1250.
    type(pane.amountField(), u"12.50"_qs);
    EXPECT_EQ(business->lateFeeMinorUnits(), 1250);

    chooseKind(pane, LateFeeKind::percentage);
    EXPECT_FALSE(pane.showsRow(pane.amountField()));
    EXPECT_TRUE(pane.showsRow(pane.percentageField()));
    EXPECT_EQ(pane.remindersFooter()->text(), kBase);
    // The percentage is stored in basis points, hundredths of a percent: 2.5 × 100 = 250.
    type(pane.percentageField(), u"2.5"_qs);
    EXPECT_EQ(business->lateFeeBasisPoints(), 250);

    // Choosing a kind only swaps the rows: the 1250 must still be stored and shown again, and the
    // 250 must survive being hidden.
    chooseKind(pane, LateFeeKind::fixed);
    EXPECT_EQ(business->lateFeeMinorUnits(), 1250);
    EXPECT_EQ(pane.amountField()->value(), 1250);
    EXPECT_EQ(business->lateFeeBasisPoints(), 250);
}

TEST_F(PaymentSettingsTest, unparsable_fee_keeps_the_stored_value)
{
    business->setLateFeeKindRaw(1);
    business->setLateFeeMinorUnits(500);
    PaymentSettings pane(business);

    // No amount can be read from this text, so finishing the edit has to leave 500 alone instead
    // of storing zero.
    type(pane.amountField(), u"lots"_qs);

    EXPECT_EQ(business->lateFeeMinorUnits(), 500);
}

TEST_F(PaymentSettingsTest, charged_from_writes_the_start_level)
{
    business->setLateFeeKindRaw(2);
    PaymentSettings pane(business);
    QComboBox *picker = pane.startLevelPicker();

    const int index = picker->findText(u"Final Notice"_qs);
    picker->setCurrentIndex(index);
    emit picker->activated(index);

    EXPECT_EQ(business->lateFeeFromLevel(), 3);
}

TEST_F(PaymentSettingsTest, stepper_stops_at_1_and_60_and_writes_each_step)
{
    PaymentSettings pane(business);
    QSpinBox *stepper = pane.reminderDaysStepper();

    // Steps past an end are clamped: 7 - 100 gives 1, and then 1 + 100 gives 60.
    stepper->stepBy(-100);
    EXPECT_EQ(business->reminderPaymentDays(), 1);
    stepper->stepBy(100);
    EXPECT_EQ(business->reminderPaymentDays(), 60);
    EXPECT_EQ(stepper->text(), u"Days to pay after a reminder: 60");
}

TEST_F(PaymentSettingsTest, a_stored_count_outside_the_range_is_not_rewritten)
{
    // The stepper ends at 60 and can't show 90, but merely opening the pane must not write the
    // clamped number back.
    business->setReminderPaymentDays(90);

    PaymentSettings pane(business);

    EXPECT_EQ(business->reminderPaymentDays(), 90);
}

TEST_F(PaymentSettingsTest, checked_fields_warn_and_store_as_typed)
{
    PaymentSettings pane(business);
    pane.show();
    // The rows share one pane and run in order, so what is stored at the end comes from the last
    // row of each field.
    const struct
    {
        const char *name;
        CheckedField *field;
        QString text;
        bool warns;
    } rows[] = {
        {"sample_iban", pane.ibanField(), u"GB33 BUKB 2020 1555 5555 55"_qs, false},
        {"iban_one_digit_off", pane.ibanField(), u"GB33 BUKB 2020 1555 5555 56"_qs, true},
        {"bic_of_9", pane.bicField(), u"BUKBGB22X"_qs, true},
        {"bic_lower_case", pane.bicField(), u"bukbgb22"_qs, false},
        {"empty_bic", pane.bicField(), u""_qs, false},
        {"upi_without_at", pane.upiField(), u"ada.bank"_qs, true},
        {"upi", pane.upiField(), u"ada@okbank"_qs, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // No Return is sent, so warning and stored value must follow the text as it changes. In
        // the empty row keyClicks sends nothing, and clear() alone has to empty the stored BIC.
        row.field->lineEdit()->clear();
        QTest::keyClicks(row.field->lineEdit(), row.text);

        EXPECT_EQ(row.field->showsWarning(), row.warns);
    }
    // This is the IBAN that warned: a warning doesn't keep the text from being stored, spaces
    // included.
    EXPECT_EQ(business->iban(), u"GB33 BUKB 2020 1555 5555 56");
    EXPECT_EQ(business->bic(), u"");
    EXPECT_EQ(business->upiID(), u"ada@okbank");
    EXPECT_EQ(pane.ibanField()->lineEdit()->placeholderText(), u"GB33 BUKB 2020 1555 5555 55");
}

TEST_F(PaymentSettingsTest, grab)
{
    business->setName(u"Lovelace Analytics"_qs);
    business->setLateFeeKindRaw(1);
    business->setLateFeeMinorUnits(1500);
    business->setBic(u"BUKBGB2"_qs);
    PaymentSettings pane(business);
    pane.resize(840, 680);
    pane.show();

    SettingsTesting::grab(pane, u"payment-settings"_qs);
}

} // namespace
