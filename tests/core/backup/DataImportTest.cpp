/*
 * Checks how an export file is merged into a library that may already hold some of its records. A
 * test exports a filled store or builds a file by hand, imports it into a context, and then
 * compares both the summary and the records themselves. Most tests use importArchive, which does
 * everything in one call; two drive DataArchive::Import by calling step until it returns true and
 * read the summary afterwards. An import leaves its changes pending in the context, so the tests
 * save them or roll them back.
 */
#include "core/backup/DataArchive.h"

#include "core/backup/Backups.h"
#include "core/documents/Payments.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/values/Units.h"
#include "tests/core/backup/BackupTesting.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The spelling exports use for uuids: upper case without braces. Tests that need another spelling
// lower it themselves.
QString idText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString idText(const Record *record)
{
    return idText(record->uuidValue(u"uuid"));
}

// An export file holding `records` (entity name to its records).
QByteArray archiveOf(const JSON::Object &records, const JSON &modelVersion = JSON(10))
{
    // The version is a text on purpose, and neither an app nor a moment is given: files built here
    // are imported all the same, so reading depends on none of these.
    JSON::Object members {{"format", JSON("Quillmoor Export")}, {"version", JSON("anything")}};
    JSON::Object entities;
    for (auto entry = records.begin(); entry != records.end(); ++entry)
        entities.insert(entry.key(), *entry);
    members.insert("records", JSON(entities));
    // A null value leaves the member out altogether, which is how a test gets a file that names no
    // model version.
    if (!modelVersion.isNull())
        members.insert("modelVersion", modelVersion);
    return JSON(members).encoded();
}

JSON recordsList(std::initializer_list<JSON::Object> records)
{
    JSON::Array list;
    for (const JSON::Object &record : records)
        list.append(JSON(record));
    return JSON(list);
}

QString freshId()
{
    return idText(QUuid::createUuid());
}

// Holds two separate libraries: `context` is usually where a file comes from and `target` where it
// goes. Neither is filled or saved until a test does so.
class DataImportTest : public ::testing::Test
{
protected:
    static QList<Record *> all(Context &context, const QString &entity)
    {
        // Only the entity is set, with no order asked for, so tests with several records look for
        // the one they want by its content.
        FetchRequest request;
        request.entityName = entity;
        return context.fetch(request);
    }

    static Record *only(Context &context, const QString &entity)
    {
        const QList<Record *> records = all(context, entity);
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and
        // can't be used in a function that returns one. With no record the result is null, with
        // several it is the first.
        EXPECT_EQ(records.size(), 1) << entity.toStdString();
        return records.value(0);
    }

    // Every record of the export, by entity and then by uuid, for comparing libraries.
    static QMap<QString, QMap<QString, JSON>> contents(Context &context)
    {
        // Exporting gives a form in which two stores can be compared although their Record objects
        // differ. The moment and the app version are dropped, as only `records` is read.
        const JSON archive = JSON::parsing(
            DataArchive::exportArchive(context, "1", QDateTime::currentDateTimeUtc()));
        QMap<QString, QMap<QString, JSON>> result;
        const JSON::Object records = *archive["records"]->object();
        for (auto entity = records.begin(); entity != records.end(); ++entity) {
            // An entity gets an entry only once it has a record, so empty entities don't appear in
            // the result. Keying by uuid makes the order of the export irrelevant.
            for (const JSON &record : *entity->array())
                result[entity.key()].insert(*record["uuid"]->string(), record);
        }
        return result;
    }

