#include "core/model/LineItem.h"

#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(LineItem, attributes_round_trip_through_their_accessors)
{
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
    expectToMany(&LineItem::addToChildren, &LineItem::removeFromChildren, &LineItem::children,
        &LineItem::parent);
    expectToOne(&LineItem::setParent, &LineItem::parent, &LineItem::children);
}
