/*
 * Turns stored documents, clients, catalog items and projects into entries for quick-open, each a
 * display item with its search keywords, paired with a number that orders it among ties. A builder
 * keeps the context, the start of today, the calendar, the locale and caches of formatted texts,
 * so repeated currencies, names, statuses and days cost little. Documents go first when a full
 * list is made, because reading their rows also counts them per project for the project entries.
 * Records are read on the calling thread; a long list of document rows is then turned into entries
 * by several threads. A store error while documents, clients or catalog items are read in bulk
 * leaves that kind out and keeps the rest.
 */
#include "core/search/SearchEntries.h"

#include "core/csv/CSVWriter.h"
#include "core/documents/DisplayStatus.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/SortedParts.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/Decimal.h"
#include "core/values/LocaleNumbers.h"
#include "core/values/Money.h"
#include "core/values/PlainText.h"

#include <QCollator>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace {

// The value becomes the top bits of an entry's place, so the order here decides which kind comes
// first among entries of equal date and title. Reordering changes the places, and an entry already
// ranked is looked up by its old one.
enum Rank : int64_t { documentRank, clientRank, catalogItemRank, projectRank };

// Rank first, then saved records by primary key, then records not saved yet in the order
// they were made, as a fetch in store order lists them.
int64_t entryPlace(Rank rank, const ObjectID &id)
{
    // Saved keys must stay below 2^52. Subtracting turns temporary keys that count down from zero
    // into places that count up: -1 gives 2^52 + 1 and -2 gives 2^52 + 2, both after the saved
    // records.
    const int64_t key = id.isTemporaryID() ? (int64_t(1) << 52) - id.rawKey() : id.rawKey();
    // The key has to fit in the low 56 bits without a sign, or it would run into the rank. A
    // client with key 7 gets (1 << 56) | 7 = 72057594037927943, above the place of any document.
    return (int64_t(rank) << 56) | key;
}

// Worker threads may be the first to call this: the language runs the static's initialization once
// even then, and afterwards the text is only read.
const QString &entrySeparator()
{
    static const QString text = QStringLiteral(" · ");
    return text;
}

// Each piece isolated: a client's right-to-left name would otherwise take the amount after it
// to its left, and a direction mark in one piece would run on into the next.
QString joinedWithoutEmpty(std::initializer_list<QString> pieces)
{
    QString joined;
    for (const QString &piece : pieces) {
        // Skipping comes before the separator is added, so a gap never doubles it: "C-7", "" and
        // "Bonn" give "C-7 · Bonn", each piece inside its isolates.
        if (piece.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += entrySeparator();
        joined += PlainText::isolated(piece);
    }
    return joined;
}

// The word goes into the keywords only. No default case is given, so compilers that check switches
// over enums can point here when a kind is added. Recurring documents leave document() before this
// is asked.
QString kindWord(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::quote:
        return QStringLiteral("Quote");
    case DocumentKind::creditNote:
        return QStringLiteral("Credit Note");
    case DocumentKind::invoice:
    case DocumentKind::recurring:
        break;
    }
    return QStringLiteral("Invoice");
}

} // namespace

// A given day-text map is used and filled in place, so builders can hand it on to each other; its
// texts depend on locale and time zone, so share it only between builders that agree on both. The
// start of today is fixed here: a builder kept past midnight still judges statuses by the old day.
SearchEntries::SearchEntries(Context *context, const QDateTime &today,
    const DayCalendar &calendar, const QLocale &locale, std::shared_ptr<DayTexts> dayTexts)
    : m_context(context)
    , m_startOfToday(calendar.startOfDay(today))
    , m_calendar(calendar)
    , m_locale(locale)
    , m_dayTexts(dayTexts ? std::move(dayTexts) : std::make_shared<DayTexts>())
{ }

QString SearchEntries::documentID(const QUuid &uuid)
{
    return SearchItem::idOf(SearchItem::Source::document, uuid);
}

QString SearchEntries::clientID(const QUuid &uuid)
{
    return SearchItem::idOf(SearchItem::Source::client, uuid);
}

QString SearchEntries::catalogItemID(const QUuid &uuid)
{
    return SearchItem::idOf(SearchItem::Source::catalogItem, uuid);
}

QString SearchEntries::projectID(const QUuid &uuid)
{
    return SearchItem::idOf(SearchItem::Source::project, uuid);
}

