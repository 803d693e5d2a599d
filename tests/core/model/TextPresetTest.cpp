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

TEST(TextPreset, reads_an_unknown_kind_as_intro_and_lists_one_kind_in_order)
{
    InMemoryStore store;
    auto preset = [&](qint16 kindRaw, qint32 index) {
        TextPreset *record = store.insert<TextPreset>();
        record->setKindRaw(kindRaw);
        record->setSortIndex(index);
        return record;
    };
    TextPreset *closingLater = preset(1, 9);
    TextPreset *closing = preset(1, 3);
    TextPreset *unknown = preset(2, 0);
    TextPreset *intro = preset(0, 1);

    EXPECT_EQ(unknown->kind(), TextPresetKind::intro);
    EXPECT_EQ(closing->kind(), TextPresetKind::outro);
    EXPECT_EQ(TextPreset::all(TextPresetKind::outro, store.context()),
        QList<TextPreset *>({closing, closingLater}));
    EXPECT_EQ(
        TextPreset::all(TextPresetKind::intro, store.context()), QList<TextPreset *>({intro}));
    intro->setKind(TextPresetKind::outro);
    EXPECT_EQ(intro->kindRaw(), 1);
}