    // A small library: a named business, a client, a project, two documents (one
    // with a line and a sub-line, one with a payment), a tax rate, a custom unit, a
    // catalog item using both, a counter and a time entry.
    void fill(Context &context)
    {
        // Inserts without saving: a caller that needs the records in the store must save it
        // afterwards.
        Record *business = context.insertNewObject("Business");
        business->setStringValue(u"name", "Hollow Oak Studio");
        business->setBinaryValue(u"logoData", QByteArray(5000, '\x89'));
        Record *client = context.insertNewObject("Client");
        client->setStringValue(u"name", "Fenwick & Daughters");
        Record *project = context.insertNewObject("Project");
        project->setStringValue(u"name", "Rebrand");
        Record *first = context.insertNewObject("Document");
        first->setStringValue(u"number", "INV-2025-001");
        first->setInt64Value(u"cachedTotalMinorUnits", 119000);
        first->setToOne(u"client", client);
        first->setToOne(u"project", project);
        Record *second = context.insertNewObject("Document");
        second->setStringValue(u"number", "INV-2025-002");
        second->setToOne(u"client", client);
        second->setDateValue(u"sentAt",
            QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53, 120), QTimeZone::utc()));
        Record *line = context.insertNewObject("LineItem");
        line->setToOne(u"document", first);
        line->setInt64Value(u"unitPriceMinorUnits", 100000);
        Record *subLine = context.insertNewObject("LineItem");
        subLine->setToOne(u"document", first);
        subLine->setToOne(u"parent", line);
        Record *payment = context.insertNewObject("Payment");
        payment->setToOne(u"document", second);
        Record *rate = context.insertNewObject("TaxRate");
        rate->setInt32Value(u"basisPoints", 1900);
        Record *unit = context.insertNewObject("CustomUnit");
        unit->setStringValue(u"singular", "session");
        Record *item = context.insertNewObject("CatalogItem");
        // The catalog item refers to its rate by a plain uuid value and to its unit by an ID
        // inside a text, not by relationships. An import that finds either under another uuid has
        // to rewrite these values as well as the links.
        item->setUuidValue(u"taxRateID", rate->uuidValue(u"uuid"));
        item->setStringValue(u"unit", Units::customUnitID(unit->uuidValue(u"uuid")));
        Record *counter = context.insertNewObject("NumberSequence");
        counter->setStringValue(u"key", "invoice-2025");
        counter->setInt64Value(u"lastValue", 2);
        Record *entry = context.insertNewObject("TimeEntry");
        entry->setToOne(u"project", project);
        entry->setToOne(u"client", client);
    }

    // Each context comes from the store declared just above it, so this order of members has to
    // stay.
    Store store {DataModel::model(), Store::Location::inMemory(), BackupTesting::quietStore()};
    Context *context = store.viewContext();
    Store other {DataModel::model(), Store::Location::inMemory(), BackupTesting::quietStore()};
    Context *target = other.viewContext();
};

TEST_F(DataImportTest, an_export_adds_nothing_to_its_own_store_and_everything_to_an_empty_one)
{
    fill(*context);
    store.save();
    const QByteArray file = DataArchive::exportArchive(*context, "1", QDateTime::currentDateTimeUtc());

    // Every record is already here under its own uuid, so all of them are skipped and the context
    // is left without changes.
    const DataArchive::Summary again = DataArchive::importArchive(file, *context);
    EXPECT_EQ(again.text(), "Nothing new to add: everything in the file is already here.");
    EXPECT_TRUE(again.added.isEmpty());
    // Compares the skipped records entity by entity with what the library holds. An entity missing
    // from the summary reads as 0, which is right when the library has none of it either.
    const QMap<QString, qint64> counts = Backups::counts(*context);
    for (auto count = counts.begin(); count != counts.end(); ++count)
        EXPECT_EQ(again.skipped.value(count.key()), count.value()) << count.key().toStdString();
    EXPECT_FALSE(context->hasChanges());

    const DataArchive::Summary whole = DataArchive::importArchive(file, *target);
    EXPECT_TRUE(whole.skipped.isEmpty());
    // The text names only some kinds of record. The lines, the payment, the tax rate, the unit,
    // the counter and the business were added too, but aren't mentioned.
    EXPECT_EQ(whole.text(), "Added 2 documents, 1 client, 1 catalog item, 1 time entry and 1 project.");
    other.save();
    EXPECT_EQ(contents(*target), contents(*context));
    // Finds the one line that has a parent; the fetch promises no position for it. Its links show
    // that relationships were rebuilt between the new records and not merely stored as ids.
    Record *subLine = nullptr;
    for (Record *line : all(*target, "LineItem"))
        subLine = line->toOne(u"parent") ? line : subLine;
    ASSERT_TRUE(subLine);
    EXPECT_EQ(subLine->toOne(u"document")->stringValue(u"number"), "INV-2025-001");
    EXPECT_EQ(subLine->toOne(u"document")->toMany(u"items").size(), 2);
}