// Both the shown amount and the plain one in the keywords take their digits from here, so the two
// agree on where the decimal point stands.
int SearchEntries::fractionDigits(const QString &currencyCode)
{
    const auto found = m_fractionDigits.constFind(currencyCode);
    if (found != m_fractionDigits.constEnd())
        return *found;
    const int digits = Money::fractionDigits(currencyCode);
    m_fractionDigits.insert(currencyCode, digits);
    return digits;
}

QString SearchEntries::money(int64_t minorUnits, const QString &currencyCode)
{
    // Money::formatted, with the currency's digits and upper-case code worked out once.
    auto upper = m_upperCodes.constFind(currencyCode);
    if (upper == m_upperCodes.constEnd())
        upper = m_upperCodes.insert(currencyCode, currencyCode.toUpper());
    // The minor units are the digits and the negated count is the exponent: 123456 with two digits
    // is 1234.56, with none 123456. The iterator `upper` survives the call to fractionDigits(),
    // which inserts into another hash.
    return LocaleNumbers::formatCurrency(
        Decimal::fromInt64(minorUnits, -fractionDigits(currencyCode)), *upper, m_locale);
}

QString SearchEntries::clientName(const DocumentRow &row)
{
    // This text also reaches the keywords, so typing "no client" finds such documents.
    if (!row.hasClient)
        return QStringLiteral("No client");
    // Many documents share a client: its name is trimmed once.
    const auto found = m_clientNames.constFind(row.clientName);
    // The key is the name as stored, not the client, so clients with the same name share one
    // cached text.
    if (found != m_clientNames.constEnd())
        return *found;
    return *m_clientNames.insert(row.clientName, Client::displayName(row.clientName));
}

QString SearchEntries::statusTitle(const DocumentRow &row)
{
    const DisplayStatus status = displayStatusFromStartOfDay(row, m_startOfToday, m_calendar);
    // Both indexes are raw enum values, so the table needs a slot for each status and each kind. A
    // new value in either enum means checking the table's size.
    QString &title = m_statusTitles[size_t(status)][size_t(rawValue(row.kind()))];
    // An empty slot means not made yet. The `::` is needed because the local variable hides the
    // function of the same name.
    if (title.isEmpty())
        title = ::title(status, row.kind());
    return title;
}

QString SearchEntries::dateText(const QDateTime &date)
{
    // The text shows only the day, and documents spread over far fewer days than instants:
    // each day is formatted once.
    const qint64 instant = date.toMSecsSinceEpoch();
    // Each cached text is keyed by the start of its span and stores the span's end. upper_bound()
    // gives the first span starting after the instant, so the one before it is the only candidate.
    // With spans 0 to 100 and 300 to 400, instant 350 hits the second, while 200 lands on the
    // first and is refused by its end.
    auto found = m_dayTexts->upper_bound(instant);
    if (found != m_dayTexts->begin() && instant < std::prev(found)->second.first)
        return std::prev(found)->second.second;
    const QString text = DateText::abbreviatedDate(date, m_locale, m_calendar.timeZone());
    const QDateTime start = m_calendar.startOfDay(date);
    const std::optional<QDateTime> end = m_calendar.addingDays(1, date);
    if (start.isValid() && end && start <= date && date < *end)
        m_dayTexts->insert_or_assign(
            start.toMSecsSinceEpoch(), std::pair(end->toMSecsSinceEpoch(), text));
    return text;
}

