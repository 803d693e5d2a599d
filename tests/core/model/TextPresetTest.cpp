#include "core/model/TextPreset.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(TextPreset, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<TextPreset>({
        ACCESSOR(TextPreset, uuid, setUuid, uuid(0)),
        ACCESSOR(TextPreset, kindRaw, setKindRaw, qint16(101)),
        ACCESSOR(TextPreset, title, setTitle, text(2)),
        ACCESSOR(TextPreset, text, setText, text(3)),
        ACCESSOR(TextPreset, sortIndex, setSortIndex, qint32(100004)),
    });
}