TEST_F(DataImportTest, a_business_without_a_name_takes_the_files_details_and_one_with_a_name_stays)
{
    fill(*context);
    // The source wasn't saved, so the export has to include records that are still pending; the
    // texts expected below count them.
    const QByteArray file = DataArchive::exportArchive(*context, "1", QDateTime::currentDateTimeUtc());
    struct Case
    {
        QString name;
        bool filled;
    };
    // A name of nothing but white space counts as no name, so " \t " is filled just like the empty
    // one, while "Ann" keeps its own details.
    for (const Case &each : {Case {"", true}, Case {" \t ", true}, Case {"Ann", false}}) {
        SCOPED_TRACE(each.name.toStdString());
        Store fresh(DataModel::model(), Store::Location::inMemory(), BackupTesting::quietStore());
        Record *business = fresh.viewContext()->insertNewObject("Business");
        business->setStringValue(u"name", each.name);
        business->setStringValue(u"footerNote", "Thanks");
        // Kept to show that filling changes the business already here and doesn't replace it: it
        // keeps its uuid and stays the only one. That is why the summary counts it as skipped even
        // when it was filled.
        const QUuid ownId = business->uuidValue(u"uuid");
        fresh.save();

        const DataArchive::Summary summary = DataArchive::importArchive(file, *fresh.viewContext());
        EXPECT_EQ(summary.filledBusiness, each.filled);
        EXPECT_EQ(summary.skipped.value("Business"), 1);
        EXPECT_EQ(summary.added.value("Business"), 0);
        // Compares pointers: the very record made above must still be the library's one business.
        EXPECT_EQ(only(*fresh.viewContext(), "Business"), business);
        EXPECT_EQ(business->uuidValue(u"uuid"), ownId);
        EXPECT_EQ(business->stringValue(u"name"), each.filled ? "Hollow Oak Studio" : each.name);
        EXPECT_EQ(business->binaryValue(u"logoData").size(), each.filled ? 5000 : 0);
        // The file has no footer note: a filled business takes the default.
        EXPECT_EQ(business->stringValue(u"footerNote"), each.filled ? "" : "Thanks");
        EXPECT_EQ(summary.text(),
            each.filled ? "Added 2 documents, 1 client, 1 catalog item, 1 time entry and 1 "
                          "project. Your business details were filled in from the file."
                        : "Added 2 documents, 1 client, 1 catalog item, 1 time entry and 1 "
                          "project.");
    }
}

TEST_F(DataImportTest, content_finds_projects_rates_units_and_counters_and_links_follow_them)
{
    Record *project = target->insertNewObject("Project");
    project->setStringValue(u"name", "Rebrand");
    // Has an empty name, to show that the file's blank project isn't taken for it.
    Record *unnamed = target->insertNewObject("Project");
    Record *rate = target->insertNewObject("TaxRate");
    rate->setInt32Value(u"basisPoints", 1900);
    Record *unit = target->insertNewObject("CustomUnit");
    unit->setStringValue(u"singular", "Session");
    // The two counters lie on either side of the file's value of 41, one below it with 12 and one
    // above it with 50.
    Record *low = target->insertNewObject("NumberSequence");
    low->setStringValue(u"key", "invoice-2025");
    low->setInt64Value(u"lastValue", 12);
    Record *high = target->insertNewObject("NumberSequence");
    high->setStringValue(u"key", "quote-2025");
    high->setInt64Value(u"lastValue", 50);
    other.save();

    const QString projectId = freshId(), blankId = freshId(), rateId = freshId(),
                  unitId = freshId(), itemId = freshId(), documentId = freshId();
    // All ids in the file are fresh, so nothing can be found by uuid and only content can match.
    // Case and outer white space don't count: "  REBRAND" with an ideographic space after it finds
    // "Rebrand", "session " finds "Session" and "Invoice-2025" finds "invoice-2025". The tax rate
    // has only its 1900 basis points to be found by. The other records refer to these file ids,
    // which then have to be led to the records found.
    const QByteArray file = archiveOf({
        {"Project",
            recordsList({{{"uuid", JSON(projectId)}, {"name", JSON("  REBRAND\u3000")}},
                {{"uuid", JSON(blankId)}, {"name", JSON(" ")}}})},
        {"TaxRate", recordsList({{{"uuid", JSON(rateId)}, {"basisPoints", JSON(1900)}}})},
        {"CustomUnit", recordsList({{{"uuid", JSON(unitId)}, {"singular", JSON("session ")}}})},
        {"NumberSequence",
            recordsList({{{"uuid", JSON(freshId())}, {"key", JSON("Invoice-2025")},
                             {"lastValue", JSON(41)}},
                {{"uuid", JSON(freshId())}, {"key", JSON("quote-2025")}, {"lastValue", JSON(41)}}})},
        {"CatalogItem",
            recordsList({{{"uuid", JSON(itemId)}, {"taxRateID", JSON(rateId)},
                {"unit", JSON("custom:" + unitId)}}})},
        {"Document",
            recordsList({{{"uuid", JSON(documentId)}, {"project", JSON(projectId)}}})},
        {"LineItem",
            recordsList({{{"uuid", JSON(freshId())}, {"document", JSON(documentId)},
                {"catalogItemID", JSON(itemId)}, {"unit", JSON("custom:" + unitId.toLower())}}})},
        {"TimeEntry",
            recordsList({{{"uuid", JSON(freshId())}, {"project", JSON(blankId)}},
                {{"uuid", JSON(freshId())}, {"project", JSON(projectId)}}})},
        {"SavedView", recordsList({{{"uuid", JSON(freshId())}, {"projectID", JSON(projectId)}}})},
    });

    const DataArchive::Summary summary = DataArchive::importArchive(file, *target);
    EXPECT_EQ(summary.skipped,
        (QMap<QString, int> {{"Project", 1}, {"TaxRate", 1}, {"CustomUnit", 1},
            {"NumberSequence", 2}}));
    EXPECT_EQ(summary.added.value("Project"), 1) << "an empty name is never found by content";
    // A counter that is found keeps the larger value: 12 against 41 becomes 41, and 50 against 41
    // stays 50. An import can move a counter forward but not back.
    EXPECT_EQ(low->int64Value(u"lastValue"), 41);
    EXPECT_EQ(high->int64Value(u"lastValue"), 50);
    EXPECT_EQ(all(*target, "TaxRate").size(), 1);
    EXPECT_EQ(all(*target, "CustomUnit").size(), 1);

    Record *item = only(*target, "CatalogItem");
    // The file's id for the rate exists nowhere in this library, so the item must now carry the
    // uuid of the rate found here.
    EXPECT_EQ(item->uuidValue(u"taxRateID"), rate->uuidValue(u"uuid"));
    EXPECT_EQ(item->stringValue(u"unit"), Units::customUnitID(unit->uuidValue(u"uuid")));
    Record *line = only(*target, "LineItem");
    // The line item spelled the unit's id in lower case, so ids inside such texts are matched
    // without regard to case.
    EXPECT_EQ(line->stringValue(u"unit"), Units::customUnitID(unit->uuidValue(u"uuid")));
    // The catalog item was added under the file's own uuid, so the reference to it needs no
    // rewriting.
    EXPECT_EQ(line->uuidValue(u"catalogItemID"), QUuid::fromString(itemId)) << "added: kept";
    EXPECT_EQ(only(*target, "Document")->toOne(u"project"), project);
    EXPECT_EQ(only(*target, "SavedView")->uuidValue(u"projectID"), project->uuidValue(u"uuid"));
    // Gathers the projects of both time entries, as their order isn't given. One follows the
    // project found by name; the other belongs to the blank project that was added, not to
    // `unnamed`.
    QList<Record *> projectsOfEntries;
    for (Record *entry : all(*target, "TimeEntry"))
        projectsOfEntries.append(entry->toOne(u"project"));
    EXPECT_TRUE(projectsOfEntries.contains(project));
    EXPECT_FALSE(projectsOfEntries.contains(unnamed));
}

