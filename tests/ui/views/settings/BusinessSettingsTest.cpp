/*
 * Drives the business settings pane through its widgets and checks both the Business record it
 * writes and the labels, prompts and rows it shows in return. The fixture supplies a new store and
 * its business; the pane is built inside the test body, so values set beforehand exercise the
 * first display and values set afterwards exercise the refresh. A change made directly on the
 * record reaches the widgets only after settle(), whereas input made in the pane is read back from
 * the record at once. The table-driven suite at the end repeats one accessibility and undo check
 * for several fields.
 */
#include "ui/views/settings/BusinessSettings.h"

#include "core/store/UndoManager.h"
#include "tests/support/AccessibleText.h"
#include "tests/ui/models/settings/LogoTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/settings/PaymentSettings.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/CountryPicker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using SettingsTesting::settle;

class BusinessSettingsTest : public ::testing::Test
{
protected:
    SettingsStore store;
    // Initialised from store, so it has to stay declared after it.
    Business *business = store.business();
};

TEST_F(BusinessSettingsTest, fields_write_exactly_what_is_typed)
{
    BusinessSettings pane(business, nullptr);

    QTest::keyClicks(pane.nameField(), u" Ada & Co "_qs);
    QTest::keyClicks(pane.emailField()->lineEdit(), u"  ada@example.com "_qs);

    EXPECT_EQ(business->name(), u" Ada & Co ");
    // The check sees the address trimmed; the record keeps the spaces.
    EXPECT_EQ(business->email(), u"  ada@example.com ");
    EXPECT_FALSE(pane.emailField()->showsWarning());
    EXPECT_EQ(pane.nameField()->placeholderText(), u"Your name or company");
    EXPECT_EQ(pane.emailField()->lineEdit()->placeholderText(), u"name@example.com");
}

TEST_F(BusinessSettingsTest, email_warning_judges_the_trimmed_text)
{
    // Text without a dot after the @ warns, but empty text counts as no address rather than a bad
    // one.
    BusinessSettings pane(business, nullptr);
    pane.show();

    QTest::keyClicks(pane.emailField()->lineEdit(), u"ada@example"_qs);
    EXPECT_TRUE(pane.emailField()->showsWarning());

    // clear() is a programmatic change, for which QLineEdit emits textChanged but not textEdited,
    // so the warning can't depend on typing alone.
    pane.emailField()->lineEdit()->clear();
    EXPECT_FALSE(pane.emailField()->showsWarning());
}

// The row shows when the country calls for it or when a state is already stored. US meets the
// first condition; DE with "Bayern" meets only the second, so stored text can't vanish from view.
TEST_F(BusinessSettingsTest, state_row_follows_country_and_stored_state)
{
    BusinessSettings pane(business, nullptr);
    EXPECT_FALSE(pane.showsStateRow()) << "no country, no state";

    pane.countryPicker()->setCode(u"US"_qs);
    EXPECT_EQ(business->countryCode(), u"US");
    EXPECT_TRUE(pane.showsStateRow());
    EXPECT_EQ(pane.stateField()->placeholderText(), u"State, province or region");

    pane.countryPicker()->setCode(u"DE"_qs);
    EXPECT_FALSE(pane.showsStateRow());

    business->setState(u"Bayern"_qs);
    settle();
    EXPECT_TRUE(pane.showsStateRow()) << "a stored state stays visible";
    EXPECT_EQ(pane.stateField()->text(), u"Bayern");

    // Selecting everything turns one Backspace into a single edit that empties the field. There is
    // no settle() after it: an edit made in the pane hides the row straight away.
    pane.stateField()->selectAll();
    QTest::keyClick(pane.stateField(), Qt::Key_Backspace);
    EXPECT_EQ(business->state(), u"");
    EXPECT_FALSE(pane.showsStateRow());
}

TEST_F(BusinessSettingsTest, tax_id_label_follows_the_tax_name)
{
    business->setTaxLabel(TaxLabel::gst);
    BusinessSettings pane(business, nullptr);
    EXPECT_EQ(pane.vatIDLabel()->text(), u"GST ID");
    EXPECT_EQ(pane.vatIDField()->placeholderText(), u"e.g. DE123456789");

    business->setTaxLabel(TaxLabel::custom);
    // Two spaces count as a blank custom name, so the label falls back to "Tax ID" instead of
    // putting nothing in front of "ID".
    business->setCustomTaxLabel(u"  "_qs);
    settle();

    EXPECT_EQ(pane.vatIDLabel()->text(), u"Tax ID");
}

