/*
 * Checks that a NumberSequence keeps its identifier, key and a last value beyond 32 bits through a
 * save and reload.
 */
#include "core/model/NumberSequence.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(NumberSequence, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<NumberSequence>({
        ACCESSOR(NumberSequence, uuid, setUuid, uuid(0)),
        ACCESSOR(NumberSequence, key, setKey, text(1)),
        ACCESSOR(NumberSequence, lastValue, setLastValue, qint64(5000000002LL)),
    });
}
