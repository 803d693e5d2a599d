/*
 * Checks that Discount's accessors return what was set and that its link to a Document is mirrored
 * in that document's discounts, using the shared RecordTesting helpers.
 */
#include "core/model/Discount.h"

#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Discount, attributes_round_trip_through_their_accessors)
{
    // No two values match, so accessors wired to the wrong attribute show up.
    expectRoundTrip<Discount>({
        ACCESSOR(Discount, uuid, setUuid, uuid(0)),
        ACCESSOR(Discount, title, setTitle, text(1)),
        ACCESSOR(Discount, kindRaw, setKindRaw, qint16(102)),
        ACCESSOR(Discount, basisPoints, setBasisPoints, qint32(100003)),
        ACCESSOR(Discount, amountMinorUnits, setAmountMinorUnits, qint64(5000000004LL)),
        ACCESSOR(Discount, sortIndex, setSortIndex, qint32(100005)),
    });
}

TEST(Discount, relationships_round_trip_with_their_inverses)
{
    expectToOne(&Discount::setDocument, &Discount::document, &Document::discounts);
}
