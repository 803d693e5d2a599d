#include "core/model/Project.h"

#include "core/model/Document.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Project, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<Project>({
        ACCESSOR(Project, uuid, setUuid, uuid(0)),
        ACCESSOR(Project, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Project, name, setName, text(2)),
        ACCESSOR(Project, isArchived, setIsArchived, true),
    });
}

TEST(Project, relationships_round_trip_with_their_inverses)
{
    expectToMany(&Project::addToDocuments, &Project::removeFromDocuments, &Project::documents,
        &Document::project);
    expectToMany(&Project::addToTimeEntries, &Project::removeFromTimeEntries, &Project::timeEntries,
        &TimeEntry::project);
}