TEST_F(DataImportTest, added_documents_sharing_an_existing_number_are_counted)
{
    Document *existing = target->insertNew<Document>();
    existing->setNumber("INV-7");
    other.save();
    // Each call makes a fresh uuid, so these documents are added and not skipped; only their
    // numbers can meet.
    const auto document = [](int kind, const QString &number) {
        return JSON::Object {
            {"uuid", JSON(freshId())}, {"kindRaw", JSON(kind)}, {"number", JSON(number)}};
    };
    struct Case
    {
        JSON records;
        int shared;
        QString ending;
    };
    // A number is shared only between kinds that are counted together. In the first case the kinds
    // 0, 1 and 3 all bring "INV-7", yet only one is counted, and the empty number is never shared.
    // In the second the kinds 0 and 2 both count, and the space in " INV-7" makes no difference.
    const Case cases[] = {
        {recordsList({document(0, "INV-7"), document(1, "INV-7"), document(3, "INV-7"),
             document(0, "")}),
            1, "Added 4 documents. 1 of them has a number one of yours already has."},
        {recordsList({document(0, " INV-7"), document(2, "INV-7")}), 2,
            "Added 2 documents. 2 of them have numbers one of yours already has."},
    };
    for (const Case &each : cases) {
        const DataArchive::Summary summary
            = DataArchive::importArchive(archiveOf({{"Document", each.records}}), *target);
        EXPECT_EQ(summary.sharedNumbers, each.shared);
        EXPECT_EQ(summary.text(), each.ending);
        // Takes back the added documents, so the next case again meets only the saved "INV-7".
        target->rollback();
    }
}

