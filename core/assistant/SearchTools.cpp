/*
 * Answers three lookups: catalog items, documents, and unbilled time per client. Each reads
 * records through the call's context, narrows them down, puts them in a fixed order and returns
 * text lines with the same hits as JSON. Limits are applied after ordering, and the document
 * search counts its matches before that, so it can say how many are left. Search phrases and
 * searched texts go through the same folding before they are compared.
 */
#include "core/assistant/SearchTools.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/ClientTools.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DocumentReview.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/values/LocalizedSort.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace SearchTools {

namespace {

// A missing key and a value that isn't text both give none, so a query of the wrong type acts as
// if it weren't there.
std::optional<QString> queryText(const JSON &arguments, const char *key)
{
    const std::optional<JSON> value = arguments[QString::fromLatin1(key)];
    return value ? value->text() : std::nullopt;
}

// A "client" argument that is present and not null.
std::optional<JSON> clientArgument(const JSON &arguments)
{
    std::optional<JSON> value = arguments[QStringLiteral("client")];
    if (value && value->isNull())
        return std::nullopt;
    return value;
}

// Plain text order: canonically composed, then by code point.
QList<uint> plainKey(const QString &text)
{
    // Composing makes "e" plus a combining accent equal to the single accented letter. UCS-4 is
    // used because QString compares UTF-16 units, which would put characters beyond U+FFFF before
    // some below it.
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

const Business &searchBusiness(const AssistantActions &runner)
{
    if (!runner.business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    return *runner.business();
}

JSON itemJSON(const CatalogItem &item, const AssistantActions &runner, const Business &business)
{
    // May be null, for an item without a rate; the JSON then carries an empty text.
    const TaxRate *rate = item.effectiveTaxRate();
    return JSON::fromPairs({
        {QStringLiteral("id"), JSON(ArgumentValues::identifierText(item.id()))},
        {QStringLiteral("name"), JSON(item.name())},
        {QStringLiteral("details"), JSON(item.details())},
        {QStringLiteral("unit_price"),
            runner.money(item.unitPriceMinorUnits(), item.effectiveCurrencyCode(business))},
        {QStringLiteral("unit"), JSON(item.unit())},
        {QStringLiteral("tax_rate"), JSON(rate ? Percent::format(rate->basisPoints()) : QString())},
    });
}

// An unknown word gives none, which findDocuments() treats like no status at all: it filters
// nothing.
std::optional<DocumentFilter::Status> statusWord(const QString &word)
{
    using Status = DocumentFilter::Status;
    static const QList<std::pair<QString, Status>> words {{QStringLiteral("draft"), Status::drafts},
        {QStringLiteral("open"), Status::open}, {QStringLiteral("overdue"), Status::overdue},
        {QStringLiteral("paid"), Status::paid}, {QStringLiteral("accepted"), Status::accepted},
        {QStringLiteral("declined"), Status::declined}};
    for (const auto &[text, status] : words) {
        if (text == word)
            return status;
    }
    return std::nullopt;
}

QList<DocumentKind> kindsOf(const std::optional<QString> &word)
{
    // An absent word equals none of the three literals and so falls through to the empty list.
    if (word == u"invoice")
        return {DocumentKind::invoice};
    if (word == u"quote")
        return {DocumentKind::quote};
    if (word == u"credit_note")
        return {DocumentKind::creditNote};
    // Every stored kind, one a newer version wrote included.
    return {};
}

} // namespace

ToolResult findCatalogItems(const AssistantActions &runner, const JSON &arguments)
{
    const Business &business = searchBusiness(runner);
    const int limit = AssistantActions::limit(arguments, 10, 50);
    const std::optional<QString> query = queryText(arguments, "query");
    // Every text contains the empty phrase, so without a query all named items are listed.
    const QString phrase = query ? ArgumentValues::fold(*query) : QString();
    QList<CatalogItem *> items = runner.context()->fetchAs<CatalogItem>(FetchRequest());
    // Items without a name are dropped whatever the query. The space keeps name and details apart:
    // "ab" and "cd" don't match "bc", though a phrase with a space can span both.
    items.removeIf([&phrase](const CatalogItem *item) {
        return item->name().isEmpty()
            || !ArgumentValues::fold(item->name() + u' ' + item->details()).contains(phrase);
    });
    const QCollator collator = LocalizedSort::standardCollator(QLocale());
    // Names the collator holds equal keep the order they were fetched in.
    std::stable_sort(
        items.begin(), items.end(), [&collator](const CatalogItem *a, const CatalogItem *b) {
            return collator.compare(a->name(), b->name()) < 0;
        });
    // Cut after sorting, so the first names in order remain rather than the first ones fetched.
    if (items.size() > limit)
        items.resize(limit);
    QStringList lines;
    JSON::Array objects;
    for (const CatalogItem *item : std::as_const(items)) {
        lines.append(item->name() + QStringLiteral(": ")
            + item->price(business).formatted(AssistantActions::locale()) + QStringLiteral(" [")
            + ArgumentValues::identifierText(item->id()) + u']');
        objects.append(itemJSON(*item, runner, business));
    }
    ToolResult result {
        lines.isEmpty() ? QStringLiteral("No catalog items match.") : lines.join(u'\n')};
    result.data = JSON::fromPairs({{QStringLiteral("items"), JSON(std::move(objects))}});
    return result;
}

ToolResult findDocuments(AssistantActions &runner, const JSON &arguments)
{
    const int limit = AssistantActions::limit(arguments, 20, 100);
    const std::optional<QString> kind = queryText(arguments, "kind");
    const std::optional<QString> statusText = queryText(arguments, "status");
    const std::optional<DocumentFilter::Status> status
        = statusText ? statusWord(*statusText) : std::nullopt;
    const std::optional<QString> query = queryText(arguments, "query");

    // The client is looked up whatever the other filters leave, so a wrong name is reported.
    std::optional<DocumentRow::Some> only;
    if (const std::optional<JSON> named = clientArgument(arguments)) {
        const Client *client = ClientTools(runner).lookup(named, true);
        // Narrows the fetch itself to this one client's ID; the other two parts stay empty.
        only = DocumentRow::Some {{}, {client->objectID()}, {}};
    }
    QList<DocumentRow> rows = DocumentRow::fetch(
        runner.context(), kindsOf(kind), QCollator(), only, std::nullopt, false);

    if (status) {
        DocumentFilter filter;
        filter.status = *status;
        // Built once for the whole list, so every row is judged against the same moment and
        // calendar.
        const DocumentFilter::OnDay onDay(filter, runner.now(), runner.calendar());
        rows.removeIf([&onDay](const DocumentRow &row) { return !onDay.matches(row); });
    }
    if (query) {
        const QString phrase = ArgumentValues::fold(*query);
        rows.removeIf([&phrase](const DocumentRow &row) {
            // A row without a client adds no name to the searched text, instead of whatever
            // displayName makes of an empty one.
            const QString client = row.hasClient ? Client::displayName(row.clientName) : QString();
            return !ArgumentValues::fold(row.number + u' ' + row.title + u' ' + client)
                        .contains(phrase);
        });
    }
    // Taken after all filters but before the limit; it is the total reported in the data.
    const qsizetype total = rows.size();

    // Only the listed rows need their place: a partial sort, made stable by the fetch order.
    // Numbers are composed for comparing only where two issue dates tie.
    QList<qsizetype> order(rows.size());
    // Positions are sorted instead of the rows, which stay in place; a position therefore also
    // tells the fetch order for the last tie-break.
    std::iota(order.begin(), order.end(), 0);
    const auto newer = [&rows](qsizetype a, qsizetype b) {
        const std::optional<QDateTime> &dateA = rows[a].issueDate;
        const std::optional<QDateTime> &dateB = rows[b].issueDate;
        // Newest first, and rows without an issue date after all dated ones.
        if (dateA != dateB)
            return dateA && (!dateB || *dateA > *dateB);
        // The raw texts are compared first, as equal ones need no composing. Higher numbers come
        // first, but as text: "A-9" is listed before "A-10", because "9" is greater than "1".
        if (rows[a].number != rows[b].number) {
            const QList<uint> numberA = plainKey(rows[a].number);
            const QList<uint> numberB = plainKey(rows[b].number);
            if (numberA != numberB)
                return numberA > numberB;
        }
        // Reached when the numbers are equal or differ only in how they are composed. It leaves no
        // two positions tied, which makes the result repeatable.
        return a < b;
    };
    // Capped at the number of rows, because partial_sort needs its middle to lie within the list.
    const qsizetype listed = std::min<qsizetype>(limit, order.size());
    std::partial_sort(order.begin(), order.begin() + listed, order.end(), newer);

    const DocumentDetails details(runner);
    QStringList lines;
    JSON::Array briefs;
    for (qsizetype i = 0; i < listed; ++i) {
        const auto *document
            = static_cast<const Document *>(runner.context()->existingObject(rows[order[i]].id));
        // A row whose document can't be found any more is left out of the lines but still counted
        // in the total.
        if (!document)
            continue;
        lines.append(details.line(*document));
        briefs.append(details.brief(*document));
    }
    QString text = lines.isEmpty() ? QStringLiteral("Nothing matches.") : lines.join(u'\n');
    // With 57 matches and a limit of 20 this adds "(37 more)".
    if (total > limit)
        text += QStringLiteral("\n(") + QString::number(total - limit) + QStringLiteral(" more)");
    ToolResult result {text};
    result.data = JSON::fromPairs({{QStringLiteral("documents"), JSON(std::move(briefs))},
        {QStringLiteral("total"), JSON(total)}});
    return result;
}

ToolResult unbilledTime(AssistantActions &runner, const JSON &arguments)
{
    const Business &business = searchBusiness(runner);
    QList<Client *> clients;
    if (const std::optional<JSON> named = clientArgument(arguments))
        clients = {ClientTools(runner).lookup(named, true)};
    else
        clients = runner.context()->fetchAs<Client>(FetchRequest());

    // Each sort key is made once per client and kept beside it, instead of twice for every
    // comparison.
    QList<std::pair<QList<uint>, Client *>> ordered;
    for (Client *client : std::as_const(clients))
        ordered.append({plainKey(client->displayName()), client});
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });

