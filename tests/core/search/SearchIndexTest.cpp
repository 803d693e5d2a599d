#include "core/search/SearchIndex.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/store/Store.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/LibraryOnDisk.h"
#include "tests/core/model/FailingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QDateTime kToday(QDate(2026, 3, 20), QTime(10, 0), Qt::UTC);

QDateTime dayOf(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(9, 0), Qt::UTC);
}

QList<SearchItem> itemsOf(Context *context, const QDateTime &today = kToday)
{
    return QuickSearch::items(context, today, DocumentTesting::berlinCalendar(), kEnglish);
}

const SearchItem *findEntry(const QList<SearchItem> &items, const QString &id)
{
    const auto found = std::find_if(
        items.begin(), items.end(), [&](const SearchItem &item) { return item.id() == id; });
    return found == items.end() ? nullptr : &*found;
}

QString docID(const Document *document)
{
    return QStringLiteral("doc-") + document->uuid().toString(QUuid::WithoutBraces).toUpper();
}

Document *makeDocument(Context *context, DocumentKind kind, const QString &number,
    Client *client, int64_t total, const QString &currency = QStringLiteral("EUR"))
{
    auto *document = context->insertNew<Document>();
    document->setKind(kind);
    document->setNumber(number);
    document->setClient(client);
    document->setCurrencyCode(currency);
    document->setCachedTotalMinorUnits(total);
    document->setIssueDate(std::nullopt); // not the day the test runs
    return document;
}

// A recurring invoice of `client` for 10.00, made on the 1st of every month.
Document *makeMonthlyTemplate(Context *context, Client *client)
{
    Document *recurring = makeDocument(context, DocumentKind::recurring, {}, client, 1000);
    recurring->setRecurrenceUnitRaw(1);
    recurring->setRecurrenceInterval(1);
    recurring->setRecurrenceAnchorDay(1);
    return recurring;
}

