/*
 * Checks that a contact person's fields and its link to a client come back as they were set.
 */
#include "core/model/ContactPerson.h"

#include "core/model/Client.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

// The sort index of 100005 does not fit in 16 bits, so a narrowed field would be noticed.
TEST(ContactPerson, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<ContactPerson>({
        ACCESSOR(ContactPerson, uuid, setUuid, uuid(0)),
        ACCESSOR(ContactPerson, name, setName, text(1)),
        ACCESSOR(ContactPerson, role, setRole, text(2)),
        ACCESSOR(ContactPerson, email, setEmail, text(3)),
        ACCESSOR(ContactPerson, phone, setPhone, text(4)),
        ACCESSOR(ContactPerson, sortIndex, setSortIndex, qint32(100005)),
    });
}

TEST(ContactPerson, relationships_round_trip_with_their_inverses)
{
    // Setting the client must also list the person in that client's contacts.
    expectToOne(&ContactPerson::setClient, &ContactPerson::client, &Client::contacts);
}
