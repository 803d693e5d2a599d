/*
 * Checks that an invoice with ordered items and a sub-item survives a save and a fresh read, and
 * that its client can't be deleted. checkDatabase() declares the names of its checks first, then
 * writes through the store's view context and reads back through a new one. The client from that
 * step is used again for the deletion checks, so the order matters. An early return leaves the
 * later checks declared but without a result.
 */
#include "app/selfcheck/SelfCheck.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "ui/models/clients/ClientsModel.h"

#include <QFileInfo>

namespace SelfCheck {

namespace {

// What the second context read: plain values, no records.
struct ReadBack
{
    qsizetype count = 0;
    QStringList items;
    QStringList subItems;
};

QStringList lineTitles(const QList<LineItem *> &lines)
{
    QStringList titles;
    for (const LineItem *line : lines)
        titles.append(line->title());
    return titles;
}

ReadBack readBack(Store &store, const QString &number)
{
    // A separate context, so that the answer comes from what was saved and not from the records
    // still held by the view context. It ends with this function, which is why titles are copied
    // out.
    const std::unique_ptr<Context> context = store.newContext();
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("number"), number);
    const QList<Document *> found = context->fetchAs<Document>(request);
    ReadBack result;
    result.count = found.size();
    // Without a match the count is 0 and both lists stay empty, so the comparisons in
    // checkDatabase() fail instead of reading a missing record.
    if (!found.isEmpty()) {
        const QList<LineItem *> items = found.first()->sortedItems();
        result.items = lineTitles(items);
        // Only the first item's children are read, as the test data puts its one sub-item there.
        if (!items.isEmpty())
            result.subItems = lineTitles(items.first()->sortedChildren());
    }
    return result;
}

// What the family records, in the order a passing run records it.
QStringList databaseChecks()
{
    // These texts must equal the names passed to check() below, word for word.
    return {
        QStringLiteral("the database is Library.sqlite in the self-check folder"),
        QStringLiteral("an invoice saves and reads back"),
        QStringLiteral("its items keep their order"),
        QStringLiteral("its sub-item stays under its item"),
        QStringLiteral("a client with documents can't be deleted"),
        QStringLiteral("so confirming keeps it"),
    };
}

} // namespace

void checkDatabase(Store *store, ClientsModel *clients)
{
    declare(databaseChecks());
    // Empty for a missing store and for one in memory, so both fail the first check.
    const QString path = store && !store->location().isInMemory() ? store->filePath() : QString();
    check(QStringLiteral("the database is Library.sqlite in the self-check folder"),
        !path.isEmpty() && QFileInfo(path).fileName() == Store::fileName
            && path.contains(QStringLiteral(".selfcheck-")),
        path.isEmpty() ? QStringLiteral("no store") : path);
    if (!store)
        return;

    const QString number = QStringLiteral("SELF-001");
    // Declared outside the try block because the deletion checks need it after the save.
    Client *client = nullptr;
    ReadBack read;
    try {
        Context *context = store->viewContext();
        client = context->insertNew<Client>();
        client->setName(QStringLiteral("Self-check Client"));
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setNumber(number);
        invoice->setCurrencyCode(QStringLiteral("EUR"));
        invoice->setClient(client);
        LineItem *first = nullptr;
        for (const auto &[title, index] : {std::pair {QStringLiteral("Design"), 0},
                 std::pair {QStringLiteral("Development"), 1}}) {
            auto *line = context->insertNew<LineItem>();
            line->setTitle(title);
            line->setSortIndex(index);
            line->setUnitPriceMinorUnits(5000);
            line->setDocument(invoice);
            // Keeps "Design", the line with sort index 0, as the parent for the sub-item.
            if (!first)
                first = line;
        }
        auto *subLine = context->insertNew<LineItem>();
        subLine->setTitle(QStringLiteral("Icons"));
        // The sub-line belongs to the invoice as well as to its parent. The order check expects
        // just "Design" and "Development", so it also fails if "Icons" turns up among the
        // top-level items.
        subLine->setDocument(invoice);
        subLine->setParent(first);

        // Has to come before readBack(), whose new context would otherwise find no invoice.
        store->save();
        read = readBack(*store, number);
    } catch (const StoreError &error) {
        check(QStringLiteral("an invoice saves and reads back"), false, error.message());
        return;
    }

    check(QStringLiteral("an invoice saves and reads back"), read.count == 1,
        QStringLiteral("%1 found").arg(read.count));
    check(QStringLiteral("its items keep their order"),
        read.items == QStringList {QStringLiteral("Design"), QStringLiteral("Development")},
        read.items.join(QStringLiteral(", ")));
    check(QStringLiteral("its sub-item stays under its item"),
        read.subItems == QStringList {QStringLiteral("Icons")},
        read.subItems.join(QStringLiteral(", ")));

    if (!clients)
        return;
    // The invoice saved above is what should block this request.
    clients->requestDelete({client->id()});
    const QList<Client *> blocked = clients->deletionBlockedBy();
    // Compares pointers, so it passes only if the model names the very record inserted here, and
    // no other.
    check(QStringLiteral("a client with documents can't be deleted"),
        blocked.size() == 1 && blocked.first() == client,
        QStringLiteral("%1 blocked").arg(blocked.size()));
    // Confirmed in spite of the block, to show that the client stays in its context even then.
    clients->confirmDelete();
    check(QStringLiteral("so confirming keeps it"),
        !client->isDeleted() && client->managedObjectContext() != nullptr,
        QStringLiteral("deleted"));
}

} // namespace SelfCheck