// Every behaviour of the texts in one small library, each row one entry as the palette
// shows and searches it.
TEST(QuickSearchItems, makes_each_records_entry)
{
    DocumentStore store;
    Context *context = store.context();
    auto *acme = context->insertNew<Client>();
    acme->setName(QStringLiteral("Acme"));
    acme->setNumber(QStringLiteral("C-0001"));
    acme->setCity(QStringLiteral("Berlin"));
    acme->addContact()->setName(QStringLiteral("Jane Roe"));
    acme->addContact()->setName(QStringLiteral("Max Mustermann"));
    auto *person = context->insertNew<Client>();
    person->setName(QStringLiteral("Erika Muster")); // a person's name is kept as the two parts
    person->setKindRaw(1);
    person->setFirstName(QStringLiteral(" Erika "));
    person->setLastName(QStringLiteral("Muster"));
    person->setEmail(QStringLiteral("erika@example.com"));
    auto *unnamed = context->insertNew<Client>();
    auto *blank = context->insertNew<Client>();
    blank->setName(QStringLiteral("   "));
    auto *relaunch = context->insertNew<Project>();
    relaunch->setName(QStringLiteral(" Relaunch "));
    auto *archived = context->insertNew<Project>();
    archived->setName(QStringLiteral("Old"));
    archived->setIsArchived(true);
    auto *design = context->insertNew<CatalogItem>();
    design->setName(QStringLiteral("Design "));
    design->setDetails(QStringLiteral("Per hour"));
    auto *nameless = context->insertNew<CatalogItem>();

    Document *invoice = makeDocument(context, DocumentKind::invoice, "RE-1001", acme, 125050);
    invoice->setTitle(QStringLiteral("Consulting"));
    invoice->setStatus(DocumentStatus::sent);
    invoice->setIssueDate(dayOf(3, 14));
    invoice->setDueDate(dayOf(4, 14));
    invoice->setProject(relaunch);
    invoice->setTags(QStringLiteral("web, urgent"));
    Document *quote = makeDocument(context, DocumentKind::quote, "Q-0007", acme, 0);
    quote->setTitle(QStringLiteral("Website"));
    quote->setValidUntil(dayOf(3, 19));
    quote->setStatus(DocumentStatus::sent);
    Document *untitledQuote = makeDocument(context, DocumentKind::quote, "Q-0008", nullptr, 0);
    Document *credit = makeDocument(context, DocumentKind::creditNote, "CN-1", person, -500);
    credit->setStatus(DocumentStatus::paid);
    Document *bare = makeDocument(context, DocumentKind::invoice, {}, nullptr, 125050, {});
    Document *yen = makeDocument(context, DocumentKind::invoice, "RE-1002", unnamed, 125050, "JPY");
    Document *recurring = makeMonthlyTemplate(context, acme);
    context->save();

    const QList<SearchItem> items = itemsOf(context);
    struct Row
    {
        QString id;
        SearchKind kind;
        QString title;
        QString subtitle;
        QString image;
        QString keywords;
    };
    const auto id = [](const char *prefix, const QUuid &uuid) {
        return QLatin1StringView(prefix) + uuid.toString(QUuid::WithoutBraces).toUpper();
    };
    const Row rows[] = {
        {docID(invoice), SearchKind::invoice, "RE-1001", "Acme · €1,250.50 · Sent · Mar 14, 2026",
            "doc.text", "Acme Invoice 1250 1250.50 €1,250.50  Relaunch  web, urgent"},
        {docID(quote), SearchKind::quote, "Q-0007 · Website", "Acme · €0.00 · Expired",
            "doc.richtext", "Acme Quote 0 0.00 €0.00  "},
        {docID(untitledQuote), SearchKind::quote, "Q-0008", "No client · €0.00 · Draft",
            "doc.richtext", "No client Quote 0 0.00 €0.00  "},
        {docID(credit), SearchKind::invoice, "CN-1", "Erika Muster · -€5.00 · Refunded",
            "arrow.uturn.backward.circle", "Erika Muster Credit Note -5 -5.00 -€5.00  "},
        {docID(bare), SearchKind::invoice, "", "No client · €1,250.50 · Draft", "doc.text",
            "No client Invoice 1250 1250.50 €1,250.50  "},
        {docID(yen), SearchKind::invoice, "RE-1002", "Untitled Client · ¥125,050 · Draft",
            "doc.text", "Untitled Client Invoice 125050 125050 ¥125,050  "},
        {docID(recurring), SearchKind::recurring, "Untitled Recurring Invoice",
            "Acme · Every month on the 1st", "repeat", "Acme recurring 10 10.00 €10.00  "},
        {id("client-", acme->uuid()), SearchKind::client, "Acme", "C-0001 · Berlin", "building.2",
            "C-0001  Berlin  Jane Roe Max Mustermann"},
        {id("client-", person->uuid()), SearchKind::client, "Erika Muster", "erika@example.com",
            "person", " erika@example.com  Erika Muster "},
        {id("client-", blank->uuid()), SearchKind::client, "Untitled Client", "", "building.2",
            "    "},
        {id("item-", design->uuid()), SearchKind::catalogItem, "Design ", "Per hour",
            "shippingbox", ""},
        {id("project-", relaunch->uuid()), SearchKind::project, "Relaunch", "1 documents",
            "folder", ""},
    };
    for (const Row &row : rows) {
        const SearchItem *item = findEntry(items, row.id);
        ASSERT_NE(item, nullptr) << row.title.toStdString();
        EXPECT_EQ(item->kind(), row.kind) << row.title.toStdString();
        EXPECT_EQ(item->title(), row.title);
        EXPECT_EQ(item->subtitle(), row.subtitle) << row.title.toStdString();
        EXPECT_EQ(item->systemImage(), row.image) << row.title.toStdString();
        EXPECT_EQ(item->keywords(), row.keywords) << row.title.toStdString();
    }
    // Not listed: a client and an item without a name, an archived project. The one client
    // without a stored name still names its documents "Untitled Client".
    EXPECT_EQ(items.size(), qsizetype(std::size(rows)));
    for (const QUuid &uuid : {unnamed->uuid(), nameless->uuid(), archived->uuid()}) {
        const QString text = uuid.toString(QUuid::WithoutBraces).toUpper();
        EXPECT_FALSE(std::any_of(items.begin(), items.end(),
            [&](const SearchItem &item) { return item.id().endsWith(text); }));
    }
    // Order: documents in store order, then clients, items and projects; dates as said.
    EXPECT_EQ(items.first().id(), docID(invoice));
    EXPECT_EQ(items.last().kind(), SearchKind::project);
    EXPECT_EQ(findEntry(items, docID(invoice))->date(), dayOf(3, 14));
    EXPECT_EQ(findEntry(items, docID(bare))->date(), std::nullopt);
    EXPECT_EQ(findEntry(items, docID(recurring))->date(), recurring->createdAt());
    EXPECT_EQ(findEntry(items, docID(invoice))->recordID(), invoice->uuid());

    // Found through keywords, contact persons and the fallback words.
    const auto first = [&](const char *query) {
        const QList<SearchItem> found = QuickSearch::results(items, query, 6, 30, kEnglish);
        return found.isEmpty() ? QString() : found.first().id();
    };
    EXPECT_EQ(first("1250.50 acme"), docID(invoice));
    EXPECT_EQ(first("mustermann"), id("client-", acme->uuid()));
    EXPECT_EQ(first("no client 1250"), docID(bare));
    EXPECT_EQ(first("125050"), docID(yen));
}

