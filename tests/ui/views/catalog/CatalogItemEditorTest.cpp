/*
 * Drives the edit form of a catalog item through its real widgets and checks both directions: what
 * typing and picking write into the CatalogItem, and what the record, the tax rates and the model
 * make the form show. A test sets up its records in the store first, then builds the form, acts on
 * it, and reads the record and the labels back. Amounts are in minor units, so 8000 shows as
 * €80.00, and rates in hundredths of a percent, so 1900 shows as 19%. A rate added straight in the
 * store reaches an open form once processPendingChanges() has run.
 */
#include "ui/views/catalog/CatalogItemEditor.h"

#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include "tests/core/model/FailingStore.h"
#include "tests/support/EmptyClipboard.h"
#include "tests/ui/models/catalog/CatalogTesting.h"
#include "tests/ui/views/catalog/CatalogViewTesting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Holds what a form points to: the model, the navigator and the opener. Forms are locals of a test
// body, so they are destroyed before these members and their pointers stay valid for as long as
// they live.
class CatalogItemEditorTest : public ::testing::Test
{
protected:
    // The caller owns the form. It is shown at once because isVisible() is false for every child
    // of a window that is not shown, and several tests rely on it. Passing false for withOpener
    // hands the form a null opener.
    std::unique_ptr<CatalogItemEditor> editor(CatalogItem *item, bool withOpener = true)
    {
        auto made = std::make_unique<CatalogItemEditor>(
            item, catalog.model.get(), &navigation.navigator, withOpener ? &opener : nullptr);
        made->resize(380, 640);
        made->show();
        return made;
    }

    static void choose(QComboBox *picker, const QString &text)
    {
        const int index = picker->findText(text);
        // A fatal assertion returns from this helper alone, so after a missing entry the test goes
        // on and its later checks fail too. The message names the entry that was looked for.
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is sent by hand to stand for that choice.
        emit picker->activated(index);
    }

    static void type(FormattedField *field, const QString &text)
    {
        // With everything selected, the keys replace the old text instead of adding to it. Return
        // then ends the entry the way a user would.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    CatalogStore catalog;
    ScratchNavigator navigation;
    RecordingOpener opener;
};

} // namespace

TEST_F(CatalogItemEditorTest, a_new_item_takes_the_focus_and_an_existing_one_does_not)
{
    CatalogItem *existing = catalog.item(QStringLiteral("Hosting"), 1000);
    // newItem() asks for the name focus before any form exists, so the form built for that item
    // afterwards has to pick the request up.
    CatalogItem *fresh = catalog.model->newItem();

    const auto forNew = editor(fresh);
    // focusWidget() gives the child that last received setFocus(), even when the window is not
    // active, so the check does not depend on the platform activating it.
    EXPECT_EQ(forNew->focusWidget(), forNew->nameField());
    EXPECT_EQ(forNew->nameField()->placeholderText(), u"e.g. Logo design");

    const auto forExisting = editor(existing);
    EXPECT_NE(forExisting->focusWidget(), forExisting->nameField());

    // A later request focuses the name of whatever item shows.
    catalog.model->newItem();
    EXPECT_EQ(forExisting->focusWidget(), forExisting->nameField());
}

TEST_F(CatalogItemEditorTest, typing_writes_the_record_only_what_parses)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo"));
    const auto form = editor(item);

    // The keys land behind the existing "Logo", so the leading space completes "Logo design".
    QTest::keyClicks(form->nameField(), QStringLiteral(" design"));
    // Tags typed into the description are kept as plain characters: the record holds them exactly
    // as they were typed.
    QTest::keyClicks(form->descriptionField(), QStringLiteral("Vector <b>files</b>"));
    // The comma groups thousands and the point starts the cents: 1,250.50 is 1250.50 times 100,
    // stored as 125050.
    type(form->priceField(), QStringLiteral("1,250.50"));

    EXPECT_EQ(item->name(), u"Logo design");
    EXPECT_EQ(item->details(), u"Vector <b>files</b>");
    EXPECT_EQ(item->unitPriceMinorUnits(), 125050);
    EXPECT_EQ(form->priceField()->text(), u"1,250.50");

    // Text that is no amount leaves the stored price at 125050 rather than setting it to zero.
    type(form->priceField(), QStringLiteral("lots"));
    EXPECT_EQ(item->unitPriceMinorUnits(), 125050);
}

