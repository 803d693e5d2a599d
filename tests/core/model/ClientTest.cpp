/*
 * Exercises a client's rules against a store held in memory: fallbacks to the business, the blank
 * state, the name written on save, contact order, search and shared numbers. ClientRules holds the
 * store and one business in Germany; its helpers create clients for that business and contacts
 * with a chosen sort index. Some answers come straight from the edited client, while others need a
 * save first, because the person name is written during the save. The last test uses a store with
 * a broken table to check that a failed delete leaves nothing half done.
 */
#include "core/model/Client.h"

#include "core/model/Business.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/TimeEntry.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace RecordTesting;

TEST(Client, attributes_round_trip_through_their_accessors)
{
    // The last digits of each value are its position in the list, such as 102 for the third row
    // and 118 for the nineteenth, so swapped accessors are noticed. The hourly rate is too large
    // for 32 bits.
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
    // Each call names the add, remove and list methods of one relationship and the getter at its
    // other end, so both sides are checked to stay in step.
    expectToMany(&Client::addToContacts, &Client::removeFromContacts, &Client::contacts,
        &ContactPerson::client);
    expectToMany(&Client::addToDocuments, &Client::removeFromDocuments, &Client::documents,
        &Document::client);
    expectToMany(&Client::addToTimeEntries, &Client::removeFromTimeEntries, &Client::timeEntries,
        &TimeEntry::client);
}

namespace {

class ClientRules : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so business already points to a record here.
    ClientRules() { business->setCountryCode(QStringLiteral("DE")); }

    // The business is passed to create because a new client takes its country from it.
    Client *client(const QString &name = QString())
    {
        Client *made = Client::create(store.context(), *business);
        made->setName(name);
        return made;
    }

    // Sets the sort index by hand instead of going through addContact, so tests can build gaps and
    // an order that differs from the order of insertion.
    ContactPerson *contact(Client *owner, qint32 sortIndex, const QString &name = QString())
    {
        auto *person = store.insert<ContactPerson>();
        person->setSortIndex(sortIndex);
        person->setName(name);
        owner->addToContacts(person);
        return person;
    }

    // Must stay declared before business, whose initialiser inserts into this store; members are
    // initialised in the order of declaration.
    InMemoryStore store;
    Business *business = store.insert<Business>();
};

} // namespace

TEST_F(ClientRules, a_new_client_has_the_business_country_and_is_blank)
{
    Client *made = client();

    EXPECT_TRUE(made->isInserted());
    EXPECT_FALSE(made->id().isNull());
    EXPECT_TRUE(made->createdAt().has_value());
    EXPECT_EQ(made->countryCode(), u"DE");
    EXPECT_EQ(made->kind(), ClientKind::organization);
    // This value means that the client has no terms of its own, and effectivePaymentTermsDays then
    // uses those of the business.
    EXPECT_EQ(made->paymentTermsDays(), Client::defaultPaymentTerms);
    EXPECT_TRUE(made->isBlank());
    EXPECT_EQ(made->displayName(), u"Untitled Client");
}

TEST_F(ClientRules, any_entered_text_a_contact_or_a_document_makes_a_client_not_blank)
{
    // Each entry is applied alone to a new client. The contact and the document hold no typed
    // text, so it is their presence that counts.
    const std::pair<const char *, std::function<void(Client *)>> entries[] = {
        {"name",
            [](Client *c) {
                c->setName(QStringLiteral("Acme"));
            }},
        {"last name",
            [](Client *c) {
                c->setLastName(QStringLiteral("Lovelace"));
            }},
        {"notes",
            [](Client *c) {
                c->setNotes(QStringLiteral("\nnote"));
            }},
        {"tax id",
            [](Client *c) {
                c->setTaxID(QStringLiteral("12/345"));
            }},
        {"contact",
            [](Client *c) {
                c->addContact();
            }},
        {"document",
            [this](Client *c) {
                c->addToDocuments(store.insert<Document>());
            }},
    };
    for (const auto &[what, enter] : entries) {
        SCOPED_TRACE(what);
        Client *made = client();

        enter(made);

        EXPECT_FALSE(made->isBlank());
    }

    // A name of white space, a currency, an hourly rate and a kind leave the client blank, and the
    // display name falls back as for a client with no name.
    Client *spaces = client(QStringLiteral(" \n\t"));
    spaces->setCurrencyCode(QStringLiteral("CHF"));
    spaces->setHourlyRateMinorUnits(5000);
    spaces->setKind(ClientKind::person);
    EXPECT_TRUE(spaces->isBlank()) << "only untyped settings and white space";
    EXPECT_EQ(spaces->displayName(), u"Untitled Client");
}

