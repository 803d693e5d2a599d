/*
 * Exercises CatalogModel over an in-memory store: selection, the blank new item that vanishes when
 * it is left, copying, deletion in a request step and a confirm step, search, and sorting by
 * several keys. The fixture builds a fresh CatalogStore per test, and results are read back from
 * the model or looked up by uuid. One table-driven test runs a single body over rows that pair an
 * edit with the selection that follows it. Where signals are counted, the spy is created after the
 * setup, so that only the steps under test are counted.
 */
#include "ui/models/catalog/CatalogModel.h"

#include "tests/ui/models/catalog/CatalogTesting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

// Keeps the order of the list, so sorting tests can compare the result directly. It takes the
// stored name, so an unnamed item gives an empty string and not its "Untitled Item" display name.
QStringList names(const QList<CatalogItem *> &items)
{
    QStringList result;
    for (const CatalogItem *item : items)
        result.append(item->name());
    return result;
}

class CatalogModelTest : public ::testing::Test
{
protected:
    CatalogStore catalog;
    // Must stay below catalog: members are initialized in declaration order, and this one
    // dereferences catalog.model.
    CatalogModel &model = *catalog.model;
};

} // namespace

TEST_F(CatalogModelTest, starts_with_nothing_selected_or_pending_and_sorts_by_name)
{
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_TRUE(model.searchText().isEmpty());
    EXPECT_TRUE(model.showsInspector());
    EXPECT_TRUE(model.pendingDeletion().isEmpty());
    // The request is a number that newItem raises, here from 0 to 1, so it is compared as a count
    // and not as a flag.
    EXPECT_EQ(model.focusNameRequest(), 0);
    // The flag means ascending: the sorting test below passes false for the name key and gets
    // "Item 10" ahead of "Item 9".
    EXPECT_EQ(model.sortOrder(), CatalogSortOrder({{CatalogSort::Key::name, true}}));
}

TEST_F(CatalogModelTest, new_item_clears_the_search_selects_it_and_asks_for_its_name)
{
    // Search and inspector start at the opposite of what newItem must leave behind; with the
    // defaults, the checks below would pass even if it touched neither.
    model.setSearchText(QStringLiteral("logo"));
    model.setShowsInspector(false);
    QSignalSpy focus(&model, &CatalogModel::focusNameRequestChanged);
    QSignalSpy selection(&model, &CatalogModel::selectionChanged);

    CatalogItem *item = model.newItem();

    EXPECT_TRUE(model.searchText().isEmpty());
    EXPECT_EQ(model.selection(), QSet<QUuid>({item->uuid()}));
    EXPECT_TRUE(model.showsInspector());
    EXPECT_EQ(model.focusNameRequest(), 1);
    EXPECT_EQ(focus.count(), 1);
    // Clearing the search and selecting the item must announce the selection once, not once per
    // step.
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(catalog.exists(item));
}

TEST_F(CatalogModelTest, a_second_new_item_replaces_the_first_only_while_it_is_blank)
{
    // Never edited, so the second newItem call removes it and the list stays at one item.
    CatalogItem *untouched = model.newItem();
    model.newItem();
    EXPECT_FALSE(catalog.exists(untouched));
    EXPECT_EQ(model.allItems().size(), 1);

    // A name makes the item count as filled in, so the next newItem keeps it and the list grows
    // from 1 to 2.
    model.allItems().first()->setName(QStringLiteral("Logo design"));
    model.newItem();
    EXPECT_EQ(model.allItems().size(), 2);
}

