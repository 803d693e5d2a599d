/*
 * Covers the stored side of Project, meaning its attributes and its two to-many links, and then
 * what is derived from it: the display name, the sorted list and the lookup by identifier. Records
 * are made in an in-memory store that each test owns.
 */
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

TEST(Project, shows_a_blank_name_as_untitled)
{
    InMemoryStore store;
    Project *project = store.insert<Project>();

    // Spaces and tabs alone count as blank; around a real name they are trimmed from what is
    // shown.
    project->setName(QStringLiteral(" \t "));
    EXPECT_EQ(project->displayName(), QStringLiteral("Untitled Project"));
    project->setName(QStringLiteral("  Garden\t"));
    EXPECT_EQ(project->displayName(), QStringLiteral("Garden"));
}

TEST(Project, lists_by_name_in_standard_order_leaving_out_archived_ones)
{
    InMemoryStore store;
    // Inserts in an order that differs from the expected one, so the lists below cannot come out
    // right by chance.
    auto project = [&](const char *name, bool archived) {
        Project *record = store.insert<Project>();
        record->setName(QString::fromLatin1(name));
        record->setIsArchived(archived);
        return record;
    };
    Project *ten = project("Project 10", false);
    Project *two = project("project 2", false);
    Project *nine = project("Project 9", false);
    Project *untitled = project("   ", false);
    Project *archived = project("Archive", true);
    store.context()->save();
    const QLocale english(QLocale::English);

    // Digits compare as numbers and case is ignored, giving 2, 9, 10 although "project 2" is in
    // lower case. The blank name sorts by its shown text, "Untitled Project", hence after the
    // others and not before them.
    EXPECT_EQ(Project::all(store.context(), false, english),
        QList<Project *>({two, nine, ten, untitled}));
    EXPECT_EQ(Project::all(store.context(), true, english),
        QList<Project *>({archived, two, nine, ten, untitled}));
}

TEST(Project, finds_one_by_its_identifier)
{
    InMemoryStore store;
    Project *project = store.insert<Project>();

    EXPECT_EQ(Project::find(project->uuid(), store.context()), project);
    EXPECT_EQ(Project::find(uuid(1), store.context()), nullptr);
    // A null identifier finds nothing, even with a project in the store.
    EXPECT_EQ(Project::find(QUuid(), store.context()), nullptr);
}