TEST_F(ClientRules, kind_reads_every_raw_value_but_one_as_organization)
{
    Client *made = client();
    // The raw value comes from storage and may be one this code does not know. kind() reads 2 and
    // -1 as organization instead of failing, whereas clientKindFromRawValue reports an unknown
    // value as nullopt.
    const std::pair<qint16, ClientKind> rows[] = {{0, ClientKind::organization},
        {1, ClientKind::person}, {2, ClientKind::organization}, {-1, ClientKind::organization}};
    for (const auto &[raw, kind] : rows) {
        made->setKindRaw(raw);
        EXPECT_EQ(made->kind(), kind) << raw;
    }
    EXPECT_EQ(clientKindFromRawValue(2), std::nullopt);
    EXPECT_EQ(title(ClientKind::person), u"Person");
}

TEST_F(ClientRules, a_person_name_is_written_to_name_on_save_and_organizations_keep_theirs)
{
    Client *person = client();
    person->setKind(ClientKind::person);
    person->setFirstName(QStringLiteral(" Ada\t"));
    Client *organization = client(QStringLiteral("Acme GmbH"));
    // A person's names on an organization must not replace its own name on save.
    organization->setFirstName(QStringLiteral("Grace"));
    organization->setLastName(QStringLiteral("Hopper"));

    EXPECT_EQ(person->personName(), u"Ada");
    EXPECT_EQ(store.saveAndReload(person)->name(), u"Ada");
    // The save in the line above covered the whole context, so the organization only has to be
    // read back.
    EXPECT_EQ(store.reloaded(organization)->name(), u"Acme GmbH");

    // First and last name are joined with one space. With only a first name, as above, no space is
    // left at the end.
    person->setFirstName(QStringLiteral("Augusta Ada"));
    person->setLastName(QStringLiteral("King"));
    EXPECT_EQ(store.saveAndReload(person)->name(), u"Augusta Ada King");

    // If saving set the name even when it was equal, the context would be left with changes after
    // each save.
    store.context()->save();
    EXPECT_FALSE(store.context()->hasChanges()) << "an equal name is not written again";
}

TEST_F(ClientRules, currency_language_and_terms_fall_back_to_the_business)
{
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setLanguageCode(QStringLiteral("de"));
    business->setPaymentTermsDays(14);
    // The new client has no currency, language or terms of its own, so the three answers below
    // come from the business.
    Client *made = client();

    EXPECT_EQ(made->effectiveCurrencyCode(*business), u"EUR");
    EXPECT_EQ(made->effectiveLanguage(*business), DocumentLanguage::german);
    EXPECT_EQ(made->effectivePaymentTermsDays(*business), 14);

    made->setCurrencyCode(QStringLiteral("CHF"));
    // "xx" is no known language, so it is treated like a missing one and the business's German
    // still applies.
    made->setLanguageCode(QStringLiteral("xx"));
    made->setPaymentTermsDays(0);
    EXPECT_EQ(made->effectiveCurrencyCode(*business), u"CHF");
    EXPECT_EQ(made->effectiveLanguage(*business), DocumentLanguage::german);
    EXPECT_EQ(made->effectivePaymentTermsDays(*business), 0) << "due at once is the client's own";

    made->setLanguageCode(QStringLiteral("fr"));
    EXPECT_EQ(made->effectiveLanguage(*business), DocumentLanguage::french);
    // With an unknown code on both the client and the business, the last resort is English.
    made->setLanguageCode(QStringLiteral("xx"));
    business->setLanguageCode(QStringLiteral("yy"));
    EXPECT_EQ(made->effectiveLanguage(*business), DocumentLanguage::english);
}

