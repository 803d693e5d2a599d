/*
 * Saves a SavedView and reads its attributes back in a second context, then checks that the list
 * for one document kind is filtered and sorted.
 */
#include "core/model/SavedView.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(SavedView, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<SavedView>({
        ACCESSOR(SavedView, uuid, setUuid, uuid(0)),
        ACCESSOR(SavedView, name, setName, text(1)),
        ACCESSOR(SavedView, listKindRaw, setListKindRaw, qint16(102)),
        ACCESSOR(SavedView, status, setStatus, text(3)),
        ACCESSOR(SavedView, period, setPeriod, text(4)),
        ACCESSOR(SavedView, tag, setTag, text(5)),
        ACCESSOR(SavedView, projectID, setProjectID, uuid(6)),
        ACCESSOR(SavedView, sortIndex, setSortIndex, qint32(100007)),
    });
}

TEST(SavedView, lists_the_views_of_one_list_by_sort_index)
{
    InMemoryStore store;
    auto view = [&](DocumentKind kind, qint32 index) {
        SavedView *record = store.insert<SavedView>();
        record->setListKindRaw(rawValue(kind));
        record->setSortIndex(index);
        return record;
    };
    SavedView *later = view(DocumentKind::quote, 4);
    // Has the lowest index of the three, so it would head the result if the kind were not
    // filtered. The quotes go in as 4, then 2, and must come out as 2, then 4.
    view(DocumentKind::invoice, 1);
    SavedView *first = view(DocumentKind::quote, 2);

    EXPECT_EQ(
        SavedView::all(DocumentKind::quote, store.context()), QList<SavedView *>({first, later}));
}