SearchItem SearchEntries::document(const DocumentRow &row, const QString &summary)
{
    const DocumentKind kind = row.kind();
    const QString client = clientName(row);
    const QString currency = row.currencyCode.isEmpty() ? QStringLiteral("EUR") : row.currencyCode;
    const QString moneyText = money(row.cachedTotalMinorUnits, currency);
    const QString plain = CSVWriter::decimal(
        row.cachedTotalMinorUnits, fractionDigits(currency), QStringLiteral("."), false);
    // A currency without fraction digits gives no point, and the whole text then serves as the
    // whole amount. For 1234.56 the keywords hold "1234", "1234.56" and the locale's own form, so
    // an amount can be typed plainly or as shown.
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = point < 0 ? plain : plain.left(point);
    const QString amountWords = whole + u' ' + plain + u' ' + moneyText;
    const QString projectAndTags = row.projectName + u' ' + row.tags;
    // A template has neither status nor issue date in its entry: it shows its recurrence instead
    // and ranks by its creation date. Its amount, project and tags can be searched but are not
    // shown.
    if (kind == DocumentKind::recurring) {
        return SearchItem(documentID(row.uuid), SearchKind::recurring,
            row.title.isEmpty() ? QStringLiteral("Untitled Recurring Invoice") : row.title,
            PlainText::isolated(client) + entrySeparator() + summary, QStringLiteral("repeat"),
            client + QStringLiteral(" recurring ") + amountWords + u' ' + projectAndTags,
            row.createdAt, row.uuid);
    }
    // Only a quote shows its own title, after its number, as in "Q-12 · Roof". For invoices and
    // credit notes the title is in no part of the entry, so it can't be searched.
    const QString title = kind == DocumentKind::quote && !row.title.isEmpty()
        ? PlainText::isolated(row.number) + entrySeparator() + PlainText::isolated(row.title)
        : row.number;
    const QString status = statusTitle(row);
    const QString issued = row.issueDate ? dateText(*row.issueDate) : QString();
    const QString image = kind == DocumentKind::quote ? QStringLiteral("doc.richtext")
        : kind == DocumentKind::creditNote            ? QStringLiteral("arrow.uturn.backward.circle")
                                                      : QStringLiteral("doc.text");
    // Credit notes are listed as invoices and so share that kind's limit in the results; their
    // image and keyword tell them apart. A missing issue date drops out of the subtitle and ranks
    // the entry among the undated, last.
    return SearchItem(documentID(row.uuid),
        kind == DocumentKind::quote ? SearchKind::quote : SearchKind::invoice,
        title, joinedWithoutEmpty({client, moneyText, status, issued}), image,
        client + u' ' + kindWord(kind) + u' ' + amountWords + u' ' + projectAndTags,
        row.issueDate, row.uuid);
}

// Returns the number of fetched documents per project, or nothing after a store error, which makes
// addProjects() ask the store for each count. With `only` set the counts cover just those rows, so
// they are not a project's full totals.
std::optional<QHash<QUuid, qsizetype>> SearchEntries::addDocuments(
    QList<Entry> &entries, const std::optional<DocumentRow::Some> &only)
{
    QHash<QUuid, qsizetype> counts;
    try {
        const QList<DocumentRow> rows = DocumentRow::fetch(m_context,
            {DocumentKind::invoice, DocumentKind::quote, DocumentKind::creditNote,
                DocumentKind::recurring},
            QCollator(m_locale), only, std::nullopt, false);
        // Templates are few; their rule is read from the record, here on the context's thread.
        QHash<qsizetype, QString> summaries;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const DocumentRow &row = rows[i];
            if (!row.projectID.isNull())
                ++counts[row.projectID];
            // Summaries are keyed by the row's index in the whole list, which is why the threads
            // later pass that index and not one within their part. All record access ends before
            // they start.
            if (row.kind() == DocumentKind::recurring) {
                if (const auto *record = dynamic_cast<Document *>(m_context->existingObject(row.id)))
                    summaries.insert(i, RecurringTemplate::schedule(*record).recurrenceSummary());
            }
        }
        entries.reserve(entries.size() + rows.size());
        addDocumentEntries(entries, rows, summaries);
    } catch (const StoreError &) {
        return std::nullopt;
    }
    return counts;
}