TEST_F(ClientRules, a_new_contact_goes_after_the_highest_sort_index)
{
    Client *empty = client();
    Client *filled = client();
    // The indexes have a gap and are added out of order. The next index is the highest plus one, 5
    // + 1 = 6, not the number of contacts, which would give 3 and put the new contact before the
    // one at 5.
    contact(filled, 5);
    contact(filled, 0);
    contact(filled, 1);

    EXPECT_EQ(empty->addContact()->sortIndex(), 0);
    ContactPerson *added = filled->addContact();

    EXPECT_EQ(added->sortIndex(), 6);
    EXPECT_EQ(added->client(), filled);
    QList<qint32> order;
    for (const ContactPerson *person : filled->sortedContacts())
        order.append(person->sortIndex());
    EXPECT_EQ(order, QList<qint32>({0, 1, 5, 6}));
}

TEST_F(ClientRules, search_needs_every_word_ignoring_case_and_diacritics)
{
    Client *acme = client(QStringLiteral("Acme GmbH"));
    acme->setCity(QStringLiteral("Berlin"));
    acme->setNumber(QStringLiteral("C-0042"));
    contact(acme, 0, QStringLiteral("Jürgen Müller"));
    // Words may match in different fields: "ACME" in the name and "berlin" in the city. A
    // contact's name is searched too. "muller" finds "Müller" because the accent is dropped, but
    // "Mueller" does not, as ü is not spelled out as ue. A search of only white space has no words
    // and so matches.
    const std::pair<QString, bool> rows[] = {
        {QStringLiteral("ACME berlin"), true},
        {QStringLiteral("muller"), true},
        {QStringLiteral("c-0042"), true},
        {QString(), true},
        {QStringLiteral(" \t "), true},
        {QStringLiteral("acme hamburg"), false},
        {QStringLiteral("Mueller"), false},
    };
    for (const auto &[search, matches] : rows)
        EXPECT_EQ(acme->matches(search), matches) << search.toStdString();
}

TEST_F(ClientRules, clients_with_the_same_number_find_each_other)
{
    Client *first = client();
    first->setNumber(QStringLiteral("C-0001"));
    Client *second = client();
    second->setNumber(QStringLiteral("C-0001"));
    Client *padded = client();
    padded->setNumber(QStringLiteral(" C-0001\t"));
    Client *otherCase = client();
    otherCase->setNumber(QStringLiteral("c-0001"));
    Client *blank = client();
    blank->setNumber(QStringLiteral("  "));
    store.context()->save();
    Client *alone = client();
    alone->setNumber(QStringLiteral("C-0002"));

    EXPECT_EQ(first->clientSharingNumber(), second);
    EXPECT_EQ(second->clientSharingNumber(), first);
    // Two clients carry this number and the lookup promises no order, so either one is right.
    const Client *found = padded->clientSharingNumber();
    EXPECT_TRUE(found == first || found == second) << "its own number is trimmed first";
    EXPECT_EQ(otherCase->clientSharingNumber(), nullptr) << "case counts";
    EXPECT_EQ(blank->clientSharingNumber(), nullptr);
    // The lookup must leave out the client that asks, or this one would find itself.
    EXPECT_EQ(alone->clientSharingNumber(), nullptr);
}

TEST(Client, a_delete_the_store_cannot_answer_changes_nothing_and_can_be_tried_again)
{
    FailingStore store;
    Context *context = store.context();
    Client *client = context->insertNew<Client>();
    ContactPerson *contact = client->addContact();
    // The document makes the delete depend on the store: its reference to the client has to be
    // cleared, so the client's documents must be read.
    context->insertNew<Document>()->setClient(client);
    // Saved before the table is broken, so that hasChanges below can only report what the failed
    // delete left behind.
    context->save();
    store.breakTable("Document");

    EXPECT_THROW(context->deleteObject(client), StoreError);

    EXPECT_FALSE(client->isDeleted());
    // The contact would be deleted along with its client, so it must not stay marked when the
    // delete fails.
    EXPECT_FALSE(contact->isDeleted());
    EXPECT_FALSE(context->hasChanges());
    // The second try has to reach the store again, which shows that the first left no mark that
    // would make it stop early.
    EXPECT_THROW(context->deleteObject(client), StoreError);
}