// A line of an entry keeps each piece of outside text in its place: a client's right-to-left
// name, set bare before the amount, took the amount to its left. The pieces are found as
// before, a word of an isolated title still at the start of a word.
TEST(QuickSearchItems, isolates_the_outside_text_in_each_line)
{
    DocumentStore store;
    Context *context = store.context();
    const QString studio = u"סטודיו עיצוב ירושלים"_qs;
    auto *client = context->insertNew<Client>();
    client->setName(studio);
    client->setNumber(QStringLiteral("C-0007"));
    client->setCity(u"ירושלים"_qs);
    Document *invoice = makeDocument(context, DocumentKind::invoice, "INV-1", client, 10000, "USD");
    invoice->setIssueDate(dayOf(3, 14));
    Document *quote = makeDocument(context, DocumentKind::quote, "Q-1", client, 0);
    quote->setTitle(u"אתר חדש"_qs);
    Document *recurring = makeMonthlyTemplate(context, client);
    context->save();

    const QList<SearchItem> items = itemsOf(context);

    const auto isolated = [](const QString &text) {
        return u'\u2068' + text + u'\u2069';
    };
    const SearchItem *invoiceEntry = findEntry(items, docID(invoice));
    ASSERT_NE(invoiceEntry, nullptr);
    EXPECT_EQ(invoiceEntry->subtitle(), isolated(studio) + u" · $100.00 · Draft · Mar 14, 2026"_qs);
    const SearchItem *quoteEntry = findEntry(items, docID(quote));
    ASSERT_NE(quoteEntry, nullptr);
    EXPECT_EQ(quoteEntry->title(), u"Q-1 · "_qs + isolated(u"אתר חדש"_qs));
    EXPECT_EQ(quoteEntry->subtitle(), isolated(studio) + u" · €0.00 · Draft"_qs);
    EXPECT_EQ(findEntry(items, docID(recurring))->subtitle(),
        isolated(studio) + u" · Every month on the 1st"_qs);
    const QString clientID
        = u"client-"_qs + client->uuid().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(findEntry(items, clientID)->subtitle(), u"C-0007 · "_qs + isolated(u"ירושלים"_qs));

    const auto found = [&](const QString &query) {
        QStringList ids;
        for (const SearchItem &item : QuickSearch::results(items, query, 6, 30, kEnglish))
            ids.append(item.id());
        return ids;
    };
    EXPECT_TRUE(found(u"עיצוב 100"_qs).contains(docID(invoice)));
    const SearchItem bare(u"x"_qs, SearchKind::quote, u"Q-1 · אתר חדש"_qs, {}, {}, {}, {}, {});
    for (const QString &word : {u"אתר"_qs, u"חדש"_qs}) {
        EXPECT_EQ(QuickSearch::score(*quoteEntry, QuickSearch::words(word)),
            QuickSearch::score(bare, QuickSearch::words(word)));
    }
}

// Lets the context announce the turn's changes and the index take them in.
void finishTurn()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A ranking's entries in its order, each with the folded text it is found by (which holds
// the keywords the entries no longer keep).
QList<std::pair<SearchItem, QString>> entriesOf(const QuickSearch::Ranking &ranking)
{
    QList<std::pair<SearchItem, QString>> entries;
    for (qsizetype i = 0; i < ranking.size(); ++i)
        entries.append({ranking.items()[i], ranking.foldedText(i)});
    return entries;
}

// What a fresh build gives, in the ranking's order.
QList<std::pair<SearchItem, QString>> freshRanking(Context *context, const QDateTime &today = kToday)
{
    return entriesOf(QuickSearch::Ranking(itemsOf(context, today), kEnglish));
}

SearchIndex makeIndex(Context *context, const QDateTime *now)
{
    return SearchIndex(
        context, [now] { return *now; }, DocumentTesting::berlinCalendar(), kEnglish);
}

// Another writer's saves (a sync import, a second context) reach Quick Open whether the
// index's context ever loaded the records or not.
TEST(SearchIndex, follows_another_writers_inserts_changes_and_removals)
{
    DocumentStore store;
    Context *context = store.context();
    const std::unique_ptr<Context> other = store.store()->newContext();
    Document *changed = makeDocument(other.get(), DocumentKind::invoice, "RE-1", nullptr, 100);
    Document *removed = makeDocument(other.get(), DocumentKind::invoice, "RE-2", nullptr, 200);
    other->save();
    finishTurn();
    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    ASSERT_EQ(index.snapshot().items().size(), 2);
    ASSERT_FALSE(context->registeredObject(changed->objectID()));

    auto *client = other->insertNew<Client>();
    client->setName(QStringLiteral("Globex"));
    makeDocument(other.get(), DocumentKind::invoice, "RE-3", client, 300);
    changed->setNumber(QStringLiteral("RE-1a"));
    changed->setStatus(DocumentStatus::sent);
    other->deleteObject(removed);
    other->save();
    finishTurn();

    EXPECT_EQ(entriesOf(index.snapshot()), freshRanking(context));
    EXPECT_EQ(index.snapshot().items().size(), 3);
}