TEST_F(CatalogItemEditorTest, an_empty_clipboard_pastes_nothing_into_the_description)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo"));
    const auto form = editor(item);
    QTest::keyClicks(form->descriptionField(), QStringLiteral("Vector files"));

    // A paste with nothing to insert must neither clear the typed text nor write an empty
    // description, so the field and the record are both compared.
    pasteFromEmptyClipboard(*form->descriptionField());

    EXPECT_EQ(form->descriptionField()->text(), u"Vector files");
    EXPECT_EQ(item->details(), u"Vector files");
}

// A description of a megabyte in one paragraph (an import's, a peer's): laid out whole, it
// held the window for seconds.
TEST_F(CatalogItemEditorTest, a_description_too_long_to_edit_shows_its_beginning_and_stays_whole)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo"));
    // The sentence has 28 characters with its closing space, so 38,000 copies make 1,064,000
    // characters in a single paragraph.
    const QString details = QStringLiteral("Vector files in every size. ").repeated(38'000);
    item->setDetails(details);
    catalog.store.context()->save();

    const auto form = editor(item);
    // Editing another field is the risky moment: a form that wrote all its fields back would
    // replace the long description with the part it shows.
    QTest::keyClicks(form->nameField(), QStringLiteral(" design"));

    // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both texts
    // of a million characters.
    EXPECT_TRUE(item->details() == details) << "whole";
    EXPECT_EQ(item->name(), u"Logo design");
    EXPECT_TRUE(form->descriptionField()->isReadOnly());
    // characterCount() also counts the paragraph separator that ends a document, so the bound
    // leaves 100 characters of room above the shown length.
    EXPECT_LT(form->descriptionField()->document()->characterCount(),
        GrowingTextEdit::shownLength + 100)
        << "only the beginning laid out";
}

TEST_F(CatalogItemEditorTest, opening_an_item_changes_nothing_in_it)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo"), 8000, QStringLiteral("hour"));
    // Saving clears the changes made by the setup, so whatever hasChanges() reports below comes
    // from opening the form or from moving the focus.
    catalog.store.context()->save();

    const auto form = editor(item);
    // Moving on takes the focus out of the previous field, which ends its editing. That must not
    // write the shown text back when nobody typed.
    form->nameField()->setFocus();
    form->priceField()->setFocus();
    form->descriptionField()->setFocus();

    EXPECT_FALSE(item->hasChanges());
}

TEST_F(CatalogItemEditorTest, a_unit_makes_the_price_per_unit_and_names_it_in_the_summary)
{
    // The third argument makes this the default rate, which an item without a rate of its own
    // uses.
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    CatalogItem *item = catalog.item(QStringLiteral("Design"), 8000);
    const auto form = editor(item);
    EXPECT_EQ(form->priceLabel()->text(), u"Price");
    EXPECT_EQ(form->summary()->text(), u"€80.00, plus 19% VAT.");

    // The picker lists the plural "Hours" while the record stores "hour", the same word the
    // summary puts after "per".
    choose(form->unitPicker(), QStringLiteral("Hours"));

    EXPECT_EQ(item->unit(), u"hour");
    EXPECT_EQ(form->priceLabel()->text(), u"Price per unit");
    EXPECT_EQ(form->summary()->text(), u"€80.00 per hour, plus 19% VAT.");

    // "None" is stored as an empty unit, and the price label drops "per unit" again.
    choose(form->unitPicker(), QStringLiteral("None"));
    EXPECT_TRUE(item->unit().isEmpty());
    EXPECT_EQ(form->priceLabel()->text(), u"Price");
}

TEST_F(CatalogItemEditorTest, a_currency_of_its_own_changes_the_code_but_not_the_amount)
{
    CatalogItem *item = catalog.item(QStringLiteral("Design"), 8000);
    const auto form = editor(item);
    // An item without a currency code follows the default, which the first entry names in
    // brackets.
    EXPECT_EQ(form->currencyPicker()->currentText(), u"Default (EUR)");

    choose(form->currencyPicker(), QStringLiteral("US Dollar (USD)"));

    EXPECT_EQ(item->currencyCode(), u"USD");
    // Choosing a currency does not convert: the same 8000 minor units read as €80.00 before and as
    // $80.00 after. No rate exists here, so the summary ends after the price.
    EXPECT_EQ(item->unitPriceMinorUnits(), 8000);
    EXPECT_EQ(form->summary()->text(), u"$80.00.");
}

