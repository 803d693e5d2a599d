/*
 * Builds a small demonstration set in the store, records which records it made, and takes them out
 * again. Adding works through nested contexts, where a client and then its documents are filled in
 * and passed upward one save at a time. The UUIDs collected on the way form a record that can be
 * written as JSON and read back later. Removal relies on that record alone, so it still finds
 * entries whose number, name or text has been edited since.
 */
#include "core/sample/SampleData.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/NumberedKind.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/ObjectID.h"
#include "core/values/JSON.h"

namespace SampleData {

namespace {

struct Line
{
    const char *title;
    // Whole units, scaled to thousandths when the line is written: 2 becomes 2000.
    int64_t quantity;
    int64_t unitPriceMinorUnits;
};

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Takes an optional so that a missing key, a value that is not a string and a malformed UUID all
// end in the same empty result.
std::optional<QUuid> uuidFrom(const std::optional<JSON> &json)
{
    const std::optional<QString> text = json ? json->string() : std::nullopt;
    // QUuid::fromString also accepts the 38-character form in braces; the length check keeps to
    // the bare form that uuidText writes.
    if (!text || text->size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*text);
    // A failed parse yields the null UUID too, so a null result counts as valid only when the text
    // spells out the null UUID itself.
    if (uuid.isNull() && *text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

// Every kind other than quote is counted as an invoice.
NumberedKind numberedKind(DocumentKind kind)
{
    return kind == DocumentKind::quote ? NumberedKind::quote : NumberedKind::invoice;
}

// One sample document made through an editing session over `work`, its reserved number given
// back; saving the session writes into `work` and from there one level up, no further.
QUuid makeDocument(DocumentKind kind, const QString &number, const QString &intro,
    const QList<Line> &lines, const Client *client, Context *work, const QDateTime &now)
{
    const std::unique_ptr<DocumentSession> session
        = DocumentSession::newDocument(kind, client, work, now);
    Document *document = session->document();
    // Has to run before setNumber below, because the number to give back is read from the
    // document. Without a business the step is skipped.
    if (const Business *business = session->business()) {
        Numbering::releaseIfNewest(document->number(), numberedKind(kind),
            document->issueDate().value_or(now), document->client(), *business,
            Numbering::calendar());
    }
    document->setNumber(number);
    document->setIntroText(intro);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first line fills an item the new document already has; only later ones add an item.
        // The list is read again on each pass to include it.
        if (i > 0)
            session->addLine(nullptr, nullptr);
        const QList<LineItem *> items = document->sortedItems();
        // With fewer items than lines, the remaining lines are dropped instead of indexing past
        // the end.
        if (i >= items.size())
            break;
        LineItem *item = items.at(i);
        item->setTitle(QString::fromUtf8(lines[i].title));
        item->setQuantityThousandths(lines[i].quantity * 1000);
        item->setUnitPriceMinorUnits(lines[i].unitPriceMinorUnits);
    }
    session->save();
    return document->uuid().isNull() ? QUuid::createUuid() : document->uuid();
}

// Takes the records of the set (client, documents, their parts, new number sequences) out of
// `context` again when its save failed. None of them ever reached the file, so nothing needs
// saving.
void undo(const QList<ObjectID> &made, Context *context)
{
    for (const ObjectID &id : made) {
        // An id that the context holds no record for is skipped.
        if (Record *record = context->registeredObject(id))
            context->deleteObject(record);
    }
}

} // namespace

JSON Added::toJSON() const
{
    JSON::Array list;
    for (const QUuid &uuid : documents)
        list.append(JSON(uuidText(uuid)));
    return JSON::fromPairs({{QStringLiteral("client"), JSON(uuidText(client))},
        {QStringLiteral("documents"), JSON(list)}});
}

QByteArray Added::encoded() const
{
    return toJSON().encoded();
}

std::optional<Added> Added::fromJSON(const JSON &json)
{
    const std::optional<QUuid> client = uuidFrom(json[QStringLiteral("client")]);
    const std::optional<JSON> list = json[QStringLiteral("documents")];
    const std::optional<JSON::Array> elements = list ? list->array() : std::nullopt;
    if (!client || !elements)
        return std::nullopt;
    Added added {*client, {}};
    for (const JSON &element : *elements) {
        const std::optional<QUuid> uuid = uuidFrom(element);
        // One unreadable element rejects the whole record, so a partial list is never returned. An
        // empty array is accepted and gives no documents.
        if (!uuid)
            return std::nullopt;
        added.documents.append(*uuid);
    }
    return added;
}

std::optional<Added> Added::decoding(const QByteArray &data)
{
    const std::optional<JSON> json = JSON::tryParsing(data);
    return json ? fromJSON(*json) : std::nullopt;
}

Added add(Context *context, const QDateTime &now, const QLocale &locale)
{
    // The set is made two levels below `context`: the sessions' saves write into `work` and
    // `staging`, and `context` receives the whole set at the end, so that a failure on the
    // way leaves it untouched.
    Context staging(context);
    // Declared after its parent so that it is destroyed first.
    Context work(&staging);
    Business *business = Business::current(&work, locale);
    const DayCalendar calendar = Numbering::calendar();

    Client *client = Numbering::createClient(*business, calendar);
    // The client's drawn number is given back while the client still carries it; the fixed one
    // then replaces it.
    if (!client->number().isEmpty()) {
        Numbering::releaseIfNewest(client->number(), NumberedKind::client,
            client->createdAt().value_or(now), nullptr, *business, calendar);
    }
    client->setNumber(QStringLiteral("SAMPLE"));
    client->setName(QStringLiteral("Sample Client"));
    client->setEmail(QString::fromLatin1(clientEmail));
    client->setAddressLine(QStringLiteral("1 Example Street"));
    client->setCity(QStringLiteral("Sampletown"));
    client->setCountryCode(business->countryCode());

    // The lines come to 1 × 120000 + 2 × 15000 = 150000 minor units.
    const QUuid invoice = makeDocument(DocumentKind::invoice, QStringLiteral("SAMPLE-1"),
        QStringLiteral("This is a sample invoice. Change it, or remove it in Settings › General."),
        {{"Website design", 1, 120000}, {"Hosting setup", 2, 15000}}, client, &work, now);
    const QUuid quote = makeDocument(DocumentKind::quote, QStringLiteral("SAMPLE-2"),
        QStringLiteral("This is a sample quote. Change it, or remove it in Settings › General."),
        {{"Logo design", 1, 60000}}, client, &work, now);
    const QUuid clientID = client->uuid().isNull() ? QUuid::createUuid() : client->uuid();

    work.save();
    // The ids are gathered before staging saves, while it still lists the new records as inserted;
    // undo() needs them if the last save fails.
    QList<ObjectID> made;
    for (const Record *record : staging.insertedObjects())
        made.append(record->objectID());
    staging.save();
    try {
        context->save();
    } catch (...) {
        undo(made, context);
        // Rethrows the original exception, so callers see its own type.
        throw;
    }
    return Added {clientID, {invoice, quote}};
}

void remove(const Added &added, Context *context)
{
    QVariantList ids;
    for (const QUuid &uuid : added.documents)
        ids.append(uuid);
    // Documents already deleted by hand are simply not fetched, which makes a repeated removal
    // harmless.
    FetchRequest documents;
    documents.predicate = Predicate::in(QStringLiteral("uuid"), ids);
    for (Document *document : context->fetchAs<Document>(documents)) {
        // Billed time is released by the document's UUID, read here before the record is deleted.
        if (!document->uuid().isNull())
            TimeEntry::unbill(document->uuid(), context);
        context->deleteObject(document);
    }
    context->save();

    // Looked at only after the documents' deletion is saved, so that the sample's own documents do
    // not count as a reason to keep the client.
    FetchRequest clients;
    clients.predicate = Predicate::equal(QStringLiteral("uuid"), added.client);
    for (Client *client : context->fetchAs<Client>(clients)) {
        // An open document that chose the sample client keeps it.
        if (client->documents().isEmpty() && !context->hasPendingLinksBelow(client->objectID()))
            context->deleteObject(client);
    }
    context->save();
}

} // namespace SampleData
