/*
 * Drives the tax settings pane through its own widgets and checks both ends: what the Business and
 * its TaxRate objects hold afterwards, and what the pane then shows. A click or typed text changes
 * the store, and the change comes back to labels, hints and rows, so settle() runs between an
 * action and the reading of whatever follows the model. The business, store, window and presenter
 * come from PaneTest. The test of a refused delete builds its own set instead, over a store whose
 * table can be broken. The last test saves pictures of the pane with rates and without.
 */
#include "ui/views/settings/TaxSettings.h"

#include "core/model/TaxRate.h"
#include "core/values/TaxPresets.h"
#include "tests/core/model/FailingStore.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/settings/TaxSettingsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/TaxRateRow.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using SettingsTesting::settle;

// Adds typing with a closing Return to PaneTest, for the fields that take their value when the
// edit is finished.
class TaxSettingsTest : public PaneTest
{
protected:
    // Replaces the field's text as a user would: selecting all first makes the typed keys
    // overwrite the old content instead of adding to it, and Return finishes the edit.
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST_F(TaxSettingsTest, exemption_shows_note_and_hint_and_dims_the_rates)
{
    // Set before the pane is built, because the texts expected below spell out GST.
    business->setTaxLabel(TaxLabel::gst);
    TaxSettings pane(business, &presenter);
    EXPECT_FALSE(pane.showsRow(pane.noteField()));
    EXPECT_TRUE(pane.exemptionHint()->isHidden());
    EXPECT_TRUE(pane.ratesSection()->isEnabled());
    EXPECT_EQ(pane.exemptSwitch()->text(), u"I don't charge GST");
    EXPECT_EQ(pane.ratesSection()->header()->text(), u"GST rates");

    pane.exemptSwitch()->click();
    settle();

    EXPECT_TRUE(business->taxExempt());
    EXPECT_TRUE(pane.showsRow(pane.noteField()));
    EXPECT_FALSE(pane.exemptionHint()->isHidden());
    EXPECT_EQ(pane.exemptionHint()->text(), u"Documents show no GST and print this note instead.");
    EXPECT_FALSE(pane.ratesSection()->isEnabled());

    // The note is set on the business rather than typed, which shows that the field follows the
    // model too.
    business->setTaxExemptNote(u"Small business rule"_qs);
    settle();
    EXPECT_EQ(pane.noteField()->text(), u"Small business rule");
    // The second click ends the exemption. The note field goes from the form, but the stored note
    // has to survive, so that switching the exemption on again brings back the user's wording.
    pane.exemptSwitch()->click();
    settle();

    EXPECT_FALSE(pane.showsRow(pane.noteField()));
    EXPECT_TRUE(pane.exemptionHint()->isHidden());
    EXPECT_TRUE(pane.ratesSection()->isEnabled());
    EXPECT_EQ(business->taxExemptNote(), u"Small business rule");
}

TEST_F(TaxSettingsTest, custom_label_shows_its_name_field_and_renames_the_texts)
{
    TaxSettings pane(business, &presenter);
    EXPECT_FALSE(pane.showsRow(pane.customNameField()));

    // The picker keeps each label's raw enum value as an int in its item data, so the search has
    // to use the same type.
    const int custom = pane.labelPicker()->findData(int(rawValue(TaxLabel::custom)));
    pane.labelPicker()->setCurrentIndex(custom);
    // QComboBox emits activated only when a user picks an entry. setCurrentIndex() alone moves the
    // selection without it, so the test sends the signal itself.
    emit pane.labelPicker()->activated(custom);
    settle();

    EXPECT_EQ(business->taxLabel(), TaxLabel::custom);
    EXPECT_TRUE(pane.showsRow(pane.customNameField()));
    // The custom name is still empty here, and the header falls back to the plain word "Tax"
    // rather than starting with a blank.
    EXPECT_EQ(pane.ratesSection()->header()->text(), u"Tax rates");
    // No Return follows: the name reaches the business, and from there the header and the switch,
    // while it is being typed.
    QTest::keyClicks(pane.customNameField(), u"IVA"_qs);
    settle();
    EXPECT_EQ(business->customTaxLabel(), u"IVA");
    EXPECT_EQ(pane.ratesSection()->header()->text(), u"IVA rates");
    EXPECT_EQ(pane.exemptSwitch()->text(), u"I don't charge IVA");
}

TEST_F(TaxSettingsTest, an_ampersand_in_the_tax_name_marks_no_shortcut)
{
    // Qt reads a single & in a button's text as the mark of a shortcut, so an unescaped "R&D Levy"
    // would claim Alt+D. The shown text must yield no mnemonic, while the accessible name, which
    // is read out as it stands, keeps the one ampersand.
    business->setTaxLabel(TaxLabel::custom);
    business->setCustomTaxLabel(u"R&D Levy"_qs);
    TaxSettings pane(business, &presenter);

    EXPECT_TRUE(QKeySequence::mnemonic(pane.exemptSwitch()->text()).isEmpty());
    EXPECT_EQ(pane.exemptSwitch()->accessibleName(), u"I don't charge R&D Levy");
}

TEST_F(TaxSettingsTest, rows_follow_the_list_in_place)
{
    TaxSettings pane(business, &presenter);
    EXPECT_FALSE(pane.emptyText()->isHidden());
    EXPECT_EQ(pane.emptyText()->text(), u"No rates yet.");

    // The blank rate comes first on purpose: it takes row 0 and already stands at 0 % when the
    // presets are added.
    pane.addRateButton()->click();
    // Germany has three presets. With the zero rate left out, two join the blank one: row 0 is
    // blank, row 1 is Standard at 19 % and row 2 is Reduced.
    pane.model()->addCommonRates(u"DE"_qs);
    settle();

    // The blank rate at 0 % keeps "Zero" out.
    ASSERT_EQ(pane.rows().size(), 3);
    EXPECT_TRUE(pane.emptyText()->isHidden());
    // This pointer is held across the changes below, so that it can be compared with the row found
    // later at the same place.
    TaxRateRow *standard = pane.rows().at(1);
    EXPECT_EQ(standard->nameField()->text(), u"Standard");
    EXPECT_EQ(standard->rateField()->text(), u"19%");
    EXPECT_EQ(standard->defaultButton()->accessibleName(), u"Standard is the default");
    EXPECT_EQ(standard->defaultButton()->toolTip(), u"The default rate for new items");
    // The blank rate by its place; its name field always so.
    EXPECT_EQ(pane.rows().at(0)->defaultButton()->accessibleName(), u"Make rate 1 the default");
    EXPECT_EQ(pane.rows().at(0)->deleteButton()->accessibleName(), u"Delete rate 1");
    // The name field is called by its place even when the rate has a name. Its own text is that
    // name, and a reader would otherwise say it twice.
    EXPECT_EQ(standard->nameField()->accessibleName(), u"Name, rate 2");
    EXPECT_EQ(standard->rateField()->accessibleName(), u"Rate, Standard");
    EXPECT_EQ(standard->deleteButton()->accessibleName(), u"Delete Standard");
    EXPECT_EQ(pane.rows().at(0)->defaultButton()->toolTip(), u"Make this the default rate");

    // Choosing another default has to update two rows: the new one says it is the default, and the
    // old one goes back to offering it.
    pane.rows().at(2)->defaultButton()->click();
    settle();
    EXPECT_EQ(standard->defaultButton()->accessibleName(), u"Make Standard the default");
    EXPECT_EQ(pane.rows().at(2)->defaultButton()->accessibleName(), u"Reduced is the default");
    EXPECT_EQ(pane.rows().at(1), standard) << "rows are kept, not made again";

    // Deleting the middle rate closes the gap: Reduced moves from row 2 to row 1, and its stored
    // sortIndex has to agree with the new place. The pointer to the deleted row isn't used after
    // this.
    standard->deleteButton()->click();
    settle();
    ASSERT_EQ(pane.rows().size(), 2);
    EXPECT_EQ(pane.rows().at(1)->rate()->name(), u"Reduced");
    EXPECT_EQ(pane.rows().at(1)->rate()->sortIndex(), 1);
}

TEST_F(TaxSettingsTest, rate_field_keeps_the_value_for_unreadable_text)
{
    window.show();
    // The window is the pane's parent and deletes it, so the test doesn't. The pane sits in a
    // shown window because the typing below needs fields that can take the focus.
    auto *pane = new TaxSettings(business, &presenter, &window);
    pane->show();
    pane->addRateButton()->click();
    settle();
    ASSERT_EQ(pane->rows().size(), 1);
    TaxRateRow *row = pane->rows().first();

    // A comma is accepted as the decimal sign. The rate is stored in basis points, hundredths of a
    // percent, so 7.5 % becomes 750.
    type(row->rateField(), u"7,5"_qs);
    EXPECT_EQ(row->rate()->basisPoints(), 750);
    // Text that can't be read as a number must not turn the rate into 0. The stored 750 stays, and
    // the field goes back to showing it, formatted as "7.5%".
    type(row->rateField(), u"abc"_qs);
    settle();

    EXPECT_EQ(row->rate()->basisPoints(), 750);
    EXPECT_EQ(row->rateField()->text(), u"7.5%");
    type(row->nameField(), u"Reduced"_qs);
    EXPECT_EQ(row->rate()->name(), u"Reduced");
    settle();
    EXPECT_EQ(row->deleteButton()->accessibleName(), u"Delete Reduced") << "named as renamed";
    EXPECT_EQ(pane->rows().first(), row) << "the row is kept, not made again";
}

TEST_F(TaxSettingsTest, preset_menu_lists_the_business_country_first)
{
    business->setCountryCode(u"FR"_qs);
    TaxSettings pane(business, &presenter);

    // Sent by hand in place of opening the menu, which would put a popup on the screen. The
    // entries are read only after this.
    emit pane.commonRatesMenu()->aboutToShow();

    const QList<QAction *> actions = pane.commonRatesMenu()->actions();
    // One action for each country that has presets, and nothing else: a separator would count as
    // an action as well and break the equality.
    ASSERT_EQ(actions.size(), TaxPresets::countriesWithPresets().size());
    EXPECT_EQ(actions.first()->data().toString(), u"FR");
    // The list of rates was empty until now, so the rows afterwards number exactly the presets of
    // France.
    actions.first()->trigger();
    settle();
    EXPECT_EQ(pane.rows().size(), TaxPresets::rates(u"FR").size());
}

// A plain TEST, since PaneTest brings its own store and this case needs one that can be made to
// fail.
TEST(TaxSettingsFailure, a_refused_delete_opens_the_alert_and_keeps_the_row)
{
    FailingStore failing;
    Business *business = failing.context()->insertNew<Business>();
    // The rates are saved and the pane is built while the table still works. Only then is it
    // broken, so that the delete is the change that gets refused.
    TaxRate::append(TaxPresets::rates(u"DE"), false, failing.context());
    failing.context()->save();
    QWidget window;
    DialogPresenter presenter(&window);
    window.show();
    TaxSettings pane(business, &presenter);
    failing.breakTable("TaxRate");

    pane.rows().first()->deleteButton()->click();
    settle();

    // All three German rates still have their rows: what the store refused to delete must not
    // vanish from the pane.
    EXPECT_EQ(pane.rows().size(), 3);
    auto *alert = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), u"The tax rates couldn't be changed");
    EXPECT_TRUE(alert->isModal() || alert->windowModality() == Qt::WindowModal);
    // Dismissing the alert also clears the model's failure, so the same failure isn't left
    // standing after it was read.
    alert->buttons().first()->click();
    EXPECT_TRUE(pane.model()->failure().isEmpty());
}

TEST_F(TaxSettingsTest, grab_at_the_tab_size)
{
    business->setTaxExempt(false);
    TaxRate::append(TaxPresets::rates(u"DE"), false, store.context());
    TaxSettings pane(business, &presenter);
    pane.resize(SettingsWindow::paneSize(SettingsTab::taxes));
    pane.show();
    SettingsTesting::grab(pane, u"taxes"_qs);

    // Built while the rates still exist. The deletion below then has to reach a living pane, and
    // the empty text at the end proves that it did.
    TaxSettings empty(business, &presenter);
    business->setTaxExempt(true);
    business->setTaxExemptNote(u"Exempt under the small business rule."_qs);
    for (TaxRate *rate : TaxRate::all(store.context()))
        store.context()->deleteObject(rate);
    // The deletions and the exemption have to arrive in the pane before its picture is taken.
    settle();
    empty.resize(SettingsWindow::paneSize(SettingsTab::taxes));
    empty.show();
    SettingsTesting::grab(empty, u"taxes-exempt"_qs);
    EXPECT_FALSE(empty.emptyText()->isHidden());
}

} // namespace