// Random edits of every kind the index follows, some through an editing session: after each
// turn the index is what a full build gives, in the same order, and answers alike.
TEST(SearchIndex, stays_what_a_full_build_gives_through_random_edits)
{
    DocumentStore store;
    Context *context = store.context();
    context->insertNew<Business>()->setCurrencyCode(QStringLiteral("EUR"));
    std::mt19937 random(106);
    const auto below = [&random](qsizetype n) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random));
    };
    const auto pick = [&](const auto &list) { return list[below(list.size())]; };
    const QStringList names {"Acme", "acme", "", "  ", "Müller", "Zeta 2", "Zeta 10"};
    const QStringList numbers {"", "RE-1", "RE-2", "Q-7", "RE-10"};
    const QStringList currencies {"EUR", "JPY", ""};
    QList<Client *> clients;
    QList<Project *> projects;
    QList<CatalogItem *> catalog;
    QList<Document *> documents;
    const auto live = [](auto &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](auto *record) {
            return record->isDeleted() || record->managedObjectContext() == nullptr;
        }), list.end());
    };
    const auto newDocument = [&] {
        auto *document = makeDocument(context, DocumentKind(below(4)), pick(numbers),
            clients.isEmpty() || below(4) == 0 ? nullptr : pick(clients), below(3) * 125050,
            pick(currencies));
        document->setStatus(DocumentStatus(below(3)));
        if (below(3) > 0)
            document->setIssueDate(dayOf(3, int(1 + below(3))));
        document->setDueDate(dayOf(3, int(15 + below(10))));
        if (!projects.isEmpty() && below(2) == 0)
            document->setProject(pick(projects));
        documents.append(document);
    };
    for (int i = 0; i < 3; ++i) {
        clients.append(context->insertNew<Client>());
        clients.last()->setName(pick(names));
        projects.append(context->insertNew<Project>());
        projects.last()->setName(pick(names));
        catalog.append(context->insertNew<CatalogItem>());
        catalog.last()->setName(pick(names));
    }
    for (int i = 0; i < 12; ++i)
        newDocument();
    context->save();

    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    QuickSearch::Ranking opened = index.snapshot();
    QList<SearchItem> openedItems = opened.items();
    const QStringList queries {"", "acme", "re-1", "1250", "zeta 1", "no client", "untitled"};
    for (int turn = 0; turn < 300; ++turn) {
        live(clients);
        live(projects);
        live(catalog);
        live(documents);
        const int edits = int(1 + below(3));
        for (int e = 0; e < edits; ++e) {
            switch (below(14)) {
            case 0:
                newDocument();
                break;
            case 1:
                if (!documents.isEmpty()) {
                    Document *document = pick(documents);
                    document->setNumber(pick(numbers));
                    document->setTitle(pick(names));
                    document->setCachedTotalMinorUnits(int64_t(below(5)) * 5025);
                }
                break;
            case 2:
                if (!documents.isEmpty())
                    context->deleteObject(pick(documents));
                live(documents);
                break;
            case 3:
                if (!documents.isEmpty()) {
                    auto *payment = context->insertNew<Payment>();
                    payment->setAmountMinorUnits(100);
                    Document *document = pick(documents);
                    payment->setDocument(document);
                    document->setCachedPaidMinorUnits(document->cachedPaidMinorUnits() + 100);
                }
                break;
            case 4:
                if (!documents.isEmpty()) {
                    Document *document = pick(documents);
                    context->insertNew<Reminder>()->setDocument(document);
                    document->setIssueDate(std::nullopt);
                }
                break;
            case 5:
                if (!clients.isEmpty())
                    pick(clients)->setName(pick(names));
                break;
            case 6:
                if (!clients.isEmpty()) {
                    Client *client = pick(clients);
                    const QList<ContactPerson *> contacts = client->sortedContacts();
                    if (!contacts.isEmpty() && below(2) == 0)
                        context->deleteObject(pick(contacts));
                    else if (!contacts.isEmpty())
                        pick(contacts)->setName(pick(names));
                    else
                        client->addContact()->setName(pick(names));
                }
                break;
            case 7:
                clients.append(context->insertNew<Client>());
                clients.last()->setName(pick(names));
                clients.last()->setKindRaw(qint16(below(2)));
                break;
            case 8:
                if (!clients.isEmpty() && below(3) == 0)
                    context->deleteObject(pick(clients));
                else if (!catalog.isEmpty() && below(2) == 0)
                    context->deleteObject(pick(catalog));
                else if (!catalog.isEmpty())
                    pick(catalog)->setName(pick(names));
                else
                    catalog.append(context->insertNew<CatalogItem>());
                break;
            case 9:
                if (!projects.isEmpty()) {
                    Project *project = pick(projects);
                    if (below(2) == 0)
                        project->setName(pick(names));
                    else
                        project->setIsArchived(!project->isArchived());
                } else {
                    projects.append(context->insertNew<Project>());
                }
                break;
            case 10:
                if (!documents.isEmpty() && !projects.isEmpty())
                    pick(documents)->setProject(below(4) == 0 ? nullptr : pick(projects));
                break;
            case 11:
                if (!documents.isEmpty()) {
                    const auto session = DocumentSession::openingDocument(*pick(documents));
                    session->document()->setTitle(pick(names));
                    session->document()->setNumber(pick(numbers));
                    session->save();
                }
                break;
            case 12:
                context->save();
                break;
            case 13:
                if (!documents.isEmpty()) {
                    auto *line = context->insertNew<LineItem>();
                    line->setDocument(pick(documents));
                    line->setUnitPriceMinorUnits(100);
                }
                break;
            }
        }
        finishTurn();
        // A ranking handed out earlier keeps what it held.
        ASSERT_EQ(opened.items(), openedItems) << "turn " << turn;
        ASSERT_EQ(entriesOf(index.snapshot()), freshRanking(context)) << "turn " << turn;
        const QuickSearch::Ranking fresh(itemsOf(context), kEnglish);
        for (const QString &query : queries)
            ASSERT_EQ(index.snapshot().results(query, 4, 12), fresh.results(query, 4, 12))
                << "turn " << turn << " query " << query.toStdString();
        if (turn % 50 == 0) {
            opened = index.snapshot();
            openedItems = opened.items();
        }
    }
}