// A library's export grown large: each document's number is looked up once, not against
// every pending document of the import, so that this finishes in seconds.
TEST_F(DataImportTest, a_large_export_is_imported_in_steps_with_its_shared_numbers)
{
    Document *existing = target->insertNew<Document>();
    // The number that i = 7 gets below, padded to five digits, so exactly one document of the file
    // meets one of the library's.
    existing->setNumber("INV-00007");
    other.save();
    constexpr int count = 20000;
    const QString client = freshId();
    JSON::Array documents;
    JSON::Array lines;
    // For example, i = 998 and i = 999 both get "INV-00998". With 20000 documents this happens 20
    // times, the last time at 19998 and 19999. Each line names the document made in the same
    // round.
    for (int i = 0; i < count; ++i) {
        // Every thousandth repeats the number of the one before it.
        const int numbered = i % 1000 == 999 ? i - 1 : i;
        const QString id = freshId();
        documents.append(JSON(JSON::Object {{"uuid", JSON(id)}, {"kindRaw", JSON(0)},
            {"number", JSON(QStringLiteral("INV-%1").arg(numbered, 5, 10, QChar(u'0')))},
            {"client", JSON(client)}}));
        lines.append(JSON(JSON::Object {{"uuid", JSON(freshId())}, {"document", JSON(id)}}));
    }
    const QByteArray file = archiveOf({{"Client", recordsList({{{"uuid", JSON(client)}}})},
        {"Document", JSON(documents)}, {"LineItem", JSON(lines)}});

    // The file is read and checked first, then worked through in steps. The loop records progress
    // only after steps that left something to do, so the finished value of 1 isn't in the list and
    // is checked separately.
    DataArchive::Import import(DataArchive::readArchive(file), *target);
    QList<double> progress;
    while (!import.step(500))
        progress.append(import.progress());

    // 20 repeats, counted on both sides, and the one the library already had.
    EXPECT_EQ(import.summary().sharedNumbers, 2 * 20 + 1);
    EXPECT_EQ(import.summary().added,
        (QMap<QString, int> {{"Client", 1}, {"Document", count}, {"LineItem", count}}));
    // The file has 40001 records. Steps that took about 1000 each, twice what was asked for, would
    // already give too few reports to pass.
    EXPECT_GT(progress.size(), 40);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.first(), 0);
    EXPECT_LT(progress.last(), 1);
    EXPECT_EQ(import.progress(), 1);
    const QList<Record *> added = all(*target, "LineItem");
    ASSERT_EQ(added.size(), count);
    // Links must hold across steps: 20000 lines and their documents can't all have been handled in
    // the same one. The document is tested for null before its client is asked for.
    EXPECT_TRUE(std::all_of(added.begin(), added.end(), [](Record *line) {
        const Record *document = line->toOne(u"document");
        return document && document->toOne(u"client");
    }));
}

// The window's import compares the file with holdings a reader read on its own thread: the
// records it finds are named by the reader's IDs, and none of them is made in the context.
TEST_F(DataImportTest, holdings_read_by_a_reader_find_records_here_without_making_them)
{
    // Two stores have to open the same library, which needs files, as each in-memory store stands
    // alone. Declared before the stores, the directory is removed only after they are destroyed.
    QTemporaryDir directory;
    Store library(DataModel::model(), Store::Location::directory(directory.path()),
        BackupTesting::quietStore());
    fill(*library.viewContext());
    library.save();
    const QByteArray file = DataArchive::exportArchive(
        *library.viewContext(), "1", QDateTime::currentDateTimeUtc());
    // The document that `fill` gives a payment. The second import below adds another payment to
    // it, which makes two.
    const Record *invoice = nullptr;
    for (Record *document : all(*library.viewContext(), "Document"))
        invoice = document->stringValue(u"number") == u"INV-2025-002" ? document : invoice;
    ASSERT_TRUE(invoice);
    const QString invoiceID = idText(invoice);
    Store::Options readOnly = BackupTesting::quietStore();
    readOnly.readOnly = true;
    Store reader(DataModel::model(), Store::Location::directory(directory.path()), readOnly);
    // A new context that has made no records yet, so whatever is registered in it afterwards was
    // made by the import.
    const std::unique_ptr<Context> window = library.newContext();

    // The holdings are read through the read-only store while the changes go to the window's
    // context. A step of 3 is smaller than the file, so what is known of the holdings has to last
    // from one step to the next.
    DataArchive::Import same(
        DataArchive::readArchive(file), *window, DataArchive::holdings(*reader.viewContext()));
    while (!same.step(3)) { }

    EXPECT_TRUE(same.summary().added.isEmpty());
    // Only the business and the entities that can be found by content may be made here, as their
    // values have to be looked at. Documents, clients, lines and the rest are recognised by uuid
    // from the holdings alone.
    for (const Record *made : window->registeredObjects())
        EXPECT_TRUE(made->entity().name == u"Business" || made->entity().name == u"NumberSequence"
            || made->entity().name == u"TaxRate" || made->entity().name == u"CustomUnit"
            || made->entity().name == u"Project")
            << made->entity().name.toStdString() << " made to compare it";

    // The payment is new but belongs to the invoice already in the library, so its link has to
    // lead to a record the import merely knows from the holdings.
    const JSON::Object payment {{"uuid", JSON(freshId())}, {"amountMinorUnits", JSON(500)},
        {"document", JSON(invoiceID)}};
    DataArchive::Import gaining(DataArchive::readArchive(archiveOf({{"Payment", recordsList({payment})},
                                    {"Document", recordsList({{{"uuid", JSON(invoiceID)}}})}})),
        *window, DataArchive::holdings(*reader.viewContext()));
    while (!gaining.step(1)) { }

    EXPECT_EQ(gaining.summary().added, (QMap<QString, int> {{"Payment", 1}}));
    EXPECT_EQ(gaining.summary().skipped, (QMap<QString, int> {{"Document", 1}}));
    const QList<Record *> payments = all(*window, "Payment");
    ASSERT_EQ(payments.size(), 2);
    // Compares object IDs because the window's context has its own object for the invoice,
    // separate from the one in the library's view context. A missing link gives an empty ID, so
    // the check fails without following a null pointer.
    for (const Record *made : payments) {
        const Record *linked = made->toOne(u"document");
        EXPECT_EQ(linked ? linked->objectID() : ObjectID(), invoice->objectID());
    }
}

