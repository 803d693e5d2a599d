#include "core/model/Client.h"

#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Client, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<Client>({
        ACCESSOR(Client, uuid, setUuid, uuid(0)),
        ACCESSOR(Client, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Client, kindRaw, setKindRaw, qint16(102)),
        ACCESSOR(Client, number, setNumber, text(3)),
        ACCESSOR(Client, name, setName, text(4)),
        ACCESSOR(Client, firstName, setFirstName, text(5)),
        ACCESSOR(Client, lastName, setLastName, text(6)),
        ACCESSOR(Client, email, setEmail, text(7)),
        ACCESSOR(Client, phone, setPhone, text(8)),
        ACCESSOR(Client, website, setWebsite, text(9)),
        ACCESSOR(Client, notes, setNotes, text(10)),
        ACCESSOR(Client, addressLine, setAddressLine, text(11)),
        ACCESSOR(Client, postalCode, setPostalCode, text(12)),
        ACCESSOR(Client, city, setCity, text(13)),
        ACCESSOR(Client, state, setState, text(14)),
        ACCESSOR(Client, countryCode, setCountryCode, text(15)),
        ACCESSOR(Client, currencyCode, setCurrencyCode, text(16)),
        ACCESSOR(Client, languageCode, setLanguageCode, text(17)),
        ACCESSOR(Client, paymentTermsDays, setPaymentTermsDays, qint16(118)),
        ACCESSOR(Client, vatID, setVatID, text(19)),
        ACCESSOR(Client, taxID, setTaxID, text(20)),
        ACCESSOR(Client, hourlyRateMinorUnits, setHourlyRateMinorUnits, qint64(5000000021LL)),
    });
}

TEST(Client, relationships_round_trip_with_their_inverses)
{
    expectToMany(&Client::addToContacts, &Client::removeFromContacts, &Client::contacts,
        &ContactPerson::client);
    expectToMany(&Client::addToDocuments, &Client::removeFromDocuments, &Client::documents,
        &Document::client);
    expectToMany(&Client::addToTimeEntries, &Client::removeFromTimeEntries, &Client::timeEntries,
        &TimeEntry::client);
}