// Display statuses move with the day: the next day's first opening sees the invoice overdue.
TEST(SearchIndex, shows_a_sent_invoice_overdue_on_the_next_day)
{
    DocumentStore store;
    Context *context = store.context();
    Document *invoice = makeDocument(context, DocumentKind::invoice, "RE-1", nullptr, 100);
    invoice->setStatus(DocumentStatus::sent);
    invoice->setIssueDate(kToday.addDays(-14));
    invoice->setDueDate(kToday);
    context->save();
    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    const auto subtitle = [&] { return index.snapshot().items().first().subtitle(); };
    EXPECT_TRUE(subtitle().contains(QStringLiteral(" · Sent · "))) << subtitle().toStdString();
    now = kToday.addDays(1);
    EXPECT_TRUE(subtitle().contains(QStringLiteral(" · Overdue · ")))
        << subtitle().toStdString();
}

// Issue dates are formatted once per day: instants at a day's edges, around the spring
// change in Berlin, show their own day's text in a full build and in entries the index
// reads again later.
TEST(SearchIndex, shows_each_issue_dates_own_day_at_the_days_edges)
{
    DocumentStore store;
    Context *context = store.context();
    const QTimeZone berlin("Europe/Berlin");
    const QList<QDateTime> instants {
        QDateTime(QDate(2026, 3, 28), QTime(23, 59, 59, 999), berlin),
        QDateTime(QDate(2026, 3, 29), QTime(0, 0), berlin),
        QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59, 999), berlin),
        QDateTime(QDate(2026, 3, 29), QTime(3, 0), berlin), // after the skipped hour
        QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59, 999), berlin),
        QDateTime(QDate(2026, 3, 30), QTime(0, 0), berlin),
        QDateTime(QDate(2026, 10, 25), QTime(2, 30), berlin), // the hour that repeats
        QDateTime(QDate(2026, 10, 25), QTime(23, 59, 59, 999), berlin),
    };
    QList<Document *> documents;
    for (const QDateTime &instant : instants) {
        documents.append(makeDocument(context, DocumentKind::invoice,
            QStringLiteral("RE-%1").arg(documents.size()), nullptr, 100));
        documents.last()->setIssueDate(instant.toUTC());
    }
    context->save();
    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    const auto expectDays = [&](const QList<SearchItem> &items, const char *when) {
        for (const Document *document : documents) {
            const SearchItem *entry = findEntry(items, docID(document));
            ASSERT_NE(entry, nullptr) << when;
            EXPECT_TRUE(entry->subtitle().endsWith(DateText::abbreviatedDate(
                document->issueDate(), kEnglish, berlin)))
                << when << ": " << entry->subtitle().toStdString();
        }
    };
    expectDays(itemsOf(context), "full build");
    expectDays(index.snapshot().items(), "index");
    // Read again in reverse, each day's text already known from the first build.
    for (qsizetype i = documents.size() - 1; i >= 0; --i)
        documents[i]->setIssueDate(instants[(i + 3) % instants.size()].toUTC());
    QCoreApplication::processEvents();
    expectDays(index.snapshot().items(), "after changes");
}