// A long list's texts are made by several threads from the rows alone, each with caches of
// its own; the entries keep the rows' order.
void SearchEntries::addDocumentEntries(QList<Entry> &entries, const QList<DocumentRow> &rows,
    const QHash<qsizetype, QString> &summaries)
{
    constexpr qsizetype kRowsPerThread = 5'000;
    // The count includes the calling thread. Fewer than 10,000 rows stay on it alone, 12,000 allow
    // two threads and 20,000 or more allow four, if the machine has that many. The lower bound of
    // 1 covers short and empty lists.
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(rows.size() / kRowsPerThread, QThread::idealThreadCount()), 1, 4);
    const auto make = [&rows, &summaries](SearchEntries &maker, QList<Entry> &made,
                          qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const DocumentRow &row = rows[i];
            made.append({maker.document(row, summaries.value(i)), entryPlace(documentRank, row.id)});
        }
    };
    if (threads == 1) {
        make(*this, entries, 0, rows.size());
        return;
    }
    // Rounded up so that no row is left over: 12,001 rows on two threads give a step of 6,001, and
    // the second part ends at the list's end with 6,000.
    const qsizetype step = (rows.size() + threads - 1) / threads;
    // These vectors get their full size before a thread starts and never grow, so references into
    // them hold and each worker writes only to its own slots.
    std::vector<SearchEntries> makers(size_t(threads - 1), *this);
    std::vector<QList<Entry>> parts(size_t(threads - 1));
    std::vector<std::exception_ptr> failures(size_t(threads - 1));
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads - 1));
    for (qsizetype t = 1; t < threads; ++t) {
        SearchEntries &maker = makers[size_t(t - 1)];
        // Copying the builder copied just the pointer to the day texts, so without this the
        // threads would write to one map. Reading the original here is no race, as the calling
        // thread adds to it only after this loop.
        maker.m_dayTexts = std::make_shared<DayTexts>(*m_dayTexts);
        // A zone of its own: zones cache what they read as they are asked.
        if (m_calendar.timeZone().isValid())
            maker.m_calendar
                = DayCalendar(m_calendar.calendar(), QTimeZone(m_calendar.timeZone().id()));
        // `t` and the bounds are captured by value because the loop changes `t` while earlier
        // workers run.
        workers.emplace_back([&, t, begin = t * step, end = std::min(rows.size(), (t + 1) * step)] {
            // An exception that left the thread's function would end the program, so it is kept
            // for the calling thread to rethrow.
            try {
                parts[size_t(t - 1)].reserve(end - begin);
                make(makers[size_t(t - 1)], parts[size_t(t - 1)], begin, end);
            } catch (...) {
                failures[size_t(t - 1)] = std::current_exception();
            }
        });
    }
    // A failure in this thread's own share has to wait until the workers are joined: they use
    // locals of this function, and destroying a thread that is still joinable ends the program.
    std::exception_ptr failure;
    try {
        make(*this, entries, 0, std::min(rows.size(), step));
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::thread &worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // Parts are appended by index, not in the order they finished, which keeps the rows' order.
    // After a failure `entries` may already hold earlier parts.
    for (size_t t = 0; t < parts.size(); ++t) {
        if (failures[t])
            std::rethrow_exception(failures[t]);
        // Brings back the days the worker formatted, leaving out those already known. Its other
        // caches go away with it.
        m_dayTexts->merge(*makers[t].m_dayTexts);
        entries.append(std::move(parts[t]));
    }
}

void SearchEntries::addClient(QList<Entry> &entries, const Client &client)
{
    if (client.name().isEmpty())
        return;
    addClient(entries, client, client.sortedContacts());
}

// For a chosen set of clients: one fetch covers the contact persons of all saved ones. A store
// error is not caught here and reaches the caller, unlike in the overload that reads all clients.
void SearchEntries::addClients(QList<Entry> &entries, const QList<const Client *> &clients)
{
    // A client not saved yet finds its contact persons in the context without a statement.
    QVariantList saved;
    for (const Client *client : clients) {
        if (!client->name().isEmpty() && !client->objectID().isTemporaryID())
            saved.append(QVariant::fromValue(client->objectID()));
    }
    QHash<const Client *, QList<ContactPerson *>> contactsOf;
    if (!saved.isEmpty()) {
        FetchRequest request {QString::fromLatin1(ContactPerson::entityName)};
        request.predicate = Predicate::in(QStringLiteral("client"), saved);
        for (ContactPerson *contact : m_context->fetchAs<ContactPerson>(request))
            contactsOf[contact->client()].append(contact);
    }
    addClients(entries, clients, contactsOf);
}

// Takes each saved client's contacts out of `contactsOf`, so a client listed twice would have no
// contact names in its second entry.
void SearchEntries::addClients(QList<Entry> &entries, const QList<const Client *> &clients,
    QHash<const Client *, QList<ContactPerson *>> &contactsOf)
{
    for (const Client *client : clients) {
        if (client->name().isEmpty())
            continue;
        if (client->objectID().isTemporaryID()) {
            addClient(entries, *client, client->sortedContacts());
            continue;
        }
        // The order the client's own list has: by key, then by sort index.
        QList<ContactPerson *> contacts = contactsOf.take(client);
        std::sort(contacts.begin(), contacts.end(), [](const Record *a, const Record *b) {
            // The rank is the same on both sides and has no effect; entryPlace() serves here only
            // to put saved keys in order, with unsaved ones after them.
            return entryPlace(clientRank, a->objectID()) < entryPlace(clientRank, b->objectID());
        });
        addClient(entries, *client, SortedParts::bySortIndex(std::move(contacts)));
    }
}