TEST_F(DataImportTest, an_invoice_here_that_gains_lines_or_payments_works_its_figures_out_again)
{
    auto *invoice = target->insertNew<Document>();
    invoice->setNumber("INV-1");
    invoice->setStatus(DocumentStatus::sent);
    Record *line = target->insertNewObject("LineItem");
    line->setToOne(u"document", invoice);
    line->setInt64Value(u"unitPriceMinorUnits", 10000);
    // Brings the stored figures up to date before the import, so that the invoice starts from a
    // total of 10000 with nothing paid.
    Payments::refreshFigures(*invoice);
    other.save();
    const QString added = freshId();
    const JSON::Object payment {{"uuid", JSON(freshId())}, {"amountMinorUnits", JSON(12000)},
        {"date", JSON("2025-03-14T08:00:00Z")}, {"document", JSON(idText(invoice))}};
    // Names only its parent line and no document, so the invoice that gains it has to be found by
    // way of that line.
    const JSON::Object subLine {{"uuid", JSON(freshId())}, {"unitPriceMinorUnits", JSON(2000)},
        {"parent", JSON(idText(line))}};
    // A document the file adds keeps the figures it brings.
    const JSON::Object newDocument {{"uuid", JSON(added)}, {"number", JSON("INV-2")},
        {"cachedPaidMinorUnits", JSON(7)}};
    const JSON::Object itsPayment {{"uuid", JSON(freshId())}, {"amountMinorUnits", JSON(500)},
        {"document", JSON(added)}};

    // The export of another library that holds this invoice and its line too.
    const JSON::Object sameInvoice {{"uuid", JSON(idText(invoice))}, {"number", JSON("INV-1")}};
    const JSON::Object sameLine {{"uuid", JSON(idText(line))}, {"document", JSON(idText(invoice))}};
    (void)DataArchive::importArchive(archiveOf({{"Payment", recordsList({payment, itsPayment})},
                                         {"LineItem", recordsList({sameLine, subLine})},
                                         {"Document", recordsList({sameInvoice, newDocument})}}),
        *target);

    // The line's 10000 and the new sub-line's 2000 make 12000. The payment of 12000 covers exactly
    // that, so the invoice goes from sent to paid. A payment set against the old total, or a total
    // without the sub-line, would give other figures.
    EXPECT_EQ(invoice->cachedTotalMinorUnits(), 12000);
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 12000);
    EXPECT_EQ(invoice->statusRaw(), rawValue(DocumentStatus::paid));
    // The added document keeps the 7 it came with, although the file also brings a payment of 500
    // for it. Only documents that were here before the import are worked out again.
    for (Record *record : all(*target, "Document")) {
        if (record != invoice)
            EXPECT_EQ(static_cast<Document *>(record)->cachedPaidMinorUnits(), 7);
    }
}