// A long list is made by several threads: every document once, in store order, each with
// its own texts, on both sides of where the list is cut.
TEST(QuickSearchItems, makes_a_long_lists_entries_in_store_order)
{
    DocumentStore store;
    Context *context = store.context();
    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    QList<Document *> documents;
    for (int i = 0; i < 12'000; ++i) {
        documents.append(makeDocument(context, i % 3 == 0 ? DocumentKind::quote : DocumentKind::invoice,
            QStringLiteral("N-%1").arg(i), i % 2 ? client : nullptr, 1'000 + i,
            i % 5 ? QStringLiteral("EUR") : QStringLiteral("JPY")));
        documents.last()->setIssueDate(dayOf(1, 1).addSecs(qint64(i) * 3'517));
    }
    context->save();
    const QList<SearchItem> items = itemsOf(context);
    ASSERT_GE(items.size(), documents.size());
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const Document *document = documents[i];
        const SearchItem &item = items[i];
        ASSERT_EQ(item.id(), docID(document)) << i;
        const QString money = Money(document->cachedTotalMinorUnits(), document->currencyCode())
                                  .formatted(kEnglish);
        const QString day = DateText::abbreviatedDate(
            document->issueDate(), kEnglish, DocumentTesting::berlin());
        EXPECT_TRUE(item.subtitle().contains(money) && item.subtitle().endsWith(day))
            << i << ": " << item.subtitle().toStdString();
    }
}

// An entity whose fetch fails is left out; the others are built, by a palette opening and by
// a full build alike.
TEST(SearchIndex, leaves_out_what_a_failed_fetch_could_not_read)
{
    FailingStore failing;
    Context *context = failing.context();
    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    makeDocument(context, DocumentKind::invoice, "RE-1", client, 100);
    context->insertNew<CatalogItem>()->setName(QStringLiteral("Design"));
    context->insertNew<Project>()->setName(QStringLiteral("Relaunch"));
    context->save();
    failing.breakTable("CatalogItem");
    context->refreshAllObjects();

    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    QStringList kinds;
    for (const SearchItem &item : index.snapshot().items())
        kinds.append(title(item.kind()));
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList {"Clients", "Invoices", "Projects"}));
    EXPECT_EQ(itemsOf(context).size(), 3);

    // A change whose documents can no longer be read: the next opening builds what it can.
    failing.breakTable("Document");
    client->setName(QStringLiteral("Acme AG"));
    finishTurn();
    kinds.clear();
    for (const SearchItem &item : index.snapshot().items())
        kinds.append(item.title());
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList {"Acme AG", "Relaunch"}));
}

} // namespace

namespace {

// A library on disk, as the reader of a build on another thread needs one: clients, projects
// and catalog items with names that fold alike, and enough documents that both builds make
// their entries on several threads.
struct SeededLibrary : LibraryOnDisk
{
    QList<Client *> clients;