    QStringList lines;
    JSON::Array objects;
    for (const auto &[key, client] : std::as_const(ordered)) {
        const DocumentReview::UnbilledTime time = DocumentReview::unbilledTime(*client, business);
        // Clients with no time to bill are left out, so the answer can be empty even when a client
        // was named.
        if (time.seconds < 1)
            continue;
        const QString currency = client->effectiveCurrencyCode(business);
        lines.append(client->displayName() + QStringLiteral(": ")
            + TimeMath::hoursAndMinutes(time.seconds) + QStringLiteral(" h in ")
            + QString::number(time.entries.size()) + QStringLiteral(" entries, ")
            + Money(time.amount, currency).formatted(AssistantActions::locale()));
        // Tenths of an hour, halves up (the seconds are never negative).
        const int64_t tenths = time.seconds / 360 + (time.seconds % 360 >= 180 ? 1 : 0);
        // 5580 seconds are 15 tenths with 180 left over, which rounds up to 16, so 1.6 hours; 5579
        // seconds stay at 1.5. The text line gives the same time in hours and minutes.
        objects.append(JSON::fromPairs({
            {QStringLiteral("client"), JSON(client->displayName())},
            {QStringLiteral("client_id"), JSON(ArgumentValues::identifierText(client->id()))},
            {QStringLiteral("hours"), JSON(static_cast<double>(tenths) / 10.0)},
            {QStringLiteral("entries"), JSON(time.entries.size())},
            {QStringLiteral("value"), runner.money(time.amount, currency)},
        }));
    }
    // The hint on how to invoice follows only when there is time to invoice.
    ToolResult result {lines.isEmpty() ? QStringLiteral("No unbilled time.")
                                       : lines.join(u'\n')
                + QStringLiteral("\nInvoice it with create_document add_unbilled_time.")};
    result.data = JSON::fromPairs({{QStringLiteral("unbilled"), JSON(std::move(objects))}});
    return result;
}

} // namespace SearchTools