namespace {

// One way of leaving a new item: edit runs on it first, then the set returned by select becomes
// the selection.
struct LeavingRow
{
    const char *name;
    // Done to the new item before the selection moves.
    std::function<void(CatalogItem &)> edit;
    // The selection that leaves (or keeps) the new item, given it and another item.
    std::function<QSet<QUuid>(const CatalogItem &fresh, const CatalogItem &other)> select;
    // Whether the new item must still be found after the selection has moved.
    bool kept;
};

// The rows fix what counts as blank. A price of 8000 or some details keep the item, while a unit
// or a currency alone does not.
const LeavingRow leavingRows[] = {
    {"another_item_selected", [](CatalogItem &) {},
        [](const CatalogItem &, const CatalogItem &other) { return QSet<QUuid> {other.uuid()}; },
        false},
    {"nothing_selected", [](CatalogItem &) {},
        [](const CatalogItem &, const CatalogItem &) { return QSet<QUuid> {}; }, false},
    {"selected_with_others", [](CatalogItem &) {},
        [](const CatalogItem &fresh, const CatalogItem &other) {
            // The new item is still part of the selection, so it has not been left and stays
            // although it is blank.
            return QSet<QUuid> {fresh.uuid(), other.uuid()};
        },
        true},
    {"only_a_price_typed", [](CatalogItem &item) { item.setUnitPriceMinorUnits(8000); },
        [](const CatalogItem &, const CatalogItem &other) { return QSet<QUuid> {other.uuid()}; },
        true},
    {"only_a_unit_chosen", [](CatalogItem &item) { item.setUnit(QStringLiteral("hour")); },
        [](const CatalogItem &, const CatalogItem &other) { return QSet<QUuid> {other.uuid()}; },
        false},
    {"only_a_currency_chosen",
        [](CatalogItem &item) { item.setCurrencyCode(QStringLiteral("USD")); },
        [](const CatalogItem &, const CatalogItem &other) { return QSet<QUuid> {other.uuid()}; },
        false},
    {"only_details_typed",
        [](CatalogItem &item) { item.setDetails(QStringLiteral("Vector files")); },
        [](const CatalogItem &, const CatalogItem &other) { return QSet<QUuid> {other.uuid()}; },
        true},
};

class LeavingNewItem : public ::testing::TestWithParam<LeavingRow>
{
};

} // namespace

TEST_P(LeavingNewItem, deletes_the_new_item_only_when_it_is_left_blank)
{
    CatalogStore catalog;
    // Has a name but a price of 0 and is made by the helper, not by newItem, so it must survive
    // whichever way the new item is left.
    const CatalogItem *other = catalog.item(QStringLiteral("Hosting"));
    CatalogItem *fresh = catalog.model->newItem();
    // The edit has to come before setSelection, because that is the call in which the model
    // decides whether the item is blank.
    GetParam().edit(*fresh);

    catalog.model->setSelection(GetParam().select(*fresh, *other));

    EXPECT_EQ(catalog.exists(fresh), GetParam().kept);
    EXPECT_TRUE(catalog.exists(other));
}

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LeavingNewItem, ::testing::ValuesIn(leavingRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CatalogModelTest, an_item_left_once_is_an_ordinary_item_afterwards)
{
    const CatalogItem *other = catalog.item(QStringLiteral("Hosting"));
    CatalogItem *fresh = model.newItem();
    // The name carries the item through the first move away from it.
    fresh->setName(QStringLiteral("Draft"));
    model.setSelection({other->uuid()});
    model.setSelection({fresh->uuid()});
    // Blank once more, but it has already been left once, so the next move away must not delete
    // it.
    fresh->setName(QString());

    model.setSelection({other->uuid()});

    EXPECT_TRUE(catalog.exists(fresh));
}

TEST_F(CatalogModelTest, duplicate_selects_copies_with_the_same_price_unit_currency_and_rate)
{
    const TaxRate *reduced = catalog.rate(QStringLiteral("Reduced"), 700);
    CatalogItem *logo = catalog.item(QStringLiteral("Logo refresh"), 45000, QStringLiteral("hour"));
    logo->setCurrencyCode(QStringLiteral("USD"));
    logo->setTaxRateID(reduced->uuid());
    // Its copy must stay nameless too, without a " Copy" suffix.
    const CatalogItem *unnamed = catalog.item(QString(), 100);
    model.setSearchText(QStringLiteral("logo"));

    // The random uuid belongs to no item and must be skipped, which gives two copies from three
    // uuids.
    model.duplicate({logo->uuid(), unnamed->uuid(), QUuid::createUuid()});

    EXPECT_TRUE(model.searchText().isEmpty());
    ASSERT_EQ(model.selection().size(), 2);
    QStringList copies;
    for (const QUuid &uuid : model.selection()) {
        const CatalogItem *copy = model.item(uuid);
        ASSERT_NE(copy, nullptr);
        copies.append(copy->name());
        // The nameless copy comes from the item with price 100 and no unit, so the values below
        // apply only to the other copy.
        if (copy->name().isEmpty())
            continue;
        EXPECT_EQ(copy->unitPriceMinorUnits(), 45000);
        EXPECT_EQ(copy->unit(), u"hour");
        EXPECT_EQ(copy->currencyCode(), u"USD");
        EXPECT_EQ(copy->taxRateID(), reduced->uuid());
    }
    // The selection is a QSet without a fixed order, so the names are sorted before they are
    // compared.
    copies.sort();
    EXPECT_EQ(copies, QStringList({QString(), QStringLiteral("Logo refresh Copy")}));
}