TEST_F(CatalogItemEditorTest, a_deleted_unit_is_the_last_entry_and_selected)
{
    CustomUnit *unit = catalog.unit(QStringLiteral("session"), QStringLiteral("sessions"));
    CatalogItem *item = catalog.item(QStringLiteral("Coaching"), 0, unit->unitID());
    // The unit goes while the item still stores its ID, which leaves the form with an ID that no
    // longer leads to a unit.
    catalog.store.context()->deleteObject(unit);

    const auto form = editor(item);

    QComboBox *picker = form->unitPicker();
    // The entry for the lost unit sits behind the regular ones and is selected, so the picker does
    // not claim another unit and the stored ID survives opening the form.
    EXPECT_EQ(picker->currentIndex(), picker->count() - 1);
    EXPECT_EQ(picker->currentText(), u"Deleted unit");
    EXPECT_EQ(item->unit(), unit->unitID());
}

TEST_F(CatalogItemEditorTest, without_rates_it_offers_to_add_them_in_the_taxes_tab)
{
    CatalogItem *item = catalog.item(QStringLiteral("Design"), 8000);
    const auto form = editor(item);
    // The button and the picker take turns: with no rate to choose from, the button is shown in
    // place of the picker.
    EXPECT_TRUE(form->addTaxRatesButton()->isVisible());
    EXPECT_FALSE(form->taxRatePicker()->isVisible());
    EXPECT_EQ(form->summary()->text(), u"€80.00.");

    // One click does two things: it sets the tab on the navigator and asks the opener once for the
    // settings window.
    form->addTaxRatesButton()->click();
    EXPECT_EQ(navigation.navigator.settingsTab(), SettingsTab::taxes);
    EXPECT_EQ(opener.opened, 1);

    // A rate added elsewhere shows up in place.
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    catalog.store.context()->processPendingChanges();

    EXPECT_FALSE(form->addTaxRatesButton()->isVisible());
    ASSERT_TRUE(form->taxRatePicker()->isVisible());
    // The item has no rate of its own, so the picker settles on the default entry, which names the
    // rate just added.
    EXPECT_EQ(form->taxRatePicker()->currentText(), u"Default (Standard 19%)");
    EXPECT_EQ(form->summary()->text(), u"€80.00, plus 19% VAT.");
}

TEST_F(CatalogItemEditorTest, a_chosen_rate_is_stored_and_the_default_entry_stores_none)
{
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    const TaxRate *reduced = catalog.rate(QStringLiteral("Reduced"), 700);
    CatalogItem *item = catalog.item(QStringLiteral("Book"), 2000);
    const auto form = editor(item);

    choose(form->taxRatePicker(), QStringLiteral("Reduced 7%"));
    EXPECT_EQ(item->taxRateID(), reduced->uuid());
    EXPECT_EQ(form->summary()->text(), u"€20.00, plus 7% VAT.");

    // The default entry is stored as a null ID, not as the ID of the Standard rate it currently
    // stands for.
    choose(form->taxRatePicker(), QStringLiteral("Default (Standard 19%)"));
    EXPECT_TRUE(item->taxRateID().isNull());
}

TEST_F(CatalogItemEditorTest, a_tax_exempt_business_shows_no_rate_and_no_tax_in_the_summary)
{
    const TaxRate *standard = catalog.rate(QStringLiteral("Standard"), 1900, true);
    catalog.business->setTaxExempt(true);
    CatalogItem *item = catalog.item(QStringLiteral("Design"), 8000);
    // The item gets a rate of its own so that the test can tell hiding from clearing: the
    // exemption takes 19% out of the summary but leaves the stored ID alone.
    item->setTaxRateID(standard->uuid());

    const auto form = editor(item);

    EXPECT_EQ(form->taxSection()->header()->text(), u"VAT");
    EXPECT_EQ(form->taxExemptText()->text(), u"None: you don't charge VAT");
    EXPECT_FALSE(form->taxRatePicker()->isVisible());
    EXPECT_EQ(form->summary()->text(), u"€80.00.");
    EXPECT_EQ(item->taxRateID(), standard->uuid());
}