    SeededLibrary()
    {
        std::mt19937 random(121);
        const auto below = [&random](int n) { return int(random() % unsigned(n)); };
        context->insertNew<Business>()->setCurrencyCode(QStringLiteral("EUR"));
        const QStringList names {"Acme", "acme", "Müller", "MÜLLER", "Zeta 2", "Zeta 10", ""};
        QList<Project *> projects;
        for (const QString &name : names) {
            clients.append(context->insertNew<Client>());
            clients.last()->setName(name);
            projects.append(context->insertNew<Project>());
            projects.last()->setName(name);
            context->insertNew<CatalogItem>()->setName(name);
        }
        for (int i = 0; i < 10'500; ++i) {
            auto *document = makeDocument(context, DocumentKind(below(4)),
                QStringLiteral("RE-%1").arg(below(20'000)),
                below(5) ? clients[below(int(clients.size()))] : nullptr, below(3) * 125050,
                below(4) ? QStringLiteral("EUR") : QStringLiteral("JPY"));
            document->setStatus(DocumentStatus(below(3)));
            if (below(3))
                document->setIssueDate(dayOf(1 + below(3), 1 + below(28)));
            if (below(2))
                document->setProject(projects[below(int(projects.size()))]);
        }
        context->save();
    }
};

// Waits for the index's build on another thread to land.
void waitForBuild(const SearchIndex &index)
{
    QElapsedTimer waited;
    waited.start();
    while (index.isBuilding() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void expectSameIndex(const QuickSearch::Ranking &built, const QuickSearch::Ranking &expected)
{
    ASSERT_EQ(entriesOf(built), entriesOf(expected));
    for (const char *query : {"", "acme", "mull 2", "re-1", "zeta", "¥"}) {
        EXPECT_EQ(built.results(QString::fromUtf8(query), 6, 30),
            expected.results(QString::fromUtf8(query), 6, 30))
            << query;
    }
}

// Built on another thread over a reader, the index is the one a build on the context's own
// thread makes, in the same order and answering alike; until it lands the index is empty.
TEST(SearchIndex, built_on_another_thread_is_the_one_built_on_the_contexts)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex background = makeIndex(library.context, &now);
    background.buildInBackground(BackgroundRead::readerOf(library.store));
    EXPECT_TRUE(background.isBuilding());
    EXPECT_TRUE(background.snapshot().items().isEmpty());
    waitForBuild(background);
    ASSERT_FALSE(background.isBuilding());

    SearchIndex onThread = makeIndex(library.context, &now);
    expectSameIndex(background.snapshot(), onThread.snapshot());
    expectSameIndex(background.snapshot(),
        QuickSearch::Ranking(QuickSearch::items(library.context, now,
                                 DocumentTesting::berlinCalendar(), kEnglish),
            kEnglish));
}

// What the context changes while the reader reads reaches the index once the build lands,
// unsaved changes included; with unsaved changes beforehand, which a reader can't see, the
// index is built on the context's thread at first use instead.
TEST(SearchIndex, built_on_another_thread_takes_in_the_changes_made_meanwhile)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    library.clients[0]->setName(QStringLiteral("Renamed Acme"));
    makeDocument(library.context, DocumentKind::invoice, QStringLiteral("NEW-1"),
        library.clients[2], 100);
    library.context->save();
    makeDocument(library.context, DocumentKind::quote, QStringLiteral("NEW-2"), nullptr, 100);
    waitForBuild(index);
    finishTurn();
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));