TEST_F(CatalogModelTest, delete_asks_in_display_name_order_and_deletes_only_when_confirmed)
{
    const CatalogItem *b = catalog.item(QStringLiteral("b"), 1);
    const CatalogItem *unnamed = catalog.item(QString(), 1);
    const CatalogItem *a = catalog.item(QStringLiteral("A"), 1);
    const CatalogItem *kept = catalog.item(QStringLiteral("Kept"), 1);
    model.setSelection({a->uuid(), b->uuid(), kept->uuid()});

    // Passed in neither order nor completeness: the set is unordered, and the last uuid has no
    // item and must drop out.
    model.requestDelete({b->uuid(), unnamed->uuid(), a->uuid(), QUuid::createUuid()});

    QStringList shown;
    for (const CatalogItem *item : model.pendingDeletion())
        shown.append(item->displayName());
    // Comparing character codes would put "Untitled Item" before "b", and the stored empty name
    // would come first. This order therefore shows that case is ignored and the display name is
    // used.
    EXPECT_EQ(shown, QStringList({"A", "b", "Untitled Item"}));
    // Asking deletes nothing yet, so all four items are still there.
    EXPECT_EQ(model.allItems().size(), 4);

    model.confirmDelete();

    EXPECT_EQ(names(model.allItems()), QStringList({"Kept"}));
    // Deleted items leave the selection, while the one that was not deleted stays selected.
    EXPECT_EQ(model.selection(), QSet<QUuid>({kept->uuid()}));
    EXPECT_TRUE(model.pendingDeletion().isEmpty());
}

TEST_F(CatalogModelTest, delete_request_without_existing_items_leaves_nothing_pending)
{
    QSignalSpy pending(&model, &CatalogModel::pendingDeletionChanged);

    // An unknown uuid and an empty set both come down to no items. Nothing was pending before, so
    // neither call may emit the signal.
    model.requestDelete({QUuid::createUuid()});
    model.requestDelete({});

    EXPECT_TRUE(model.pendingDeletion().isEmpty());
    EXPECT_EQ(pending.count(), 0);
}

TEST_F(CatalogModelTest, confirming_the_selected_blank_new_item_deletes_it_once)
{
    CatalogItem *fresh = model.newItem();
    // The item is both the pending deletion and the blank new item. Confirming takes it out of the
    // selection, which is also what sets off the blank cleanup, so the two paths meet here.
    model.requestDelete(model.selection());

    model.confirmDelete();

    EXPECT_FALSE(catalog.exists(fresh));
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_TRUE(model.pendingDeletion().isEmpty());
    // Saving pushes the deletion to the store, and that must go through without an exception.
    EXPECT_NO_THROW(catalog.store.context()->save());
}

TEST_F(CatalogModelTest, remove_blank_items_keeps_items_with_any_text_or_price)
{
    // Whitespace alone, including a newline or a tab, counts as no text.
    CatalogItem *spaces = catalog.item(QStringLiteral("  \n"));
    spaces->setDetails(QStringLiteral(" \t"));
    CatalogItem *detailsOnly = catalog.item(QString());
    detailsOnly->setDetails(QStringLiteral("Hosting per month"));
    CatalogItem *withUnit = catalog.item(QString(), 0, QStringLiteral("hour"));
    // A single minor unit is enough to keep an item that has no text.
    const CatalogItem *priced = catalog.item(QString(), 1);

    model.removeBlankItems();

    EXPECT_FALSE(catalog.exists(spaces));
    EXPECT_FALSE(catalog.exists(withUnit));
    EXPECT_TRUE(catalog.exists(detailsOnly));
    EXPECT_TRUE(catalog.exists(priced));
}

