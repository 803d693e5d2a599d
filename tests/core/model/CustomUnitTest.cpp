/*
 * Exercises units defined by the user: their sort order, the reference under which items and lines
 * name them, deletion, and the library that combines them with the built-in units. A unit is tied
 * to its users only by the text from unitID(), so deletion has to find and clear the items that
 * hold that text. CustomUnit::library reads the units of a context and the hidden ids of a
 * business, and the last two tests follow how it sorts, words and updates its units.
 */
#include "core/model/CustomUnit.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/LineItem.h"
#include "core/values/UnitChoice.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <limits>

using namespace RecordTesting;

TEST(CustomUnit, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<CustomUnit>({
        ACCESSOR(CustomUnit, uuid, setUuid, uuid(0)),
        ACCESSOR(CustomUnit, singular, setSingular, text(1)),
        ACCESSOR(CustomUnit, plural, setPlural, text(2)),
        ACCESSOR(CustomUnit, code, setCode, text(3)),
        ACCESSOR(CustomUnit, sortIndex, setSortIndex, qint32(100004)),
    });
}

namespace {

// Creates units one after another and collects the index each receives. The loop does not save in
// between, so a later unit must take account of earlier ones that are still pending.
QList<qint32> createdIndexes(InMemoryStore &store, int count)
{
    QList<qint32> indexes;
    for (int i = 0; i < count; ++i)
        indexes.append(CustomUnit::create(store.context())->sortIndex());
    return indexes;
}

} // namespace

TEST(CustomUnit, new_units_go_after_the_highest_sort_index)
{
    InMemoryStore empty;
    EXPECT_EQ(createdIndexes(empty, 2), QList<qint32>({0, 1}));

    InMemoryStore gapped;
    // Highest index 5 gives 6; counting the two units would give 2 and place the new one between
    // them.
    gapped.insert<CustomUnit>()->setSortIndex(5);
    gapped.insert<CustomUnit>()->setSortIndex(0);
    gapped.context()->save();
    EXPECT_EQ(createdIndexes(gapped, 1), QList<qint32>({6}));

    InMemoryStore full;
    // One more than the largest qint32 would overflow, so the new unit shares the highest index
    // instead.
    full.insert<CustomUnit>()->setSortIndex(std::numeric_limits<qint32>::max());
    EXPECT_EQ(createdIndexes(full, 1), QList<qint32>({std::numeric_limits<qint32>::max()}))
        << "never wraps to the front";
}

