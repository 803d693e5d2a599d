/*
 * Adds a sample client with a draft invoice and a draft quote to a store, takes them out again and
 * checks what is left at each stage. SampleData::add returns the uuids of what it made, and
 * SampleData::remove works from that Added value, which is also checked as JSON. The fixture saves
 * a business first, so a later hasChanges() speaks only for the calls under test. A separate suite
 * breaks one table at a time and expects a failed add to throw and leave no pending changes.
 */
#include "core/sample/SampleData.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/values/JSON.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <gtest/gtest.h>

namespace {

template<class T>
QList<T *> all(Context *context)
{
    return context->fetchAs<T>(FetchRequest {});
}

// Null means that no document has the uuid, which the remove tests take as proof of deletion.
Document *documentWithUuid(Context *context, const QUuid &uuid)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), uuid);
    const QList<Document *> found = context->fetchAs<Document>(request);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class SampleDataTest : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so the business already exists. The sample
    // client is expected to carry its country: the AT set here must come back from
    // client->countryCode().
    SampleDataTest()
    {
        business->setCountryCode(u"AT"_qs);
        context->save();
    }

    // Reads the next number of a kind without taking it, so two calls must agree if nothing was
    // issued between them.
    QString peek(NumberedKind kind) const
    {
        return Numbering::peek(kind, now, nullptr, *business, Numbering::calendar()).number;
    }

    // The declaration order matters: context comes from store and business from context, and C++
    // initialises members in the order they are declared.
    DocumentStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(u"de_DE"_qs));
    // One instant serves the whole test, so add, the number preview and the issue date check
    // cannot land on different days when a run crosses midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(SampleDataTest, add_uses_up_no_number)
{
    const QString client = peek(NumberedKind::client);
    const QString invoice = peek(NumberedKind::invoice);
    const QString quote = peek(NumberedKind::quote);

    (void)SampleData::add(context, now);

    EXPECT_EQ(peek(NumberedKind::client), client);
    EXPECT_EQ(peek(NumberedKind::invoice), invoice);
    EXPECT_EQ(peek(NumberedKind::quote), quote);
}

TEST_F(SampleDataTest, add_makes_the_client_and_two_draft_documents_and_saves)
{
    const SampleData::Added added = SampleData::add(context, now);

    // add has to save by itself; a pending change here would mean it left that to the caller.
    EXPECT_FALSE(context->hasChanges());
    const QList<Client *> clients = all<Client>(context);
    ASSERT_EQ(clients.size(), 1);
    const Client *client = clients.first();
    EXPECT_EQ(added.client, client->uuid());
    EXPECT_EQ(client->number(), u"SAMPLE");
    EXPECT_EQ(client->name(), u"Sample Client");
    EXPECT_EQ(client->email(), u"client@example.com");
    EXPECT_EQ(client->addressLine(), u"1 Example Street");
    EXPECT_EQ(client->city(), u"Sampletown");
    EXPECT_EQ(client->countryCode(), u"AT");

    ASSERT_EQ(added.documents.size(), 2);
    struct Expected
    {
        DocumentKind kind;
        const char *number;
        QList<std::pair<int64_t, int64_t>> lines;
        int64_t net;
    };
    // Quantities are in thousandths and prices in minor units, so the invoice comes to 1000 ×
    // 120000 / 1000 + 2000 × 15000 / 1000 = 120000 + 30000 = 150000. The order matches
    // added.documents: invoice first, then quote.
    const Expected expected[] = {
        {DocumentKind::invoice, "SAMPLE-1", {{1000, 120000}, {2000, 15000}}, 150000},
        {DocumentKind::quote, "SAMPLE-2", {{1000, 60000}}, 60000},
    };
    for (int i = 0; i < 2; ++i) {
        const Document *document = documentWithUuid(context, added.documents[i]);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->kind(), expected[i].kind);
        EXPECT_EQ(document->number(), QString::fromLatin1(expected[i].number));
        EXPECT_EQ(document->status(), DocumentStatus::draft);
        // Compares pointers, so the document must lead to the very object the fetch above
        // returned.
        EXPECT_EQ(document->client(), client);
        EXPECT_TRUE(document->introText().startsWith(u"This is a sample "));
        // Both instants are reduced to calendar days, since only the day of issue has to match.
        const DayCalendar calendar = Numbering::calendar();
        EXPECT_EQ(calendar.day(document->issueDate().value()), calendar.day(now));
        QList<std::pair<int64_t, int64_t>> lines;
        for (const LineItem *line : document->sortedItems())
            lines.append({line->quantityThousandths(), line->unitPriceMinorUnits()});
        EXPECT_EQ(lines, expected[i].lines);
        EXPECT_EQ(DocumentTotals::calculate(*document).net, expected[i].net);
    }
    EXPECT_EQ(
        documentWithUuid(context, added.documents[0])->sortedItems()[1]->title(), u"Hosting setup");
}

// A store whose table breaks after the business was saved, failing the final save ("Document",
// "LineItem") or a step before it ("TaxRate").
class SampleDataFailure : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SampleDataFailure, leaves_no_sample_record_and_throws)
{
    FailingStore store;
    Context *context = store.context();
    (void)Business::current(context, QLocale(u"en_US"_qs));
    // The business is written while the tables still work, so that the failure comes from add and
    // not from this setup.
    context->save();
    store.breakTable(GetParam());

    EXPECT_ANY_THROW((void)SampleData::add(context));