TEST_F(CatalogModelTest, search_reads_the_unit_title_and_ignores_case_and_accents)
{
    catalog.item(QStringLiteral("Logo design"), 0, QStringLiteral("hour"));
    catalog.item(QStringLiteral("Café visit"));
    const CustomUnit *visit = catalog.unit(QStringLiteral("session"), QStringLiteral("sessions"));
    // The item stores only the unit's id, so finding it by "sessions" shows that the unit's title
    // is looked up for the search.
    catalog.item(QStringLiteral("Coaching"), 0, visit->unitID());

    const auto search = [&](const QString &text) {
        model.setSearchText(text);
        return names(model.visibleItems(model.allItems()));
    };

    // The two words match in different places, "logo" in the name and "HOUR" in the unit title.
    EXPECT_EQ(search(QStringLiteral("logo HOUR")), QStringList({"Logo design"}));
    EXPECT_EQ(search(QStringLiteral("cafe")), QStringList({"Café visit"}));
    EXPECT_EQ(search(QStringLiteral("sessions")), QStringList({"Coaching"}));
    // A search of spaces only filters nothing, so all three items remain.
    EXPECT_EQ(search(QStringLiteral("   ")).size(), 3);
}

TEST_F(CatalogModelTest, sorts_names_by_number_value_and_breaks_ties_with_later_keys)
{
    catalog.item(QStringLiteral("Item 10"), 100);
    catalog.item(QStringLiteral("item 9"), 300);
    catalog.item(QStringLiteral("Item 9"), 200);

    // Digits are compared as a number, so 9 comes before 10; character by character, "Item 10"
    // would come first.
    EXPECT_EQ(
        names(model.visibleItems(model.allItems())), QStringList({"item 9", "Item 9", "Item 10"}));

    // With case ignored, the two names with 9 tie even in descending order, and the ascending
    // price decides: 200 before 300.
    model.setSortOrder({{CatalogSort::Key::name, false}, {CatalogSort::Key::price, true}});
    EXPECT_EQ(
        names(model.visibleItems(model.allItems())), QStringList({"Item 10", "Item 9", "item 9"}));
}

TEST_F(CatalogModelTest, sorts_by_price_minor_units_and_by_stored_unit_reference)
{
    CatalogItem *yen = catalog.item(QStringLiteral("Yen"), 5000, QStringLiteral("piece"));
    yen->setCurrencyCode(QStringLiteral("JPY"));
    catalog.item(QStringLiteral("Euro"), 4999, QStringLiteral("hour"));
    catalog.item(QStringLiteral("None"), 6000);
    // A custom unit's reference starts with "custom:", whatever its title.
    const CustomUnit *custom
        = catalog.unit(QStringLiteral("aardvark"), QStringLiteral("aardvarks"));
    catalog.item(QStringLiteral("Custom"), 1, custom->unitID());
    QSignalSpy sorted(&model, &CatalogModel::sortOrderChanged);

    // Prices are compared as raw minor units with no regard to currency: 6000, 5000, 4999, 1. The
    // yen item therefore ranks just above the euro item.
    model.setSortOrder({{CatalogSort::Key::price, false}});
    EXPECT_EQ(names(model.visibleItems(model.allItems())),
        QStringList({"None", "Yen", "Euro", "Custom"}));

    // The stored references sort as empty, "custom:", "hour", "piece". Sorted by title,
    // "aardvarks" would also come before the hours, but the reference is what counts.
    model.setSortOrder({{CatalogSort::Key::unit, true}});
    EXPECT_EQ(names(model.visibleItems(model.allItems())),
        QStringList({"None", "Custom", "Euro", "Yen"}));
    // Setting the order it already has must emit nothing, so the count stays at the two real
    // changes.
    model.setSortOrder({{CatalogSort::Key::unit, true}});
    EXPECT_EQ(sorted.count(), 2);
}
