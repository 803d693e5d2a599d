/*
 * Saves a Fee and reads its attributes and its link to a Document back through a second context.
 */
#include "core/model/Fee.h"

#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Fee, attributes_round_trip_through_their_accessors)
{
    // The amount of 5000000002 needs more than 32 bits, so an accessor that narrowed it would fail
    // here.
    expectRoundTrip<Fee>({
        ACCESSOR(Fee, uuid, setUuid, uuid(0)),
        ACCESSOR(Fee, title, setTitle, text(1)),
        ACCESSOR(Fee, amountMinorUnits, setAmountMinorUnits, qint64(5000000002LL)),
        ACCESSOR(Fee, vatBasisPoints, setVatBasisPoints, qint32(100003)),
        ACCESSOR(Fee, sortIndex, setSortIndex, qint32(100004)),
    });
}

TEST(Fee, relationships_round_trip_with_their_inverses)
{
    expectToOne(&Fee::setDocument, &Fee::document, &Document::fees);
}
