#include "core/model/TimeEntry.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(TimeEntry, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<TimeEntry>({
        ACCESSOR(TimeEntry, uuid, setUuid, uuid(0)),
        ACCESSOR(TimeEntry, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(TimeEntry, start, setStart, instant(2)),
        ACCESSOR(TimeEntry, end, setEnd, instant(3)),
        ACCESSOR(TimeEntry, note, setNote, text(4)),
        ACCESSOR(TimeEntry, isBillable, setIsBillable, false),
        ACCESSOR(TimeEntry, invoiceID, setInvoiceID, uuid(6)),
    });
}

TEST(TimeEntry, relationships_round_trip_with_their_inverses)
{
    expectToOne(&TimeEntry::setClient, &TimeEntry::client, &Client::timeEntries);
    expectToOne(&TimeEntry::setProject, &TimeEntry::project, &Project::timeEntries);
}