TEST_F(DataImportTest, summary_texts)
{
    using Summary = DataArchive::Summary;
    // Each summary is written out as the added records, the skipped ones, the count of shared
    // numbers and whether the business was filled, in that order.
    struct Case
    {
        Summary summary;
        QString text;
    };
    // Kinds without a wording of their own, such as tax rates and units, are counted together as
    // "records" only when no named kind was added: 2 and 1 give "Added 3 records.", while the 9
    // lines beside a document and projects go unmentioned. The named kinds follow a fixed order,
    // not that of the map. A filled business alone is enough to replace the "Nothing new" text.
    const Case cases[] = {
        {Summary {}, "Nothing new to add: everything in the file is already here."},
        {Summary {{}, {{"Client", 4}}, 0, false},
            "Nothing new to add: everything in the file is already here."},
        {Summary {{{"TaxRate", 2}, {"CustomUnit", 1}}, {}, 0, false}, "Added 3 records."},
        {Summary {{{"TaxRate", 1}}, {}, 0, false}, "Added 1 records."},
        {Summary {{{"Client", 1}}, {}, 0, false}, "Added 1 client."},
        {Summary {{{"Project", 3}, {"Document", 1}, {"LineItem", 9}}, {}, 0, false},
            "Added 1 document and 3 projects."},
        {Summary {{}, {{"Business", 1}}, 0, true},
            "Your business details were filled in from the file."},
    };
    for (const Case &each : cases)
        EXPECT_EQ(each.summary.text(), each.text);
}

TEST_F(DataImportTest, files_that_are_no_readable_export_change_nothing)
{
    using Kind = DataArchive::Failure::Kind;
    const JSON::Object fine {{"Client", recordsList({{{"uuid", JSON(freshId())}}})}};
    // Takes a file that can be imported and changes one top-level member, so a failure can only
    // come from that member. A null value removes it.
    const auto with = [&](const QString &key, const JSON &value) {
        JSON::Object top = *JSON::parsing(archiveOf(fine)).object();
        if (value.isNull())
            top.remove(key);
        else
            top.insert(key, value);
        return JSON(top).encoded();
    };
    struct Case
    {
        QByteArray bytes;
        // Empty when the file is expected to be imported.
        std::optional<Kind> failure;
    };
    // The structure is judged before the version: the malformed client list without a model
    // version is no export, while a sound file without one counts as newer. Anything but a whole
    // number up to 10 also counts as newer, so 9.5 and the text "10" are refused although neither
    // is above 10, and -3 is accepted. Records of an unknown entity still have to be objects.
    const Case cases[] = {
        {"", Kind::notAnExport},
        {"{\"format\": ", Kind::notAnExport},
        {"[]", Kind::notAnExport},
        {"{\"modelVersion\": 99999999999999999999999}", Kind::notAnExport},
        {with("format", {}), Kind::notAnExport},
        {with("format", JSON("Other Export")), Kind::notAnExport},
        {with("format", JSON(1)), Kind::notAnExport},
        {with("records", {}), Kind::notAnExport},
        {with("records", JSON(JSON::Array())), Kind::notAnExport},
        {with("records", JSON(JSON::Object {{"Client", JSON(1)}})), Kind::notAnExport},
        {with("records", JSON(JSON::Object {{"Nothing", JSON(JSON::Array {JSON(1)})}})),
            Kind::notAnExport},
        {archiveOf({{"Client", JSON(JSON::Object())}}, {}), Kind::notAnExport},
        {archiveOf(fine, {}), Kind::newerVersion},
        {archiveOf(fine, JSON(11)), Kind::newerVersion},
        {archiveOf(fine, JSON("10")), Kind::newerVersion},
        {archiveOf(fine, JSON(9.5)), Kind::newerVersion},
        {archiveOf(fine, JSON(-3)), std::nullopt},
        {archiveOf(fine, JSON(10)), std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.bytes.toStdString());
        try {
            // Reaching the next line means that nothing was thrown, so it must be a case without
            // an expected failure.
            DataArchive::importArchive(each.bytes, *target);
            EXPECT_FALSE(each.failure);
            EXPECT_EQ(all(*target, "Client").size(), 1);
        } catch (const DataArchive::Failure &failure) {
            // Has to be an ASSERT, because the next line reads the optional.
            ASSERT_TRUE(each.failure);
            EXPECT_EQ(failure.kind(), *each.failure);
            EXPECT_FALSE(target->hasChanges());
        }
        // Removes the client a successful case added. The next case uses the same uuid and would
        // otherwise find it already here.
        target->rollback();
    }
    EXPECT_EQ(DataArchive::Failure::notAnExport().message(),
        "This file isn't a Quillmoor export, or it's damaged.");
    EXPECT_EQ(DataArchive::Failure::newerVersion().message(),
        "This export was made by a newer version of the app. Update the app to import it.");
}