// Expects a client with a name, which the callers check. Contact names go into the keywords alone:
// searching for one finds the client, though the entry doesn't show why.
void SearchEntries::addClient(
    QList<Entry> &entries, const Client &client, const QList<ContactPerson *> &contacts)
{
    QStringList names;
    for (const ContactPerson *contact : contacts)
        names.append(contact->name());
    const QString keywords = client.number() + u' ' + client.email() + u' ' + client.city() + u' '
        + client.personName() + u' ' + names.join(u' ');
    entries.append({SearchItem(clientID(client.uuid()), SearchKind::client, client.displayName(),
                        joinedWithoutEmpty({client.number(), client.email(), client.city()}),
                        client.kindRaw() == 1 ? QStringLiteral("person")
                                              : QStringLiteral("building.2"),
                        keywords, client.createdAt(), client.uuid()),
        entryPlace(clientRank, client.objectID())});
}

void SearchEntries::addClients(QList<Entry> &entries)
{
    try {
        const QList<Client *> clients = m_context->fetchAs<Client>({});
        // Every contact person in one statement: asking each client is one per client.
        QHash<const Client *, QList<ContactPerson *>> contactsOf;
        for (ContactPerson *contact : m_context->fetchAs<ContactPerson>({}))
            contactsOf[contact->client()].append(contact);
        // Built from iterators because a list of `Client *` does not convert to a list of `const
        // Client *`, though its elements do.
        addClients(entries, {clients.cbegin(), clients.cend()}, contactsOf);
    } catch (const StoreError &) {
    }
}

// Needs no keywords, since an entry's title and subtitle are searched anyway, and they hold the
// name and the details.
void SearchEntries::addCatalogItem(QList<Entry> &entries, const CatalogItem &item)
{
    if (item.name().isEmpty())
        return;
    entries.append({SearchItem(catalogItemID(item.uuid()), SearchKind::catalogItem, item.name(),
                        item.details(), QStringLiteral("shippingbox"), {}, item.createdAt(),
                        item.uuid()),
        entryPlace(catalogItemRank, item.objectID())});
}

void SearchEntries::addCatalogItems(QList<Entry> &entries)
{
    try {
        for (const CatalogItem *item : m_context->fetchAs<CatalogItem>({}))
            addCatalogItem(entries, *item);
    } catch (const StoreError &) {
    }
}

// Without a given count this runs one count statement for the project, and a store error there
// shows as 0 documents. Archived projects return first and cost no statement.
void SearchEntries::addProject(
    QList<Entry> &entries, const Project &project, std::optional<qsizetype> documentCount)
{
    if (project.isArchived())
        return;
    if (!documentCount) {
        try {
            FetchRequest request;
            request.entityName = QString::fromLatin1(Document::entityName);
            request.predicate = Predicate::equal(QStringLiteral("project"), &project);
            documentCount = m_context->count(request);
        } catch (const StoreError &) {
            documentCount = 0;
        }
    }
    entries.append({SearchItem(projectID(project.uuid()), SearchKind::project,
                        project.displayName(),
                        QString::number(*documentCount) + QStringLiteral(" documents"),
                        QStringLiteral("folder"), {}, project.createdAt(), project.uuid()),
        entryPlace(projectRank, project.objectID())});
}

// A project missing from `counts` gets 0 from the hash and no statement of its own. Only when the
// counts as a whole are missing does each project ask the store.
void SearchEntries::addProjects(
    QList<Entry> &entries, const std::optional<QHash<QUuid, qsizetype>> &counts)
{
    for (const Project *project : Project::all(m_context, false, m_locale))
        addProject(entries, *project,
            counts ? std::optional<qsizetype>(counts->value(project->uuid())) : std::nullopt);
}

namespace QuickSearch {

// The kinds are added in the order of their ranks. The places are dropped at the end, so a ranking
// made from this list breaks its last ties by list order.
QList<SearchItem> items(
    Context *context, const QDateTime &today, const DayCalendar &calendar, const QLocale &locale)
{
    SearchEntries build(context, today, calendar, locale);
    QList<SearchEntries::Entry> entries;
    const auto counts = build.addDocuments(entries);
    build.addClients(entries);
    build.addCatalogItems(entries);
    build.addProjects(entries, counts);
    QList<SearchItem> result;
    result.reserve(entries.size());
    for (SearchEntries::Entry &entry : entries)
        result.append(std::move(entry.item));
    return result;
}

} // namespace QuickSearch