TEST(CustomUnit, unit_id_is_the_upper_case_reference)
{
    InMemoryStore store;
    CustomUnit *unit = store.insert<CustomUnit>();
    // QUuid writes its hex digits in lower case and with braces. The reference has upper case and
    // no braces, and since it is compared as text, a change of form would cut off items already
    // stored.
    unit->setUuid(QUuid(QStringLiteral("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}")));

    EXPECT_EQ(unit->unitID(), u"custom:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
}

TEST(CustomUnit, deleting_clears_the_items_that_use_it_and_leaves_lines_alone)
{
    InMemoryStore store;
    CustomUnit *unit = CustomUnit::create(store.context());
    unit->setSingular(QStringLiteral("visit"));
    // A second unit with its own item shows that the deletion clears by reference and not every
    // custom unit in use.
    CustomUnit *kept = CustomUnit::create(store.context());
    QList<CatalogItem *> users;
    for (int i = 0; i < 2; ++i) {
        users.append(CatalogItem::create(store.context()));
        users.last()->setUnit(unit->unitID());
    }
    CatalogItem *other = CatalogItem::create(store.context());
    other->setUnit(kept->unitID());
    // A line holds the unit's reference and its word itself, so it can still show "visit" when the
    // unit is gone.
    LineItem *line = store.insert<LineItem>();
    line->setUnit(unit->unitID());
    line->setUnitSingular(QStringLiteral("visit"));
    store.context()->save();

    // Counts the items only; the line with the same reference is not among them.
    EXPECT_EQ(unit->catalogItems().size(), 2);
    unit->deleteClearingItems();

    EXPECT_TRUE(unit->isDeleted());
    for (const CatalogItem *item : users)
        EXPECT_EQ(item->unit(), QString());
    EXPECT_EQ(other->unit(), kept->unitID());
    EXPECT_EQ(line->unit(), unit->unitID());
    EXPECT_EQ(line->unitSingular(), u"visit");
}

TEST(CustomUnit, a_library_from_the_store_holds_its_units_in_order_and_the_hidden_ids)
{
    InMemoryStore store;
    Business *business = store.insert<Business>();
    business->setHiddenUnitIDs({QStringLiteral("hour"), QStringLiteral("day")});
    // Inserted first but given the higher sort index, so the order checked below cannot come from
    // the order of insertion.
    CustomUnit *second = store.insert<CustomUnit>();
    second->setSortIndex(2);
    second->setPlural(QStringLiteral("Sessions"));
    CustomUnit *first = store.insert<CustomUnit>();
    first->setSortIndex(1);
    first->setSingular(QStringLiteral(" Sitzung "));
    first->setCode(QStringLiteral(" hur "));
    store.context()->save();

    const UnitLibrary library = CustomUnit::library(store.context(), *business);

    EXPECT_EQ(library.custom(), QList<CustomUnitValues>({first->values(), second->values()}));
    EXPECT_EQ(library.hidden(), QSet<QString>({QStringLiteral("hour"), QStringLiteral("day")}));
    // Words and codes are trimmed when read, and the code is also put in upper case. With no
    // plural entered, the title uses the singular.
    EXPECT_EQ(library.title(first->unitID()), u"Sitzung");
    EXPECT_EQ(library.code(first->unitID()), u"HUR");
    // 1000 thousandths are a quantity of one, which asks for the singular. This unit has only a
    // plural, so that is used.
    EXPECT_EQ(library.label(second->unitID(), 1000, DocumentLanguage::german), u"Sessions");
    const QList<UnitChoice> choices = library.choices(u"");
    // Stops the test here if the list is too short, since first() needs an element and the last
    // two are compared below.
    ASSERT_GE(choices.size(), 2);
    // Hour and day are hidden, so week leads the list. The custom units come last, in sort order.
    EXPECT_EQ(choices.first().id, u"week");
    EXPECT_EQ(choices.mid(choices.size() - 2),
        QList<UnitChoice>({{first->unitID(), QStringLiteral("Sitzung"), true},
            {second->unitID(), QStringLiteral("Sessions"), true}}));
}

// A library holds the unit records, not copies of their words: a unit renamed in the units
// pane prints and lists with its new words; one made later is not part of it.
TEST(CustomUnit, a_library_sees_later_edits_of_its_units_but_not_new_units)
{
    InMemoryStore store;
    Business *business = store.insert<Business>();
    CustomUnit *unit = CustomUnit::create(store.context());
    unit->setSingular(QStringLiteral("visit"));
    unit->setCode(QStringLiteral("e48"));
    // Taken before the edits below, which is the point of the test.
    const UnitLibrary library = CustomUnit::library(store.context(), *business);

    unit->setSingular(QStringLiteral("call"));
    unit->setPlural(QStringLiteral("calls"));
    unit->setCode(QStringLiteral("hur"));
    const CustomUnit *later = CustomUnit::create(store.context());

    // With both words entered the title is the plural, while the label for a quantity of one is
    // the singular.
    EXPECT_EQ(library.title(unit->unitID()), u"calls");
    EXPECT_EQ(library.label(unit->unitID(), 1000, DocumentLanguage::english), u"call");
    EXPECT_EQ(library.code(unit->unitID()), u"HUR");
    EXPECT_EQ(library.custom(), QList<CustomUnitValues>({unit->values()}));
    // The library does not know this id, so it answers as for a unit that no longer exists.
    EXPECT_EQ(library.title(later->unitID()), u"Deleted unit");
}