    SearchIndex unsaved = makeIndex(library.context, &now);
    unsaved.buildInBackground(BackgroundRead::readerOf(library.store));
    EXPECT_FALSE(unsaved.isBuilding());
    expectSameIndex(unsaved.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

// Documents made on every turn while the build reads and lands, a part per turn, all reach the
// index, which is then what a full build gives.
TEST(SearchIndex, built_on_another_thread_takes_in_what_each_turn_made_while_it_landed)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    int made = 0;
    QElapsedTimer waited;
    waited.start();
    while (index.isBuilding() && waited.elapsed() < 60'000) {
        if (made < 300) {
            makeDocument(library.context, DocumentKind::invoice,
                QStringLiteral("TURN-%1").arg(made), library.clients[made % library.clients.size()],
                100);
            ++made;
        }
        QCoreApplication::processEvents();
    }
    finishTurn();

    EXPECT_FALSE(index.isBuilding());
    EXPECT_GT(made, 1);
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

// Another writer's great many records at once (an import that added a whole library) are taken
// in by a build beside the window instead of record by record: none of them is made in the
// index's context, and the index is then what a full build gives.
TEST(SearchIndex, another_writers_great_many_records_are_built_in_beside_the_window)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    waitForBuild(index);
    const std::unique_ptr<Context> other = library.store.newContext();
    QList<ObjectID> added;
    for (int i = 0; i < 800; ++i)
        makeDocument(other.get(), DocumentKind::invoice, QStringLiteral("IMP-%1").arg(i), nullptr, 100);
    QObject::connect(other.get(), &Context::didSave, [&added](const ChangeSet &saved) {
        added = saved.inserted;
    });

    other->save();
    finishTurn();

    EXPECT_TRUE(index.isBuilding());
    waitForBuild(index);
    ASSERT_EQ(added.size(), 800);
    for (const ObjectID &id : std::as_const(added))
        ASSERT_EQ(library.context->registeredObject(id), nullptr);
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

// Many clients saved at once are taken in a share per turn, each share's contact persons read
// in one statement, with the context's unsaved changes to them laid over what is stored; the
// index is then what a full build gives.
TEST(SearchIndex, takes_many_saved_clients_a_share_per_turn_reading_their_contacts_together)
{
    DocumentStore store;
    Context *context = store.context();
    QDateTime now = kToday;
    SearchIndex index = makeIndex(context, &now);
    (void)index.snapshot();
    QList<Client *> clients;
    for (int i = 0; i < 2500; ++i) {
        clients.append(context->insertNew<Client>());
        clients.last()->setName(QStringLiteral("Firm %1").arg(i));
        if (i % 3 == 0)
            clients.last()->addContact()->setName(QStringLiteral("Jana %1").arg(i));
        if (i % 5 == 0)
            clients.last()->addContact()->setName(QStringLiteral("Zed %1").arg(i));
    }
    context->save();
    finishTurn();
    ASSERT_TRUE(index.isUpToDate());
    // Changed again, saved and not: names, a contact's place and one moved to another client.
    for (Client *client : std::as_const(clients))
        client->setCity(QStringLiteral("Bonn"));
    clients[15]->sortedContacts().last()->setSortIndex(-1);
    clients[30]->sortedContacts().first()->setName(QStringLiteral("Renamed"));
    context->save();
    clients[45]->sortedContacts().first()->setClient(clients[1]);
    clients[60]->sortedContacts().first()->setName(QStringLiteral("Unsaved"));
    const quint64 statements = store.store()->statementCount();

    int turns = 0;
    while (!index.isUpToDate() && turns < 100) {
        QCoreApplication::processEvents();
        ++turns;
    }

    EXPECT_GT(turns, 1) << "every client was taken in one turn";
    EXPECT_LT(store.store()->statementCount() - statements, 20u)
        << "the contact persons were read a client at a time";
    EXPECT_EQ(entriesOf(index.snapshot()), freshRanking(context));
}

// A great many clients made here at once are read again in a build beside the window once
// they are saved, instead of being followed a share at a time through the whole ranking.
TEST(SearchIndex, builds_a_great_many_clients_made_here_anew_beside_the_window_once_saved)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    waitForBuild(index);
    for (int i = 0; i < 3000; ++i) {
        auto *client = library.context->insertNew<Client>();
        client->setName(QStringLiteral("Imported %1").arg(i));
        client->addContact()->setName(QStringLiteral("Jana %1").arg(i));
    }
    finishTurn();
    EXPECT_FALSE(index.isUpToDate());
    EXPECT_FALSE(index.isBuilding()) << "a reader would miss what isn't saved";

    library.context->save();

    EXPECT_TRUE(index.isBuilding());
    waitForBuild(index);
    finishTurn();
    EXPECT_TRUE(index.isUpToDate());
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

// In a large index each pass through the ranking is long: a few dozen changed clients are
// read again beside the window too.
TEST(SearchIndex, in_a_large_index_a_few_dozen_changed_clients_are_built_in_beside_the_window)
{
    LibraryOnDisk library;
    QList<Client *> clients;
    for (int i = 0; i < 50'100; ++i) {
        clients.append(library.context->insertNew<Client>());
        clients.last()->setName(QStringLiteral("Firm %1").arg(i));
    }
    library.context->save();
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    waitForBuild(index);
    finishTurn();
    ASSERT_TRUE(index.isUpToDate());

    for (int i = 0; i < 30; ++i)
        clients[i]->setCity(QStringLiteral("Bonn"));
    library.context->save();
    finishTurn();

    EXPECT_TRUE(index.isBuilding()) << "followed through the whole ranking in a turn";
    waitForBuild(index);
    finishTurn();
    EXPECT_TRUE(index.isUpToDate());
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

// An import's steps, a flood of clients saved turn after turn, are read again beside the window
// once, after the last step, not after each: no build lands while the steps come, one does
// after, and the index is then what a full build gives.
TEST(SearchIndex, builds_an_imports_clients_in_once_after_its_last_step)
{
    SeededLibrary library;
    const QDateTime now = kToday;
    SearchIndex index = makeIndex(library.context, &now);
    index.setRebuildQuiet(std::chrono::seconds(2));
    index.buildInBackground(BackgroundRead::readerOf(library.store));
    waitForBuild(index);
    int landed = 0;
    QObject::connect(&index, &SearchIndex::built, [&landed] { ++landed; });

    for (int step = 0; step < 8; ++step) {
        for (int i = 0; i < 1500; ++i) {
            auto *client = library.context->insertNew<Client>();
            client->setName(QStringLiteral("Imported %1-%2").arg(step).arg(i));
        }
        library.context->save();
        // Turns between two steps, in which a build of this library lands.
        QElapsedTimer between;
        between.start();
        while (between.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    EXPECT_EQ(landed, 0) << "built again while the steps came";
    EXPECT_TRUE(index.isBuilding());
    EXPECT_FALSE(index.isUpToDate());
    waitForBuild(index);
    finishTurn();
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(index.isUpToDate());
    expectSameIndex(index.snapshot(), QuickSearch::Ranking(itemsOf(library.context), kEnglish));
}

} // namespace
