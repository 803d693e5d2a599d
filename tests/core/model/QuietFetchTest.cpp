/*
 * Checks both sides of QuietFetch: a store whose table is broken yields an empty list or a null
 * pointer instead of an exception, and a working one yields matches in the requested order.
 */
#include "core/model/QuietFetch.h"

#include "core/model/Project.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

TEST(QuietFetch, a_failing_store_reads_as_nothing_found)
{
    FailingStore store;
    store.breakTable("Project");

    EXPECT_TRUE(QuietFetch::all<Project>(store.context(), FetchRequest()).isEmpty());
    EXPECT_EQ(QuietFetch::first<Project>(store.context(), FetchRequest()), nullptr);
}

TEST(QuietFetch, first_is_the_first_match_in_the_request_order)
{
    InMemoryStore store;
    // B goes in before A, so only sorting by name puts A first. Neither is saved, so the fetch
    // must also see pending records.
    Project *b = store.insert<Project>();
    b->setName(QStringLiteral("B"));
    Project *a = store.insert<Project>();
    a->setName(QStringLiteral("A"));
    FetchRequest request;
    request.sortDescriptors = {{QStringLiteral("name"), true}};

    EXPECT_EQ(QuietFetch::all<Project>(store.context(), request), QList<Project *>({a, b}));
    EXPECT_EQ(QuietFetch::first<Project>(store.context(), request), a);
    request.predicate = Predicate::equal(QStringLiteral("name"), QStringLiteral("C"));
    EXPECT_EQ(QuietFetch::first<Project>(store.context(), request), nullptr);
}
