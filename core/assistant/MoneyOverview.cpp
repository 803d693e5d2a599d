/*
 * Works out what the open invoices owe and turns it into a text and JSON answer, with an optional
 * memo that can spare both steps. overview() derives one key, looks for a kept answer, then for
 * kept figures, and only then queries the store through worked(). Sums stay exact per currency
 * code and are clamped to 64 bits where they are shown or ranked. The memo takes an answer only
 * under the key its figures were kept under, so the figures must be obtained first.
 */
#include "core/assistant/MoneyOverview.h"

#include "core/assistant/AssistantActions.h"
#include "core/assistant/DocumentDetails.h"
#include "core/documents/Payments.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/values/Money.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace MoneyOverview {

namespace {

// The order is relied on by position: owed() reads these sums at 0, 1 and 2, and lateRows() puts
// them after four columns of its own, so worked() finds them at 4, 5 and 6.
constexpr const char *amountKeys[]
    = {"cachedTotalMinorUnits", "cachedLateFeesMinorUnits", "cachedPaidMinorUnits"};

// Clamps before the cast, so that a sum beyond the 64-bit range stops at the limit instead of
// changing its value: 9223372036854775808 becomes 9223372036854775807.
int64_t clamped(ExactSum sum)
{
    return int64_t(std::clamp<ExactSum>(
        sum, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

// Owed: total plus late fees minus paid.
ExactSum owed(const GroupSum &group)
{
    // A total of 10000 with 500 in late fees and 3000 paid gives 7500. A group paid beyond its
    // total gives a negative sum, which is carried on as it is.
    return group.sums[0] + group.sums[1] - group.sums[2];
}

QString moneyText(int64_t minorUnits, const QString &code)
{
    return Money(minorUnits, code).formatted(AssistantActions::locale());
}

// One amount per currency, joined in code order and never added across currencies. Only an empty
// map reads as "nothing"; a code whose sum came to zero is still spoken as an amount.
QString spoken(const Sums &sums)
{
    if (sums.isEmpty())
        return QStringLiteral("nothing");
    QStringList parts;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        parts.append(moneyText(clamped(it.value()), it.key()));
    return parts.join(QStringLiteral(" + "));
}

JSON sumsJSON(const Sums &sums, const AssistantActions &runner)
{
    JSON::Object object;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        object.insert(it.key(), runner.money(clamped(it.value()), it.key()));
    return JSON(std::move(object));
}

// Permanent IDs by primary key, then new records in the order they were made: the order of
// the store's own reads.
bool inStoreOrder(const ObjectID &a, const ObjectID &b)
{
    // Exactly one of the two is new here, and it goes last: the result is true when that one is b.
    if (a.isTemporaryID() != b.isTemporaryID())
        return b.isTemporaryID();
    // Of two new records the one with the larger raw key comes first, the reverse of the rule for
    // permanent IDs.
    return a.isTemporaryID() ? a.rawKey() > b.rawKey() : a.rawKey() < b.rawKey();
}

FetchRequest documentRequest(const Predicate &predicate)
{
    return {QString::fromLatin1(Document::entityName), predicate};
}

QStringList amountKeyPaths()
{
    QStringList keys;
    for (const char *key : amountKeys)
        keys.append(QString::fromLatin1(key));
    return keys;
}

// The `dated` invoices due before `before`, most overdue first, from one ordered read.
QList<RowSnapshot> lateRows(
    Context *context, const Predicate &dated, const QDateTime &before, int limit)
{
    FetchRequest request = documentRequest(
        Predicate::allOf({dated, Predicate::less(QStringLiteral("dueDate"), before)}));
    request.sortDescriptors = {{QStringLiteral("dueDate")}};
    // worked() passes 20 for its first read and 0 for its second, where it wants every row up to
    // the bound.
    request.fetchLimit = limit;
    // worked() reads these values by index: due date 0, number 1, client 2, currency 3, then the
    // amounts. A column added in front of the amounts shifts them.
    return context->fetchRows(request,
        QStringList {QStringLiteral("dueDate"), QStringLiteral("number"), QStringLiteral("client"),
            QStringLiteral("currencyCode")}
            + amountKeyPaths());
}

} // namespace

// No value and an empty text differ: the first means the invoice has no client, the second goes
// through Client::displayName like any other name.
QString groupName(const std::optional<QString> &clientName)
{
    return clientName ? Client::displayName(*clientName) : QStringLiteral("No client");
}

namespace {

// Splits the open invoices into two parts that can't overlap, not due yet and overdue, and adds
// each group both to its part and to the open sums. Open therefore equals the two parts together
// in every currency.
Figures worked(Context *context, const QDateTime &now, const DayCalendar &calendar)
{
    const QString statusKey = QStringLiteral("statusRaw");
    // Invoices are picked by exclusion, so a stored kind outside these three counts as an invoice
    // even when its value is unknown here.
    const Predicate invoices
        = !Predicate::in(QStringLiteral("kindRaw"), {qint16(1), qint16(2), qint16(3)});
    const Predicate open = invoices && Predicate::equal(statusKey, qint16(1));
    const QString currencyKey = QStringLiteral("currencyCode");

    Figures figures;
    const auto addTo = [](Sums &sums, const GroupSum &group, const QString &code) {
        sums[code] += owed(group);
    };
    // Not due yet: no due date, or due today or later.
    const QDateTime startOfToday = calendar.startOfDay(now);
    const QString dueKey = QStringLiteral("dueDate");
    // No invoice meets both conditions, so none is counted twice. One without a due date lands
    // here and can never become overdue.
    for (const Predicate &notDue :
        {Predicate::isNull(dueKey), Predicate::greaterOrEqual(dueKey, startOfToday)}) {
        for (const GroupSum &group :
            context->groupedSum(documentRequest(open && notDue), {currencyKey}, amountKeyPaths())) {
            // The same code can come up in both passes; addTo adds to what is already there, so
            // the passes merge.
            const QString code = group.values.at(0).toString();
            addTo(figures.notDueYet, group, code);
            addTo(figures.open, group, code);
            figures.notDueYetCount += group.count;
        }
    }

    // Overdue: due before the start of today, by client and currency.
    const Predicate dated = open && Predicate::isNotNull(dueKey);
    // Grouped by client first and currency second, which is why the loop below reads the client at
    // 0 and the code at 1.
    const QList<GroupSum> lateGroups
        = context->groupedSum(documentRequest(dated && Predicate::less(dueKey, startOfToday)),
            {QStringLiteral("client"), currencyKey}, amountKeyPaths());
    QHash<ObjectID, QString> clientNames;
    // The names are read in one go for all clients, and only when something is overdue, instead of
    // one lookup per group.
    if (!lateGroups.isEmpty()) {
        for (const RowSnapshot &row :
            context->fetchRows({QString::fromLatin1(Client::entityName)}, {QStringLiteral("name")}))
            clientNames.insert(row.id, row.values.at(0).toString());
    }
    const auto clientName = [&clientNames](const QVariant &client) -> std::optional<QString> {
        if (!client.isValid())
            return std::nullopt;
        // A client deleted while the invoice still links it reads as one without a name.
        return clientNames.value(client.value<ObjectID>());
    };
    for (const GroupSum &group : lateGroups) {
        const QString code = group.values.at(1).toString();
        addTo(figures.overdue, group, code);
        addTo(figures.open, group, code);
        // Keyed by the shown name, so two clients with the same display name share an entry: 10000
        // and 5000 in one currency become 15000.
        addTo(figures.overdueByClient[groupName(clientName(group.values.at(0)))], group, code);
        figures.overdueCount += group.count;
    }
    // Derived from the two parts rather than counted by another query, so the three counts agree.
    figures.openCount = figures.overdueCount + figures.notDueYetCount;

    // Drafts: a status that is no known one but draft. Two ranges of the index, counted apart.
    for (const Predicate &status :
        {Predicate::less(statusKey, qint16(1)), Predicate::greater(statusKey, qint16(4))})
        figures.drafts
            += context->groupedSum(documentRequest(invoices && status), {}, {}).at(0).count;

    // The most overdue: the first rows by due date, and every row due on the same day as the
    // last of them, so that equal days keep store order.
    QList<RowSnapshot> rows = lateRows(context, dated, startOfToday, int(mostOverdueKept));
    // A full first read may have cut through a day. If the 20th row is due on 3 March, the second
    // read takes everything due before the start of 4 March, without a limit. That row is due
    // before today, so the new bound can't pass the start of today.
    if (rows.size() == mostOverdueKept) {
        const QDate lastDay = calendar.day(rows.last().values.at(0).toDateTime());
        rows = lateRows(context, dated, calendar.startOfDay(lastDay.addDays(1)), 0);
    }
    for (const RowSnapshot &row : std::as_const(rows)) {
        Late invoice;
        invoice.id = row.id;
        invoice.number = row.values.at(1).toString();
        invoice.clientName = clientName(row.values.at(2));
        invoice.currencyCode = row.values.at(3).toString();
        // Stops at the 64-bit limits at each step instead of overflowing; 10000 plus 500 minus
        // 3000 gives 7500.
        invoice.amountDue = Saturating::subtract(
            Saturating::add(row.values.at(4).toLongLong(), row.values.at(5).toLongLong()),
            row.values.at(6).toLongLong());
        invoice.days = Payments::daysOverdue(row.values.at(0).toDateTime(), now, calendar);
        figures.mostOverdue.append(invoice);
    }
    // Compares whole days late, not due times, so two invoices due at different hours of one day
    // fall back to store order.
    std::sort(
        figures.mostOverdue.begin(), figures.mostOverdue.end(), [](const Late &a, const Late &b) {
            return a.days != b.days ? a.days > b.days : inStoreOrder(a.id, b.id);
        });
    // Cut only after sorting. Cutting the rows as read would choose among equal days by time of
    // day.
    if (figures.mostOverdue.size() > mostOverdueKept)
        figures.mostOverdue.resize(mostOverdueKept);
    return figures;
}

} // namespace

namespace {

// What the figures rest on now, when `memo` may keep them.
std::optional<Memo::Key> memoKey(const AssistantActions &runner, const Memo *memo)
{
    // Without a key the callers work everything out afresh and keep nothing. That happens without
    // a memo, with unsaved document or client changes in the context chain, or when the store
    // gives no stamp.
    Context *context = runner.context();
    if (!memo || context->chainHasChanges(QString::fromLatin1(Document::entityName))
        || context->chainHasChanges(QString::fromLatin1(Client::entityName)))
        return std::nullopt;
    const std::optional<StoreStamp> stamp = context->store()->stamp();
    if (!stamp)
        return std::nullopt;
    // The day is part of the key because the same store gives other overdue figures tomorrow. Time
    // zone and calendar are in it because they decide where a day starts.
    const DayCalendar &calendar = runner.calendar();
    return Memo::Key {
        *stamp, calendar.day(runner.now()), calendar.timeZone(), calendar.calendar().name()};
}

// A key implies a memo, since memoKey() returns none without one; that is why `memo` is used
// unchecked below.
Figures figures(const AssistantActions &runner, Memo *memo, const std::optional<Memo::Key> &key)
{
    if (key) {
        if (const Figures *kept = memo->find(*key))
            return *kept;
    }
    Figures result = worked(runner.context(), runner.now(), runner.calendar());
    if (key)
        memo->keep(*key, result);
    return result;
}

} // namespace

Figures figures(const AssistantActions &runner, Memo *memo)
{
    return figures(runner, memo, memoKey(runner, memo));
}

ToolResult answer(const Figures &figures, const AssistantActions &runner)
{
    struct ClientGroup
    {
        QString name;
        const Sums *sums;
        // Adds minor units across currencies, 10000 in one and 5000 in another making 15000. It
        // only ranks the clients and is never shown.
        ExactSum plainTotal;
    };
    QList<ClientGroup> groups;
    for (auto it = figures.overdueByClient.cbegin(); it != figures.overdueByClient.cend(); ++it) {
        ExactSum total = 0;
        for (ExactSum sum : *it)
            total += clamped(sum);
        groups.append({it.key(), &*it, total});
    }
    // Equal totals keep the order of the names.
    std::stable_sort(groups.begin(), groups.end(),
        [](const ClientGroup &a, const ClientGroup &b) { return a.plainTotal > b.plainTotal; });

    QString text = QStringLiteral("Owed to you: ") + spoken(figures.open) + QStringLiteral(" in ")
        + QString::number(figures.openCount) + QStringLiteral(" invoices. That's overdue: ")
        + spoken(figures.overdue) + QStringLiteral(" in ") + QString::number(figures.overdueCount)
        + QStringLiteral(", and not due yet: ") + spoken(figures.notDueYet) + QStringLiteral(" in ")
        + QString::number(figures.notDueYetCount)
        + QStringLiteral(". Add nothing up: these totals are complete.");
    JSON::Array byClient;
    QStringList clientLines;
    for (const ClientGroup &group : std::as_const(groups)) {
        const QString sums = spoken(*group.sums);
        clientLines.append(QStringLiteral("- ") + group.name + QStringLiteral(": ") + sums);
        byClient.append(JSON::fromPairs(
            {{QStringLiteral("client"), JSON(group.name)}, {QStringLiteral("text"), JSON(sums)}}));
    }
    QStringList invoiceLines;
    JSON::Array briefs;
    const DocumentDetails details(runner);
    for (qsizetype i = 0; i < figures.mostOverdue.size(); ++i) {
        const Late &late = figures.mostOverdue[i];
        // The text lists at most ten invoices, while the briefs in the data go on to the end of
        // the kept ones.
        if (i < 10)
            invoiceLines.append(QStringLiteral("- ") + late.number + QStringLiteral(", ")
                + (late.clientName ? Client::displayName(*late.clientName)
                                   : QStringLiteral("no client"))
                + QStringLiteral(": ") + moneyText(late.amountDue, late.currencyCode)
                + QStringLiteral(", ") + QString::number(late.days) + QStringLiteral(" days late"));
        // An invoice that can't be found any more gets no brief, but its text line stays, as that
        // needs only the figures.
        if (auto *document = static_cast<Document *>(runner.context()->existingObject(late.id)))
            briefs.append(details.brief(*document));
    }
    if (figures.overdueCount > 0)
        text += QStringLiteral("\nOverdue by client:\n") + clientLines.join(u'\n')
            + QStringLiteral("\nOverdue invoices:\n") + invoiceLines.join(u'\n');
    if (figures.drafts > 0)
        text += QStringLiteral("\nDrafts not sent yet: ") + QString::number(figures.drafts) + u'.';

    ToolResult result {text};
    result.data = JSON::fromPairs({
        {QStringLiteral("open"), sumsJSON(figures.open, runner)},
        {QStringLiteral("open_count"), JSON(figures.openCount)},
        {QStringLiteral("overdue_total"), sumsJSON(figures.overdue, runner)},
        {QStringLiteral("not_due_yet"), sumsJSON(figures.notDueYet, runner)},
        {QStringLiteral("overdue_by_client"), JSON(std::move(byClient))},
        {QStringLiteral("overdue"), JSON(std::move(briefs))},
        {QStringLiteral("drafts"), JSON(figures.drafts)},
    });
    return result;
}

ToolResult overview(const AssistantActions &runner, Memo *memo)
{
    // The answer rests on what the figures rest on: the documents it briefs and their
    // clients, and the day.
    const std::optional<Memo::Key> key = memoKey(runner, memo);
    if (key) {
        // A matching key alone is not enough for this: figures() called with the memo keeps
        // figures without an answer, and the call then goes on to build one from them.
        if (const ToolResult *kept = memo->findAnswer(*key))
            return *kept;
    }
    // The inner call keeps new figures under this key and drops the old answer, so keepAnswer()
    // below finds the key it expects.
    ToolResult result = answer(figures(runner, memo, key), runner);
    if (key)
        memo->keepAnswer(*key, result);
    return result;
}

} // namespace MoneyOverview
