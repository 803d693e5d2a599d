/*
 * Types formats and counters into the numbering pane and checks that the examples, counter rows
 * and complaints follow, and that the Business record takes only formats that were accepted. The
 * pane is a fixture member, already shown when a test starts and given a fixed clock, so the year
 * in the expected numbers never moves. Entries go through type(), which commits with Return. An
 * accepted format shows an example, and a refused one shows a complaint in its place.
 */
#include "ui/views/settings/NumberingSettings.h"

#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/settings/NumberFormatEditing.h"
#include "ui/views/settings/FileNameFormatEditor.h"
#include "ui/views/settings/NumberFormatEditor.h"
#include "ui/views/settings/PlaceholderList.h"
#include "ui/views/widgets/FormattedField.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Passed to the pane as its clock, which makes {yyyy} come out as 2026 whenever the tests run.
QDateTime fixedNow()
{
    return DocumentTesting::at(2026, 3, 7);
}

class NumberingSettingsTest : public ::testing::Test
{
protected:
    NumberingSettingsTest()
    {
        pane.resize(840, 620);
        pane.show();
    }

    // Replaces the whole text and commits it. keyClicks() with an empty string would send no keys
    // and leave the old text standing, so clearing is done by deleting the selection.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    NumberFormatEditor *invoices() const { return pane.editor(NumberedKind::invoice); }

    SettingsStore store;
    Business *business = store.business();
    // Declared last: it needs the business when it is built and is destroyed before the store.
    NumberingSettings pane {business, &fixedNow};
};

TEST_F(NumberingSettingsTest, each_kind_shows_its_pattern_next_number_and_counter)
{
    NumberFormatEditor *invoice = invoices();

    EXPECT_EQ(invoice->formatField()->text(), u"INV-{yyyy}-{###,y}");
    // {yyyy} gives 2026, and {###,y} gives the counter 1 padded to three digits and restarted
    // yearly, hence "this year" in the label below.
    EXPECT_EQ(invoice->exampleLabel()->text(), u"INV-2026-001");
    EXPECT_EQ(invoice->counterLabel()->text(), u"Next counter this year");
    EXPECT_EQ(invoice->counterField()->text(), u"1");
    EXPECT_FALSE(invoice->showsRow(invoice->complaintLabel()));
    EXPECT_FALSE(invoice->showsRow(invoice->perClientLabel()));
    EXPECT_EQ(pane.editor(NumberedKind::client)->exampleLabel()->text(), u"C-0001");
    EXPECT_EQ(pane.fileNameEditor()->exampleLabel()->text(), u"Invoice INV-2026-001 - Acme Inc.pdf");
    SettingsTesting::grab(pane, u"numbering"_qs);
}

TEST_F(NumberingSettingsTest, the_counter_reads_grouping_and_puts_refused_values_back)
{
    FormattedField *counter = invoices()->counterField();

    // The comma is grouping, so the counter becomes 1200. Three # signs set a least width, not a
    // limit, and the example shows all four digits. The file name example contains the invoice
    // number and has to follow.
    type(counter, u"1,200"_qs);

    EXPECT_EQ(counter->text(), u"1,200");
    EXPECT_EQ(invoices()->exampleLabel()->text(), u"INV-2026-1200");
    EXPECT_EQ(pane.fileNameEditor()->exampleLabel()->text(), u"Invoice INV-2026-1200 - Acme Inc.pdf");

    // Zero isn't a valid counter. The field goes back to the last accepted value, grouped again,
    // and the model still holds 1200.
    type(counter, u"0"_qs);

    EXPECT_EQ(counter->text(), u"1,200");
    EXPECT_EQ(invoices()->editing()->nextCounter(), 1200);
}