TEST_F(CatalogItemEditorTest, a_failing_rate_lookup_is_shown_not_read_as_no_rate)
{
    FailingStore failing;
    auto *business = failing.context()->insertNew<Business>();
    CatalogModel model(failing.context(), business);
    CatalogItem *item = CatalogItem::create(failing.context());
    item->setUnitPriceMinorUnits(8000);
    // The table breaks after the business, the model and the item have been set up, so that the
    // setup succeeds and the form is the one to meet the failed read.
    failing.breakTable("TaxRate");

    CatalogItemEditor form(item, &model, nullptr, nullptr);

    EXPECT_TRUE(form.errorLabel()->text().startsWith(u"Couldn't read the tax rates: "))
        << form.errorLabel()->text().toStdString();
    // The summary stays empty, because "€80.00." would state that no tax applies when in fact the
    // rates could not be read.
    EXPECT_TRUE(form.summary()->text().isEmpty());
}

TEST_F(CatalogItemEditorTest, duplicate_selects_the_copy_and_delete_only_asks)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo refresh"), 45000);
    // The original is selected first, so the selection found after duplicating shows that it moved
    // to the copy.
    catalog.model->setSelection({item->uuid()});
    const auto form = editor(item);

    form->deleteButton()->click();
    // The button puts the item into the model's pending deletion and stops there; the record still
    // exists until that request is confirmed.
    EXPECT_EQ(catalog.model->pendingDeletion(), QList<CatalogItem *>({item}));
    EXPECT_TRUE(catalog.exists(item));
    // Withdraws the request, as declining would, so that the duplicate step starts without a
    // pending deletion.
    catalog.model->setPendingDeletion({});

    form->duplicateButton()->click();
    ASSERT_EQ(catalog.model->selection().size(), 1);
    EXPECT_EQ(
        catalog.model->item(*catalog.model->selection().cbegin())->name(), u"Logo refresh Copy");
}

TEST_F(CatalogItemEditorTest, settings_links_choose_the_tab_when_there_is_a_navigator)
{
    CatalogItem *item = catalog.item(QStringLiteral("Design"));
    // Starting from another tab means that the units tab found below can come from nothing but the
    // click.
    navigation.navigator.setSettingsTab(SettingsTab::general);

    const auto withNavigator = editor(item);
    withNavigator->editUnitsButton()->click();
    EXPECT_EQ(navigation.navigator.settingsTab(), SettingsTab::units);
    EXPECT_EQ(opener.opened, 1);

    navigation.navigator.setSettingsTab(SettingsTab::general);
    CatalogItemEditor withoutNavigator(item, catalog.model.get(), nullptr, &opener);
    // This form is not shown, but click() needs an enabled button, not a visible one.
    withoutNavigator.editUnitsButton()->click();
    EXPECT_EQ(navigation.navigator.settingsTab(), SettingsTab::general);
    // Without a navigator the window is still asked for, which brings the count to 2, while the
    // tab stays as it was.
    EXPECT_EQ(opener.opened, 2);
}

TEST_F(CatalogItemEditorTest, settings_links_are_disabled_until_the_settings_window_exists)
{
    CatalogItem *item = catalog.item(QStringLiteral("Design"));

    // A null opener means there is no settings window to ask, so both links into it are disabled.
    const auto form = editor(item, false);

    EXPECT_FALSE(form->editUnitsButton()->isEnabled());
    EXPECT_FALSE(form->addTaxRatesButton()->isEnabled());
}

TEST_F(CatalogItemEditorTest, form_is_drawn)
{
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    CatalogItem *item = catalog.item(QStringLiteral("Logo design"), 8000, QStringLiteral("hour"));
    item->setDetails(QStringLiteral("Three drafts, vector files and a style sheet"));

    const auto form = editor(item);
    // Takes the height the form asks for and a width of at least 380, so the picture holds the
    // whole form and not just what fits the helper's 640.
    form->resize(form->sizeHint().expandedTo(QSize(380, 0)));

    EXPECT_TRUE(CatalogViewTesting::hasSeveralColours(
        CatalogViewTesting::grab(*form, QStringLiteral("catalog-item-editor.png"))));
    EXPECT_TRUE(form->addedLabel()->text().startsWith(u"Added "));
}
