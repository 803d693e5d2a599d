/*
 * Tests how UnitSettingsModel manages custom units and hides built-in ones. Deleting is the main
 * path: requestDelete() removes an unused unit at once, but for a unit that catalog items use it
 * sets unitToDelete, from which the confirmation alert gets its title, message and buttons. The
 * tests press those buttons through their actions and then check the units and items in the store.
 * The last test repeats adding and deleting with broken tables.
 */
#include "ui/models/settings/UnitSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs the event loop twice, so that work queued during the first pass is done before the test
// reads the list.
void settleUnitSettingsModel()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class UnitSettingsModelTest : public ::testing::Test
{
protected:
    // A unit used by `items` catalog items.
    CustomUnit *unitUsedBy(int items, const QString &singular, const QString &plural)
    {
        CustomUnit *unit = model.addUnit();
        unit->setSingular(singular);
        unit->setPlural(plural);
        // Items refer to a unit by its ID, not by its name, so units with equal or empty names are
        // still counted apart.
        for (int i = 0; i < items; ++i)
            store.context()->insertNew<CatalogItem>()->setUnit(unit->unitID());
        settleUnitSettingsModel();
        return unit;
    }

    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    UnitSettingsModel model {business};
};

TEST_F(UnitSettingsModelTest, new_units_go_after_the_highest_index)
{
    CustomUnit *first = model.addUnit();
    model.addUnit();
    settleUnitSettingsModel();
    ASSERT_EQ(model.units().size(), 2);
    EXPECT_EQ(model.units().at(0)->sortIndex(), 0);
    EXPECT_EQ(model.units().at(1)->sortIndex(), 1);
    EXPECT_EQ(first->singular(), u"");

    // No item uses this unit, so it goes without a question and leaves index 1 as the highest. The
    // next unit gets 2; counting the units would give 1 again.
    model.requestDelete(first);
    model.addUnit();
    settleUnitSettingsModel();

    ASSERT_EQ(model.units().size(), 2);
    EXPECT_EQ(model.units().at(1)->sortIndex(), 2);
}

TEST(UnitSettingsModelCodes, warning_shows_for_text_that_is_no_code)
{
    const struct
    {
        const char *code;
        // Two or three letters or digits in either case count as a code, and so does empty text.
        // One or four characters, a space or a hyphen bring the warning.
        bool warns;
    } rows[] = {{"HUR", false}, {"hr", false}, {"12", false}, {"", false}, {"H", true},
        {"HOUR", true}, {"h r", true}, {"H-R", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(UnitSettingsModel::showsCodeWarning(QString::fromUtf8(row.code)), row.warns);
    }
}

TEST_F(UnitSettingsModelTest, an_unused_unit_goes_at_once)
{
    CustomUnit *unit = unitUsedBy(0, u"Session"_qs, u"Sessions"_qs);

    model.requestDelete(unit);
    settleUnitSettingsModel();

    // With no item affected there is nothing to confirm, so no question may be left open.
    EXPECT_EQ(model.unitToDelete(), nullptr);
    EXPECT_FALSE(model.deleteConfirmation().has_value());
    EXPECT_TRUE(model.units().isEmpty());
}

TEST_F(UnitSettingsModelTest, a_used_unit_asks_first_and_confirming_clears_the_items)
{
    CustomUnit *unit = unitUsedBy(1, u"Session"_qs, u"Sessions"_qs);
    // Connected after the unit is set up, so it counts only the signal of the request below.
    QSignalSpy asked(&model, &UnitSettingsModel::unitToDeleteChanged);

    model.requestDelete(unit);

    // Checked without running the event loop: the question must be open as soon as requestDelete()
    // returns.
    ASSERT_EQ(model.unitToDelete(), unit);
    EXPECT_EQ(asked.count(), 1);
    std::optional<PendingAlert> alert = model.deleteConfirmation();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, u"Delete “Sessions”?");
    EXPECT_EQ(alert->message, u"1 catalog item uses it and will have no unit.");
    ASSERT_EQ(alert->buttons.size(), 2);
    EXPECT_EQ(alert->buttons[0].text, u"Delete Unit");
    EXPECT_EQ(alert->buttons[1].text, u"Cancel");

    // The first button carries out the deletion; the request alone has removed nothing yet.
    alert->buttons[0].action();
    settleUnitSettingsModel();

    EXPECT_EQ(model.unitToDelete(), nullptr);
    EXPECT_TRUE(model.units().isEmpty());
    const QList<CatalogItem *> items = store.context()->fetchAs<CatalogItem>({});
    ASSERT_EQ(items.size(), 1);
    // The item itself stays, and its unit is cleared so that it does not point to a unit that no
    // longer exists.
    EXPECT_EQ(items.first()->unit(), u"");
}