TEST_F(BusinessSettingsTest, a_focused_field_keeps_its_cursor_when_the_record_changes)
{
    BusinessSettings pane(business, nullptr);
    QTest::keyClicks(pane.nameField(), u"Acme"_qs);
    // Position 2 lies between "c" and "m". setText() moves the cursor to the end, so a refresh
    // that rewrote the unchanged name would leave it at 4.
    pane.nameField()->setCursorPosition(2);

    business->setCity(u"Berlin"_qs);
    settle();

    EXPECT_EQ(pane.nameField()->cursorPosition(), 2);
}

TEST_F(BusinessSettingsTest, name_typed_here_is_the_payment_pane_prompt)
{
    // The two panes share nothing but the business, so the new prompt has to travel through the
    // record.
    BusinessSettings businessPane(business, nullptr);
    PaymentSettings paymentPane(business);
    EXPECT_EQ(paymentPane.accountHolderField()->placeholderText(), u"Name on the account");

    QTest::keyClicks(businessPane.nameField(), u"Ada Lovelace"_qs);
    settle();

    EXPECT_EQ(paymentPane.accountHolderField()->placeholderText(), u"Ada Lovelace");
}

TEST_F(BusinessSettingsTest, grab)
{
    business->setName(u"Lovelace Analytics"_qs);
    business->setCountryCode(u"US"_qs);
    business->setLogoData(LogoTesting::png(300, 100));
    BusinessSettings pane(business, nullptr);
    pane.resize(840, 600);
    pane.show();
    // The address has no dot after the @, which brings the email warning into the picture.
    QTest::keyClicks(pane.emailField()->lineEdit(), u"ada@lovelace"_qs);

    SettingsTesting::grab(pane, u"business-settings"_qs);
}

// A field of the pane, found by its label, and the value it writes.
struct BusinessDictationRow
{
    // Becomes the end of the generated test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char *name;
    // Compared with the accessible name of each line edit, so it must match the pane's wording
    // exactly.
    const char *label;
    std::function<QString(const Business &)> stored;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would print the row as raw bytes.
void PrintTo(const BusinessDictationRow &row, std::ostream *out)
{
    *out << row.name;
}

const BusinessDictationRow kBusinessDictations[] = {
    {"name", "Name", [](const Business &b) { return b.name(); }},
    {"city", "City", [](const Business &b) { return b.city(); }},
    {"email", "Email", [](const Business &b) { return b.email(); }},
};

class BusinessSettingsDictation : public BusinessSettingsTest,
                                  public ::testing::WithParamInterface<BusinessDictationRow>
{
};

// Dictated text, set through the accessibility interface, is kept once the focus moves on and
// is one step for Undo.
TEST_P(BusinessSettingsDictation, text_set_through_the_accessibility_interface_is_kept_and_undoes)
{
    const BusinessDictationRow &row = GetParam();
    UndoManager undo;
    undo.setGroupsByEvent(false);
    store.context()->setUndoManager(&undo);
    BusinessSettings pane(business, nullptr);
    pane.show();
    // A widget takes keyboard focus only inside the active window, so this must come before
    // setFocus().
    QApplication::setActiveWindow(&pane);
    QLineEdit *field = nullptr;
    for (QLineEdit *each : pane.findChildren<QLineEdit *>()) {
        if (each->accessibleName() == QLatin1String(row.label))
            field = each;
    }
    ASSERT_TRUE(field);
    const QString before = row.stored(*business);

    field->setFocus();
    AccessibleText::setTextContents(*field, u"ada@lovelace.example"_qs);
    pane.stateField()->setFocus();
    settle();

    EXPECT_EQ(row.stored(*business), u"ada@lovelace.example");
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(row.stored(*business), before);
    // The store is a fixture member and outlives the local manager, so it lets go of the pointer
    // before `undo` is destroyed.
    store.context()->setUndoManager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, BusinessSettingsDictation,
    ::testing::ValuesIn(kBusinessDictations),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
