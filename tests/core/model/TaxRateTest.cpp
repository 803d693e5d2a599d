#include "core/model/TaxRate.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(TaxRate, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<TaxRate>({
        ACCESSOR(TaxRate, uuid, setUuid, uuid(0)),
        ACCESSOR(TaxRate, name, setName, text(1)),
        ACCESSOR(TaxRate, basisPoints, setBasisPoints, qint32(100002)),
        ACCESSOR(TaxRate, isDefault, setIsDefault, true),
        ACCESSOR(TaxRate, sortIndex, setSortIndex, qint32(100004)),
    });
}