TEST_F(UnitSettingsModelTest, question_names_the_unit_and_counts_its_items)
{
    const struct
    {
        const char *name;
        int items;
        QString singular;
        QString plural;
        QString title;
        QString message;
    } rows[] = {
        {"plural", 3, u"Session"_qs, u"Sessions"_qs, u"Delete “Sessions”?"_qs,
            u"3 catalog items use it and will have no unit."_qs},
        {"singular_fallback", 1, u"Session"_qs, u""_qs, u"Delete “Session”?"_qs,
            u"1 catalog item uses it and will have no unit."_qs},
        {"no_names", 2, u""_qs, u""_qs, u"Delete this unit?"_qs,
            u"2 catalog items use it and will have no unit."_qs},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Units and items of earlier rows stay in the store. The second row must still report 1
        // item, although 4 exist by then, so only the items of the unit in question may be
        // counted.
        CustomUnit *unit = unitUsedBy(row.items, row.singular, row.plural);

        model.requestDelete(unit);

        EXPECT_EQ(model.deleteTitle(), row.title);
        EXPECT_EQ(model.deleteMessage(), row.message);
        // Withdraws the question without deleting, so the next row starts with none open.
        model.setUnitToDelete(nullptr);
    }
    // With no unit in question the title falls back to the general wording.
    EXPECT_EQ(model.deleteTitle(), u"Delete this unit?");
}

TEST_F(UnitSettingsModelTest, cancel_changes_nothing)
{
    CustomUnit *unit = unitUsedBy(1, u"Session"_qs, u"Sessions"_qs);
    model.requestDelete(unit);
    std::optional<PendingAlert> alert = model.deleteConfirmation();
    ASSERT_TRUE(alert.has_value());

    // A cancel button may come without an action, so it is called only if there is one. Dismissing
    // the alert is what closes the question in that case.
    if (alert->buttons[1].action)
        alert->buttons[1].action();
    alert->dismiss();
    settleUnitSettingsModel();

    EXPECT_EQ(model.unitToDelete(), nullptr);
    EXPECT_EQ(model.units(), QList<CustomUnit *> {unit});
    EXPECT_FALSE(unit->isDeleted());
    // The item still holds the unit's ID, so cancelling has not cleared it either.
    EXPECT_EQ(store.context()->fetchAs<CatalogItem>({}).first()->unit(), unit->unitID());
}

TEST_F(UnitSettingsModelTest, hidden_built_in_units_are_stored_sorted_and_comma_joined)
{
    EXPECT_TRUE(model.isVisible(u"hour"_qs));

    model.setVisible(u"hour"_qs, false);
    EXPECT_FALSE(model.isVisible(u"hour"_qs));
    EXPECT_EQ(business->hiddenUnits(), u"hour");

    // Hidden in the order hour, day, piece, but stored as "day,hour,piece", so the text does not
    // depend on the order of the clicks.
    model.setVisible(u"day"_qs, false);
    model.setVisible(u"piece"_qs, false);
    EXPECT_EQ(business->hiddenUnits(), u"day,hour,piece");

    // Showing a unit again takes out its own entry and leaves the others joined without a stray
    // comma.
    model.setVisible(u"hour"_qs, true);
    EXPECT_EQ(business->hiddenUnits(), u"day,piece");
}

TEST(UnitSettingsModelFailure, a_failing_store_adds_and_deletes_nothing_and_says_why)
{
    FailingStore failing;
    Business *business = failing.context()->insertNew<Business>();
    // Created directly and saved while the tables work, so the context has no pending changes
    // before the model's operations fail.
    CustomUnit *unit = CustomUnit::create(failing.context());
    failing.context()->save();
    UnitSettingsModel model(business);
    // With both tables broken, neither the units nor the catalog items that use them can be read.
    failing.breakTable("CustomUnit");
    failing.breakTable("CatalogItem");

    EXPECT_EQ(model.addUnit(), nullptr);
    EXPECT_FALSE(model.failure().isEmpty());
    // Clears the text from addUnit(), so that the next check proves requestDelete() reports a
    // failure of its own.
    model.clearFailure();
    model.requestDelete(unit);

    EXPECT_FALSE(model.failure().isEmpty());
    EXPECT_TRUE(model.failureAlert().has_value());
    // The unit is kept when the request fails, and no change stays pending for a later save.
    EXPECT_FALSE(unit->isDeleted());
    EXPECT_FALSE(failing.context()->hasChanges());
}

} // namespace