TEST_F(DataImportTest, outside_values_that_would_corrupt_the_library_are_passed_over)
{
    Record *client = target->insertNewObject("Client");
    client->setStringValue(u"name", "Kept");
    other.save();
    const QString documentId = freshId(), twiceId = freshId(), firstLine = freshId(),
                  secondLine = freshId();
    // Each record breaks one expectation about outside data: repeated and missing ids, numbers
    // that are fractional or far too large, an id of the wrong entity, Base64 with a line break,
    // and two lines that are each other's parent. The import is expected to go on and pass over
    // just the value concerned, not to refuse the file.
    const QByteArray file = archiveOf({
        {"Client",
            recordsList({
                {{"uuid", JSON(idText(client).toLower())}, {"name", JSON("Renamed")}},
                {{"uuid", JSON(twiceId)}, {"name", JSON("First")}, {"kindRaw", JSON(65536)},
                    {"paymentTermsDays", JSON(14.5)}, {"hourlyRateMinorUnits", JSON(1e300)},
                    {"createdAt", JSON("2025-03-14T08:26:53Z")}},
                {{"uuid", JSON(twiceId.toLower())}, {"name", JSON("Second")}},
                {},
                {{"name", JSON("No id")}},
            })},
        {"Project", recordsList({{{"uuid", JSON(twiceId)}, {"name", JSON("Shares an id")}}})},
        {"Document",
            recordsList({{{"uuid", JSON(documentId)}, {"client", JSON(twiceId)},
                {"project", JSON(idText(client))}, {"sentAt", JSON("2025-03-14T08:26:53.5Z")}}})},
        {"Business",
            recordsList({{{"uuid", JSON(freshId())}, {"logoData", JSON("iVBO\nRw0K")},
                {"paymentTermsDays", JSON(true)}}})},
        {"LineItem",
            recordsList({{{"uuid", JSON(firstLine)}, {"parent", JSON(secondLine)},
                             {"document", JSON(documentId)}},
                {{"uuid", JSON(secondLine)}, {"parent", JSON(firstLine)},
                    {"document", JSON(documentId)}}})},
    });

    const DataArchive::Summary summary = DataArchive::importArchive(file, *target);
    // Of the five clients in the file one is added and two are skipped. The two without a uuid
    // appear in neither count.
    EXPECT_EQ(summary.skipped.value("Client"), 2) << "a lower-case id and a repeated id";
    EXPECT_EQ(summary.added.value("Client"), 1);
    EXPECT_EQ(client->stringValue(u"name"), "Kept");
    Record *added = nullptr;
    // Picks out the client that isn't `client`; the first of the two records sharing an id is the
    // one that was added.
    for (Record *each : all(*target, "Client"))
        added = each == client ? added : each;
    ASSERT_TRUE(added);
    EXPECT_EQ(added->stringValue(u"name"), "First");
    EXPECT_EQ(added->int16Value(u"kindRaw"), 0);
    // 14.5 is neither rounded nor cut to 14: the field keeps the value a new client has. The rate
    // of 1e300, which no 64-bit integer can hold, likewise stays 0.
    EXPECT_EQ(added->int16Value(u"paymentTermsDays"), -1);
    EXPECT_EQ(added->int64Value(u"hourlyRateMinorUnits"), 0);
    EXPECT_NE(added->dateValue(u"createdAt"),
        QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc()))
        << "a date without fractions is not read";

    Record *document = only(*target, "Document");
    EXPECT_EQ(document->toOne(u"client"), added);
    EXPECT_EQ(document->toOne(u"project"), nullptr) << "a client's id names no project";
    // A fraction of one digit is read as a part of a second, so ".5" means 500 milliseconds and
    // not 5.
    EXPECT_EQ(document->dateValue(u"sentAt"),
        QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53, 500), QTimeZone::utc()));
    // The project has the same uuid as the client added above. Ids are compared within an entity,
    // so it is added and not taken for a repeat.
    EXPECT_EQ(only(*target, "Project")->stringValue(u"name"), "Shares an id");

    Record *business = only(*target, "Business");
    EXPECT_TRUE(business->binaryValue(u"logoData").isNull()) << "Base64 with a line break";
    EXPECT_EQ(business->int16Value(u"paymentTermsDays"), 1);

    const QList<Record *> lines = all(*target, "LineItem");
    ASSERT_EQ(lines.size(), 2);
    // Both lines are added, but each names the other as its parent. Once one link is made the
    // other would close the circle, so exactly one remains; which one is left open here.
    const int linked = int(std::count_if(lines.begin(), lines.end(),
        [](const Record *line) { return line->toOne(u"parent") != nullptr; }));
    EXPECT_EQ(linked, 1) << "the link that would close a cycle is left out";
    other.save();
}

} // namespace