TEST_F(NumberingSettingsTest, a_refused_pattern_hides_the_rows_until_the_tab_shows_again)
{
    NumberFormatEditor *invoice = invoices();

    // With no usable pattern there is no example or counter to show, so both rows make way for the
    // complaint.
    type(invoice->formatField(), QString());

    EXPECT_EQ(invoice->complaintLabel()->text(), u"Enter a format.");
    EXPECT_TRUE(invoice->showsRow(invoice->complaintLabel()));
    EXPECT_FALSE(invoice->showsRow(invoice->exampleLabel()));
    EXPECT_FALSE(invoice->showsRow(invoice->counterField()));
    SettingsTesting::grab(pane, u"numbering-refused"_qs);

    // Showing the pane again reloads the field from the record. The refused text never got there,
    // so the earlier pattern returns and the complaint goes.
    pane.hide();
    pane.show();

    EXPECT_EQ(invoice->formatField()->text(), u"INV-{yyyy}-{###,y}");
    EXPECT_FALSE(invoice->showsRow(invoice->complaintLabel()));
    EXPECT_TRUE(invoice->showsRow(invoice->counterField()));
}

TEST_F(NumberingSettingsTest, presets_fill_the_field_and_per_client_counting_drops_the_counter)
{
    QMenu *clientMenu = pane.editor(NumberedKind::client)->presetsButton()->menu();
    ASSERT_EQ(clientMenu->actions().size(), 2);
    EXPECT_EQ(clientMenu->actions().at(0)->text(), u"Counter:  C-{####}");
    EXPECT_EQ(clientMenu->actions().at(1)->text(), u"Year and counter:  C-{yyyy}-{###}");

    QMenu *menu = invoices()->presetsButton()->menu();
    ASSERT_EQ(menu->actions().size(), 4);
    // This preset counts separately for each client, so no single next counter exists and a note
    // takes the place of the counter row.
    menu->actions().at(3)->trigger();

    EXPECT_EQ(business->invoiceNumberFormat(), u"{client}-{###,c}");
    EXPECT_TRUE(invoices()->showsRow(invoices()->perClientLabel()));
    EXPECT_FALSE(invoices()->showsRow(invoices()->counterField()));

    // This preset counts without restarting, so the row returns and its label loses "this year".
    menu->actions().at(2)->trigger();

    EXPECT_EQ(invoices()->counterLabel()->text(), u"Next counter");
    EXPECT_TRUE(invoices()->showsRow(invoices()->counterField()));
}

TEST_F(NumberingSettingsTest, file_name_complaints_show_in_place_of_the_example)
{
    FileNameFormatEditor *files = pane.fileNameEditor();

    type(files->formatField(), u"{customer} {number}"_qs);

    EXPECT_EQ(files->complaintLabel()->text(), u"{customer} isn't a placeholder.");
    EXPECT_TRUE(files->showsRow(files->complaintLabel()));
    EXPECT_FALSE(files->showsRow(files->exampleLabel()));
    // The record still holds the former format; the typed text stays in the editor until it can be
    // accepted.
    EXPECT_EQ(business->fileNameFormat(), u"{type} {number} - {client}");
}

TEST_F(NumberingSettingsTest, placeholders_open_from_a_collapsed_disclosure)
{
    EXPECT_FALSE(pane.placeholderList()->isVisible());
    ASSERT_EQ(pane.placeholderList()->rows().size(), 10);
    EXPECT_EQ(pane.placeholderList()->rows().at(2).description, u"Quarter: 1\u20134");
    EXPECT_EQ(pane.placeholderList()->rows().at(6).description, u"\u2026every month, every day");

    pane.placeholdersToggle()->click();

    EXPECT_TRUE(pane.placeholderList()->isVisible());
    // The newly shown list gets its place in the layout only when events run, so settling has to
    // come before scrolling to it.
    SettingsTesting::settle();
    pane.findChild<QScrollArea *>()->ensureWidgetVisible(pane.placeholderList());
    SettingsTesting::grab(pane, u"numbering-placeholders"_qs);
}

} // namespace
