/*
 * Runs LineItem against in-memory stores: first the stored attributes and links, then the naming
 * of units, then the order of sub-lines. The unit tests are driven by two tables, one for what
 * setUnit copies into the line and one for the word unitLabel prints. Both pass in the library
 * from libraryWithBox, in which kBoxID is the one custom unit, so uuid(8) serves as a custom unit
 * the library does not know.
 */
#include "core/model/LineItem.h"

#include "core/model/Document.h"
#include "core/values/UnitLibrary.h"
#include "core/values/Units.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <string>

using namespace RecordTesting;

TEST(LineItem, attributes_round_trip_through_their_accessors)
{
    // The rows must stand in the order in which the model declares the attributes, because
    // expectRoundTrip compares the two name lists as a whole.
    expectRoundTrip<LineItem>({
        ACCESSOR(LineItem, uuid, setUuid, uuid(0)),
        ACCESSOR(LineItem, sortIndex, setSortIndex, qint32(100001)),
        ACCESSOR(LineItem, title, setTitle, text(2)),
        ACCESSOR(LineItem, details, setDetails, text(3)),
        ACCESSOR(LineItem, quantityThousandths, setQuantityThousandths, qint64(5000000004LL)),
        ACCESSOR(LineItem, unitPriceMinorUnits, setUnitPriceMinorUnits, qint64(5000000005LL)),
        ACCESSOR(LineItem, vatBasisPoints, setVatBasisPoints, qint32(100006)),
        ACCESSOR(LineItem, unit, setUnit, text(7)),
        ACCESSOR(LineItem, catalogItemID, setCatalogItemID, uuid(8)),
        ACCESSOR(LineItem, unitSingular, setUnitSingular, text(9)),
        ACCESSOR(LineItem, unitPlural, setUnitPlural, text(10)),
    });
}

TEST(LineItem, relationships_round_trip_with_their_inverses)
{
    expectToOne(&LineItem::setDocument, &LineItem::document, &Document::items);
    // Parent and children both link LineItem to itself, so the pair is driven once from the
    // children's end and once from the parent's.
    expectToMany(&LineItem::addToChildren, &LineItem::removeFromChildren, &LineItem::children,
        &LineItem::parent);
    expectToOne(&LineItem::setParent, &LineItem::parent, &LineItem::children);
}

namespace {

// Must stay above the row tables: they read it while being initialised, which happens in order of
// definition within one source file.
const QUuid kBoxID = uuid(7);

UnitLibrary libraryWithBox()
{
    return UnitLibrary({{kBoxID, QStringLiteral("box"), QStringLiteral("boxes"), QString()}}, {});
}

} // namespace

struct SetUnitRow
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    QString unit;
    QString singular;
    QString plural;
};

class LineItemSetUnit : public ::testing::TestWithParam<SetUnitRow>
{
};

TEST_P(LineItemSetUnit, copies_the_names_of_a_custom_unit_only)
{
    const SetUnitRow &row = GetParam();
    InMemoryStore store;
    LineItem *line = store.insert<LineItem>();
    // Leftover names from an earlier unit, so that a row expecting empty names proves setUnit
    // clears them rather than merely not writing them.
    line->setUnitSingular(QStringLiteral("old"));
    line->setUnitPlural(QStringLiteral("olds"));

    line->setUnit(row.unit, libraryWithBox());

    EXPECT_EQ(line->unit(), row.unit);
    EXPECT_EQ(line->unitSingular(), row.singular);
    EXPECT_EQ(line->unitPlural(), row.plural);
}

const SetUnitRow kSetUnitRows[] = {
    {"custom_unit", Units::customUnitID(kBoxID), "box", "boxes"},
    {"built_in_unit", "hour", "", ""},
    {"free_text", "crate", "", ""},
    {"unknown_custom_unit", Units::customUnitID(uuid(8)), "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, LineItemSetUnit, ::testing::ValuesIn(kSetUnitRows),
    [](const auto &info) { return std::string(info.param.name); });

struct UnitLabelRow
{
    const char *name;
    QString unit;
    QString singular;
    QString plural;
    // The quantity times 1000: 1000 is exactly one and takes the singular, 2500 is two and a half
    // and takes the plural.
    qint64 quantityThousandths;
    QString label;
};

class LineItemUnitLabel : public ::testing::TestWithParam<UnitLabelRow>
{
};

TEST_P(LineItemUnitLabel, prints_the_word_for_the_quantity)
{
    const UnitLabelRow &row = GetParam();
    InMemoryStore store;
    LineItem *line = store.insert<LineItem>();
    line->setUnit(row.unit);
    line->setUnitSingular(row.singular);
    line->setUnitPlural(row.plural);
    line->setQuantityThousandths(row.quantityThousandths);

    EXPECT_EQ(line->unitLabel(DocumentLanguage::english, libraryWithBox()), row.label);
}

// Rows for the order of sources: a built-in unit ignores the copied names, other units use them
// trimmed, and the library is asked when both are empty. With only one copied name, that one is
// printed for either quantity.
const UnitLabelRow kUnitLabelRows[] = {
    {"no_unit", "", "box", "boxes", 1000, ""},
    {"built_in_singular", "hour", "", "", 1000, "hour"},
    {"built_in_plural_ignores_copied_names", "hour", "x", "y", 2500, "hours"},
    {"copied_singular", "crate", "crate", "crates", 1000, "crate"},
    {"copied_plural", "crate", " crate ", "\tcrates", 2000, "crates"},
    {"plural_missing_gives_singular", "crate", "crate", "", 2000, "crate"},
    {"only_plural_whatever_the_quantity", "crate", "", "crates", 1000, "crates"},
    {"no_copied_names_asks_the_library", Units::customUnitID(kBoxID), "", "", 3000, "boxes"},
    {"deleted_custom_unit_prints_nothing", Units::customUnitID(uuid(8)), "", "", 1000, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, LineItemUnitLabel, ::testing::ValuesIn(kUnitLabelRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineItem, lists_its_sub_lines_by_sort_index)
{
    InMemoryStore store;
    LineItem *line = store.insert<LineItem>();
    LineItem *second = store.insert<LineItem>();
    LineItem *first = store.insert<LineItem>();
    // The record inserted first gets the higher index, and the other a negative one, so insertion
    // order would give the wrong list.
    second->setSortIndex(5);
    first->setSortIndex(-2);
    second->setParent(line);
    first->setParent(line);

    EXPECT_EQ(line->sortedChildren(), QList<LineItem *>({first, second}));
}
