/*
 * Checks the units pane: rows for the user's own units, switches for the built-in ones, and the
 * question asked before a unit in use is deleted. Edits go through the row fields into CustomUnit
 * objects, while the switches write the list of hidden units on the Business. What the pane
 * derives from the model, such as names and rows, is read after settle(); the warning about a code
 * and the hidden units are read directly after the input.
 */
#include "ui/views/settings/UnitSettings.h"

#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/settings/UnitSettingsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/CustomUnitRow.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using SettingsTesting::settle;

using UnitSettingsTest = PaneTest;

TEST_F(UnitSettingsTest, rows_edit_units_and_warn_about_codes)
{
    window.show();
    auto *pane = new UnitSettings(business, &presenter, &window);
    pane->show();

    pane->addUnitButton()->click();
    settle();
    ASSERT_EQ(pane->rows().size(), 1);
    CustomUnitRow *row = pane->rows().first();
    // A new unit has no code yet, and an empty code is no reason to warn.
    EXPECT_TRUE(row->codeWarning()->isHidden());

    row->codeField()->setFocus();
    // The warning follows every key and doesn't wait for Return: "H" alone brings it up, and
    // completing it to "HUR" takes it away.
    QTest::keyClicks(row->codeField(), u"H"_qs);
    EXPECT_FALSE(row->codeWarning()->isHidden());
    QTest::keyClicks(row->codeField(), u"UR"_qs);
    QTest::keyClick(row->codeField(), Qt::Key_Return);
    EXPECT_TRUE(row->codeWarning()->isHidden());
    EXPECT_EQ(row->unit()->code(), u"HUR");
    // Unnamed, the row is named by its place; then by its unit, the singular's field excepted.
    EXPECT_EQ(row->deleteButton()->accessibleName(), u"Delete unit 1");
    row->singularField()->setFocus();
    QTest::keyClicks(row->singularField(), u"Session"_qs);
    QTest::keyClick(row->singularField(), Qt::Key_Return);
    settle();
    // The singular alone is enough to name the row, with the plural still empty.
    EXPECT_EQ(row->deleteButton()->accessibleName(), u"Delete Session");
    EXPECT_EQ(row->codeField()->accessibleName(), u"Code, Session");
    EXPECT_EQ(row->singularField()->accessibleName(), u"Singular, unit 1");
}

TEST_F(UnitSettingsTest, a_used_unit_is_deleted_after_the_question)
{
    window.show();
    auto *pane = new UnitSettings(business, &presenter, &window);
    CustomUnit *unit = pane->model()->addUnit();
    // Only the plural is given, and it is the name that the question below uses.
    unit->setPlural(u"Sessions"_qs);
    // The catalog item refers to the unit by its ID. This one reference is what makes the unit
    // count as used, and it is the "1 catalog item" of the message.
    store.context()->insertNew<CatalogItem>()->setUnit(unit->unitID());
    settle();

    pane->rows().first()->deleteButton()->click();
    // Read without settle(): the question is open as soon as the click returns, so the click
    // doesn't block until it is answered.
    auto *question = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Delete “Sessions”?");
    EXPECT_EQ(question->informativeText(), u"1 catalog item uses it and will have no unit.");
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);

    // Looked up by its text, since the order of a message box's buttons differs between platforms.
    // If the wording changes, the pointer stays null and the assertion stops the test.
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == u"Delete Unit")
            remove = button;
    }
    ASSERT_TRUE(remove);
    remove->click();
    settle();

    EXPECT_TRUE(pane->rows().isEmpty());
    EXPECT_EQ(presenter.current(), nullptr);
}

TEST_F(UnitSettingsTest, built_in_switches_hide_units)
{
    UnitSettings pane(business, &presenter);
    QCheckBox *hours = pane.visibilitySwitch(u"hour"_qs);
    ASSERT_TRUE(hours);
    EXPECT_TRUE(hours->isChecked());
    EXPECT_EQ(hours->accessibleName(), u"Hours");
    EXPECT_EQ(hours->accessibleDescription(), u"Shows Hours in unit menus");

    hours->click();
    // The switch works the other way round from what is stored: turning it off adds the unit's key
    // to the hidden ones.
    EXPECT_EQ(business->hiddenUnits(), u"hour");

    // Clearing the list on the business has to bring the switch back on, so it follows changes
    // made elsewhere as well as its own.
    business->setHiddenUnits(QString());
    settle();
    EXPECT_TRUE(hours->isChecked());
}

TEST_F(UnitSettingsTest, grab_at_the_tab_size)
{
    UnitSettings pane(business, &presenter);
    CustomUnit *unit = pane.model()->addUnit();
    unit->setSingular(u"Session"_qs);
    unit->setPlural(u"Sessions"_qs);
    unit->setCode(u"H-R"_qs);
    // A second unit left blank puts a filled and an empty row side by side in the picture.
    pane.model()->addUnit();
    pane.model()->setVisible(u"day"_qs, false);
    settle();
    pane.resize(SettingsWindow::paneSize(SettingsTab::units));
    pane.show();
    SettingsTesting::grab(pane, u"units"_qs);
    EXPECT_EQ(pane.rows().size(), 2);
}

} // namespace
