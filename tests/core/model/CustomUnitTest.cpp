#include "core/model/CustomUnit.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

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