    EXPECT_TRUE(all<Client>(context).isEmpty());
    // Objects left pending would be written by the caller's next save, bringing back part of the
    // sample set.
    EXPECT_FALSE(context->hasChanges());
    // The check reads the Document table, so it is left out for the row that breaks it. QByteArray
    // makes this a comparison of text; two plain char pointers would compare addresses.
    if (QByteArray(GetParam()) != "Document") {
        EXPECT_TRUE(all<Document>(context).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SampleDataFailure,
    ::testing::Values("Document", "LineItem", "TaxRate"),
    [](const auto &info) { return std::string(info.param); });

TEST(SampleData, added_reads_and_writes_its_json)
{
    const QUuid client = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_qs);
    const QUuid document = QUuid::fromString(u"00000000-0000-0000-0000-000000000001"_qs);
    const SampleData::Added added {client, {document, client}};

    // Uuids are written in upper case without braces, unlike the default text of QUuid.
    EXPECT_EQ(added.encoded(),
        QByteArray("{\"client\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"documents\":["
                   "\"00000000-0000-0000-0000-000000000001\","
                   "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"]}"));
    EXPECT_EQ(SampleData::Added::decoding(added.encoded()), added);
    // Reading accepts lower case too, and an empty document list is valid as long as its key is
    // there.
    EXPECT_EQ(SampleData::Added::decoding(
                  "{\"client\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"documents\":[]}"),
        (SampleData::Added {client, {}}));
    // A root that is no object, a missing document list, a braced uuid or one bad uuid in the list
    // fails the whole decoding, so no partly filled Added comes back.
    for (const char *bad : {"", "[]", "{\"client\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"}",
             "{\"client\":\"{6f9619ff-8b86-d011-b42d-00c04fc964ff}\",\"documents\":[]}",
             "{\"client\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"documents\":[\"x\"]}"}) {
        EXPECT_EQ(SampleData::Added::decoding(bad), std::nullopt) << bad;
    }
}

// What the user did with the sample set before removing it.
struct RemoveRow
{
    const char *name;
    // A plain function pointer takes only lambdas without captures, so each row gets what it needs
    // through the arguments.
    void (*arrange)(Context *context, const SampleData::Added &added, Client *client);
    bool clientStays;
};

// WithParamInterface adds the rows to the existing fixture, which keeps its store and saved
// business.
class SampleDataRemove : public SampleDataTest, public ::testing::WithParamInterface<RemoveRow>
{
};

TEST_P(SampleDataRemove, deletes_the_documents_and_the_client_unless_it_has_others)
{
    const RemoveRow &row = GetParam();
    const SampleData::Added added = SampleData::add(context, now);
    Client *client = all<Client>(context).first();
    row.arrange(context, added, client);
    // Saving the arrangement first means that changes found after remove are its own.
    context->save();

    SampleData::remove(added, context);

    EXPECT_FALSE(context->hasChanges());
    for (const QUuid &uuid : added.documents)
        EXPECT_EQ(documentWithUuid(context, uuid), nullptr);
    EXPECT_EQ(all<Client>(context).size(), row.clientStays ? 1 : 0);

    // Removing the same set twice must do nothing more, even though its uuids now lead to no
    // document.
    SampleData::remove(added, context);

    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(all<Client>(context).size(), row.clientStays ? 1 : 0);
}

const RemoveRow kRemoveRows[] = {
    {"untouched", [](Context *, const SampleData::Added &, Client *) {}, false},
    {"documents_already_deleted",
        [](Context *context, const SampleData::Added &added, Client *) {
            for (const QUuid &uuid : added.documents)
                context->deleteObject(documentWithUuid(context, uuid));
        },
        false},
    {"sent_and_paid_samples_go",
        [](Context *context, const SampleData::Added &added, Client *) {
            // A status past draft does not protect a sample document from removal.
            documentWithUuid(context, added.documents[0])->setStatus(DocumentStatus::paid);
            documentWithUuid(context, added.documents[1])->setStatus(DocumentStatus::sent);
        },
        false},
    {"a_document_of_the_user_keeps_the_client",
        [](Context *context, const SampleData::Added &, Client *client) {
            auto session = DocumentSession::newDocument(
                DocumentKind::invoice, client, context, QDateTime::currentDateTimeUtc());
            session->save();
        },
        true},
};

INSTANTIATE_TEST_SUITE_P(Table, SampleDataRemove, ::testing::ValuesIn(kRemoveRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleDataTest, remove_keeps_the_client_of_an_unsaved_invoice_in_the_editor)
{
    const SampleData::Added added = SampleData::add(context, now);
    Client *client = all<Client>(context).first();
    // The new invoice is not saved yet, so remove has to notice a client that is in use only by an
    // open session.
    auto session = DocumentSession::newDocument(DocumentKind::invoice, client, context, now);

    SampleData::remove(added, context);

    EXPECT_FALSE(client->isDeleted());
    session->save();
    EXPECT_EQ(session->document()->client()->uuid(), client->uuid());
}

TEST_F(SampleDataTest, remove_unbills_time_billed_on_the_sample_invoice)
{
    const SampleData::Added added = SampleData::add(context, now);
    auto *entry = context->insertNew<TimeEntry>();
    // The entry refers to the invoice by uuid, so remove has to clear the reference or it would
    // point to a deleted document.
    entry->setInvoiceID(added.documents[0]);
    context->save();

    SampleData::remove(added, context);

    EXPECT_TRUE(entry->invoiceID().isNull());
    EXPECT_FALSE(context->hasChanges());
}
