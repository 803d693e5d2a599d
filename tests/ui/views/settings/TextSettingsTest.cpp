/*
 * Covers the pane for standard texts: the intro and closing fields that belong to the Business,
 * and the list of presets with one row each. Rows are added, titled and deleted through the pane
 * or its model, and after settle() their order, labels and spoken names are read back. The spoken
 * names get the closest look, because rows that look alike are told apart by ear only through
 * them.
 */
#include "ui/views/settings/TextSettings.h"

#include "core/model/TextPreset.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/settings/TextSettingsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/TextPresetRow.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using SettingsTesting::settle;

using TextSettingsTest = PaneTest;

TEST_F(TextSettingsTest, presets_get_rows_under_the_empty_text)
{
    TextSettings pane(business, &presenter);
    EXPECT_FALSE(pane.emptyText()->isHidden());
    EXPECT_EQ(pane.emptyText()->text(),
        u"No presets yet. Use Presets › Save as Preset in a document, or add one here.");

    // The closing text is added first and still ends up second. Rows are grouped by kind, intros
    // before closings, and not in the order in which they were made.
    pane.addOutroButton()->click();
    pane.addIntroButton()->click();
    settle();

    ASSERT_EQ(pane.rows().size(), 2);
    EXPECT_TRUE(pane.emptyText()->isHidden());
    EXPECT_EQ(pane.rows().at(0)->kindLabel()->text(), u"Intro");
    EXPECT_EQ(pane.rows().at(1)->kindLabel()->text(), u"Closing");

    pane.rows().at(0)->deleteButton()->click();
    settle();
    ASSERT_EQ(pane.rows().size(), 1);
    EXPECT_EQ(pane.rows().at(0)->preset()->kind(), TextPresetKind::outro);
}

// What a reader hears for a row's name field, text and delete button.
QStringList heard(const TextPresetRow &row)
{
    // The names are gathered in a fixed order, with the delete button last, so that callers can
    // use last() to check that button alone.
    QStringList names;
    // Asks through QAccessible rather than accessibleName(), to get what the control really
    // reports, whatever its name is built from.
    for (QWidget *control :
        std::initializer_list<QWidget *> {row.titleField(), row.textField(), row.deleteButton()})
        names << QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    return names;
}

TEST_F(TextSettingsTest, each_row_is_read_out_with_its_preset)
{
    // The place counts through the whole list and not within a kind: the only closing preset is
    // number 2, because the intro stands above it.
    TextSettings pane(business, &presenter);
    pane.addIntroButton()->click();
    pane.addOutroButton()->click();
    settle();
    ASSERT_EQ(pane.rows().size(), 2);
    // Untitled, each by its place.
    EXPECT_EQ(heard(*pane.rows().at(1)),
        (QStringList {"Name of untitled closing preset 2", "Text of untitled closing preset 2",
            "Delete untitled closing preset 2"}));
    pane.addOutroButton()->click();
    settle();
    ASSERT_EQ(pane.rows().size(), 3);
    EXPECT_EQ(heard(*pane.rows().at(2)).last(), QStringLiteral("Delete untitled closing preset 3"));

    // One title for both kinds, as a business may well choose, still tells them apart; two
    // presets of one kind add their place.
    for (TextPresetRow *row : pane.rows())
        row->preset()->setTitle(u" Standard "_qs);
    // The title was set with spaces around it, and they are gone from the spoken names. The intro
    // is the only one of its kind called Standard and needs no number. The two closings share kind
    // and title, so they add their places, 2 and 3.
    settle();
    EXPECT_EQ(heard(*pane.rows().at(0)),
        (QStringList {"Name of intro preset Standard", "Text of intro preset Standard",
            "Delete intro preset Standard"}));
    EXPECT_EQ(heard(*pane.rows().at(1)).last(),
        QStringLiteral("Delete closing preset Standard, preset 2"));
    EXPECT_EQ(heard(*pane.rows().at(2)).last(),
        QStringLiteral("Delete closing preset Standard, preset 3"));
}

TEST_F(TextSettingsTest, fields_write_the_business_and_follow_it)
{
    auto *pane = new TextSettings(business, &presenter, &window);
    window.show();
    window.activateWindow();
    // Keyboard focus really moves only in an active window, and the field's focus handling is part
    // of what is tested here. Going on without it would give misleading failures.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    pane->invoiceIntroField()->setFocus();
    QTest::keyClicks(pane->invoiceIntroField(), u"Thank you"_qs);
    // The focus leaves the typed field before the business is read, and the field changed from
    // outside next isn't the one being edited.
    pane->quoteOutroField()->setFocus();
    business->setQuoteIntroText(u"As discussed"_qs);
    settle();

    EXPECT_EQ(business->invoiceIntroText(), u"Thank you");
    // The other direction: a text set on the business appears in its field.
    EXPECT_EQ(pane->quoteIntroField()->text(), u"As discussed");
    EXPECT_EQ(pane->invoiceIntroField()->placeholderText(), u"None");
}

TEST_F(TextSettingsTest, grab_at_the_tab_size)
{
    business->setInvoiceIntroText(u"Thank you for your order. We invoice as follows:"_qs);
    TextSettings pane(business, &presenter);
    // Added through the model instead of a button, which returns the preset at once so that it can
    // be filled in. Its text has a line break and a list item, to put more than a single line into
    // the picture.
    TextPreset *preset = pane.model()->add(TextPresetKind::outro);
    preset->setTitle(u"Thanks"_qs);
    preset->setText(u"Thank you for your business.\n- Payable within 14 days"_qs);
    settle();
    pane.resize(SettingsWindow::paneSize(SettingsTab::texts));
    pane.show();
    SettingsTesting::grab(pane, u"texts"_qs);
    EXPECT_EQ(pane.rows().size(), 1);
}

} // namespace
