/*
 * Turns invoices, quotes and the running timer into notification texts, each with a key that lets
 * the caller skip it next time. plan() runs the overdue, quote and timer planners in that order
 * over one shared NotificationPlan, and made() builds its plan from the documents handed to it
 * without asking the store. Each planner filters first, then records the record keys in plan.keys,
 * then calls add(), which keeps the notifications and their covered keys in step. Overdue invoices
 * are read as plain rows by overdueRows(), which overdueCount() uses too, so the count and the
 * announcements follow the same conditions.
 */
#include "core/notify/NotificationPlanner.h"

#include "core/documents/Payments.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/QuietFetch.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/TextTrim.h"

#include <QMap>

#include <algorithm>
#include <charconv>

namespace {

using Kind = PlannedNotification::Kind;

// Keys are compared as exact text with the ones already shown, so this form must stay stable:
// another letter case or added braces would make every remembered key miss and announce its record
// again.
QString uuidText(const QUuid &id)
{
    // QUuid writes lower-case digits, hence the conversion to the upper case used in keys.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Whole seconds from the epoch to the start of the day, fractions cut off.
QString dayStamp(const QDateTime &startOfDay)
{
    // Room for any 64-bit number: at most 19 digits and a sign.
    char buffer[24];
    // A day that starts at 1704067200000 ms gives "1704067200". The digits don't depend on a
    // locale, which keeps the keys the same when the user's language changes.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, startOfDay.toMSecsSinceEpoch() / 1000);
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Gives the texts something to name when a document has no client, so callers need no null check
// of their own.
QString clientName(const Document &document)
{
    const Client *client = document.client();
    return client ? client->displayName() : QStringLiteral("No client");
}

// Holds no day, unlike the quote keys: a document is made once and keeps this one key.
QString madeKey(const Document &document)
{
    return QStringLiteral("made-") + uuidText(document.uuid());
}

// The only place that appends to either list, so notifications[i] and covered[i] always belong
// together. It leaves plan.keys alone, because a summary's own key must not get in there; callers
// insert the record keys themselves.
void add(NotificationPlan &plan, PlannedNotification notification, QStringList covered)
{
    plan.notifications.append(std::move(notification));
    plan.covered.append(std::move(covered));
}

// An invoice past its due date with money due, read as a plain row: a library can hold
// thousands, and only the few announced one by one become records.
struct OverdueRow
{
    // Lets planOverdue() load the full record later, when the invoice is announced on its own.
    ObjectID id;
    QString key;
    // Empty when the stored column is null.
    std::optional<QDateTime> dueDate;
    QString currencyCode;
    // Minor units: total plus late fees minus payments.
    int64_t amountDue = 0;
};

// Filters twice: the store narrows the rows by kind, status and due date, then the loop drops
// those with nothing left to pay or not yet a full day overdue. The rows come back in the order
// the store gave them; planOverdue() does the sorting.
QList<OverdueRow> overdueRows(Context *context, const QDateTime &now, const DayCalendar &calendar)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    // Compares with the start of today, so an invoice due at any time today doesn't match yet; one
    // due late yesterday does.
    request.predicate
        = Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(DocumentKind::invoice)))
        && Predicate::equal(QStringLiteral("statusRaw"), int(rawValue(DocumentStatus::sent)))
        && Predicate::less(QStringLiteral("dueDate"), calendar.startOfDay(now));
    QList<RowSnapshot> rows;
    try {
        // The order of these names fixes the indexes into row.values below; change both together.
        rows = context->fetchRows(request,
            {QStringLiteral("uuid"), QStringLiteral("dueDate"), QStringLiteral("currencyCode"),
                QStringLiteral("cachedTotalMinorUnits"), QStringLiteral("cachedLateFeesMinorUnits"),
                QStringLiteral("cachedPaidMinorUnits")});
    } catch (const StoreError &) {
        // Only informs: a failing store reads as nothing overdue.
        return {};
    }
    QList<OverdueRow> overdue;
    for (const RowSnapshot &row : rows) {
        OverdueRow invoice;
        invoice.id = row.id;
        invoice.key = QStringLiteral("overdue-") + uuidText(row.values[0].toUuid());
        if (!row.values[1].isNull())
            invoice.dueDate = row.values[1].toDateTime();
        invoice.currencyCode = row.values[2].toString();
        // With a total of 10000, late fees of 500 and 4000 paid, 6500 is due. Saturating
        // arithmetic stops at the limits of the type instead of overflowing on extreme amounts.
        invoice.amountDue = Saturating::subtract(
            Saturating::add(row.values[3].toLongLong(), row.values[4].toLongLong()),
            row.values[5].toLongLong());
        // A paid invoice gives 0 and an overpaid one a negative amount; both drop out here.
        if (invoice.amountDue >= 1 && Payments::daysOverdue(invoice.dueDate, now, calendar) >= 1)
            overdue.append(std::move(invoice));
    }
    return overdue;
}

// Announces each new overdue invoice by itself, or all of them in one summary when there are more
// than the threshold.
void planOverdue(NotificationPlan &plan, Context *context, const QSet<QString> &alreadyShown,
    const QDateTime &now, const DayCalendar &calendar, const QLocale &locale)
{
    QList<OverdueRow> overdue = overdueRows(context, now, calendar);
    // Comes before the count, so only new invoices decide about a summary: of ten overdue with
    // eight already shown, two remain and are announced singly.
    overdue.removeIf([&](const OverdueRow &row) { return alreadyShown.contains(row.key); });
    // Every overdue invoice has a due date; std::optional orders them, equal ones keep their order.
    std::stable_sort(overdue.begin(), overdue.end(),
        [](const OverdueRow &a, const OverdueRow &b) { return a.dueDate < b.dueDate; });
    // Filled after sorting, so keys[i] belongs to overdue[i]; the loop at the end relies on that.
    QStringList keys;
    for (const OverdueRow &row : std::as_const(overdue)) {
        keys.append(row.key);
        plan.keys.insert(row.key);
    }
    // Three invoices give three notifications, four give one summary.
    if (overdue.size() > NotificationPlanner::summaryThreshold) {
        // By the currency code as stored, in plain text order.
        QMap<QString, int64_t> sums;
        for (const OverdueRow &row : std::as_const(overdue)) {
            // A currency seen for the first time starts at zero. Amounts in different currencies
            // are never added together.
            int64_t &sum = sums[row.currencyCode];
            sum = Saturating::add(sum, row.amountDue);
        }
        QStringList totals;
        for (auto sum = sums.cbegin(); sum != sums.cend(); ++sum)
            totals.append(Money(sum.value(), sum.key()).formatted(locale));
        // The key holds today's start, so a summary on a later day has a key of its own. The
        // invoices' keys go along as covered, which is how they count as shown once the summary is
        // posted.
        add(plan,
            PlannedNotification(
                QStringLiteral("overdue-summary-") + dayStamp(calendar.startOfDay(now)),
                Kind::overdue,
                QString::number(overdue.size()) + QStringLiteral(" invoices are overdue"),
                totals.join(QStringLiteral(" and ")) + QStringLiteral(" is past its due date."),
                std::nullopt),
            keys);
        return;
    }
    for (qsizetype i = 0; i < overdue.size(); ++i) {
        const Document *document = nullptr;
        // A throw leaves the pointer null, so a failing store ends in the same check as a missing
        // record.
        try {
            // The cast relies on the id coming from a fetch of the Document entity in
            // overdueRows().
            document = static_cast<const Document *>(context->existingObject(overdue[i].id));
        } catch (const StoreError &) {
        }
        // Skips the text only: the key stays in plan.keys, but no covered list names it.
        if (!document)
            continue;
        // The amount is the one worked out from the row; number, client and due date come from the
        // loaded record.
        add(plan,
            PlannedNotification(keys[i], Kind::overdue,
                QStringLiteral("Invoice ") + document->number() + QStringLiteral(" is overdue"),
                clientName(*document) + QStringLiteral(": ")
                    + document->money(overdue[i].amountDue).formatted(locale)
                    + QStringLiteral(" was due on ")
                    + DateText::abbreviatedDate(document->dueDate(), locale, calendar.timeZone())
                    + u'.',
                document->uuid()),
            {keys[i]});
    }
}

// Announces every matching quote singly; there is no summary here, however many expire.
void planQuotes(NotificationPlan &plan, Context *context, const QSet<QString> &alreadyShown,
    const QDateTime &now, const DayCalendar &calendar, const QLocale &locale)
{
    // A `now` that gives no valid day would make the date limits below meaningless, so nothing is
    // planned.
    const QDate today = calendar.day(now);
    if (!today.isValid())
        return;
    // Sent quotes that end today or tomorrow; the days are checked again below.
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    // The upper limit is exclusive. On 10 March the window runs from the start of the 10th up to
    // the start of the 12th, which takes in the whole of the 11th.
    request.predicate
        = Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(DocumentKind::quote)))
        && Predicate::equal(QStringLiteral("statusRaw"), int(rawValue(DocumentStatus::sent)))
        && Predicate::greaterOrEqual(QStringLiteral("validUntil"), calendar.startOfDay(today))
        && Predicate::less(QStringLiteral("validUntil"), calendar.startOfDay(today.addDays(2)));
    for (const Document *document : QuietFetch::all<Document>(context, request)) {
        const std::optional<QDateTime> validUntil = document->validUntil();
        // Repeats the query's conditions on the record itself, and makes sure there is a date
        // before it is dereferenced below.
        if (document->kind() != DocumentKind::quote || document->status() != DocumentStatus::sent
            || !validUntil)
            continue;
        const QDate expiry = calendar.day(*validUntil);
        // An unreadable date has no day count, and is never announced.
        const int64_t days = today.isValid() && expiry.isValid() ? today.daysTo(expiry) : -1;
        // 0 means today and 1 tomorrow; the -1 of an unreadable date falls out here as well.
        if (days != 0 && days != 1)
            continue;
        // The expiry day is part of the key. A quote announced as expiring tomorrow keeps its key
        // the next day and isn't repeated, while one whose validity was moved gets a new key and
        // can be announced again.
        const QString key = QStringLiteral("quote-") + uuidText(document->uuid()) + u'-'
            + dayStamp(calendar.startOfDay(expiry));
        if (alreadyShown.contains(key))
            continue;
        plan.keys.insert(key);
        add(plan,
            PlannedNotification(key, Kind::quoteExpiring,
                QStringLiteral("Quote ") + document->number()
                    + (days == 0 ? QStringLiteral(" expires today")
                                 : QStringLiteral(" expires tomorrow")),
                clientName(*document) + QStringLiteral(" (")
                    + document->money(document->cachedTotalMinorUnits()).formatted(locale)
                    + QStringLiteral("). Follow up while it stands."),
                document->uuid()),
            {key});
    }
}

// Yields at most one notification, for the entry that is running now.
void planTimer(NotificationPlan &plan, Context *context, const QSet<QString> &alreadyShown,
    const QDateTime &now)
{
    const TimeEntry *entry = TimeEntry::running(context);
    if (!entry)
        return;
    const int64_t duration = entry->duration(now);
    // Exactly 28800 seconds is enough to be reported.
    if (duration < NotificationPlanner::longTimer)
        return;
    // Made from the entry alone, so one entry is reported once, however long it goes on running.
    const QString key = QStringLiteral("timer-") + uuidText(entry->id());
    if (alreadyShown.contains(key))
        return;
    plan.keys.insert(key);
    QStringList parts;
    if (!entry->note().isEmpty())
        parts.append(entry->note());
    if (const Client *client = entry->client())
        parts.append(client->displayName());
    // With a note and a client this reads " on <note>, <client>"; with neither it is empty and the
    // sentence goes straight on to its full stop.
    const QString subject
        = parts.isEmpty() ? QString() : QStringLiteral(" on ") + parts.join(QStringLiteral(", "));
    // Whole hours, rounded down: 35999 seconds read as 9 hours. The threshold keeps the number at
    // 8 or more, so the plural always fits.
    add(plan,
        PlannedNotification(key, Kind::timerRunning, QStringLiteral("Your timer is still running"),
            QStringLiteral("It's been ") + QString::number(duration / 3600)
                + QStringLiteral(" hours") + subject + QStringLiteral(". Stop it if you're done."),
            std::nullopt),
        {key});
}

} // namespace

namespace NotificationPlanner {

// The order of the calls is the order of posting. Without a context the plan comes back empty.
NotificationPlan plan(Context *context, const NotificationPreferences &preferences,
    const QSet<QString> &alreadyShown, const QDateTime &now, const DayCalendar &calendar,
    const QLocale &locale)
{
    NotificationPlan plan;
    if (!context)
        return plan;
    if (preferences.overdue)
        planOverdue(plan, context, alreadyShown, now, calendar, locale);
    if (preferences.quotes)
        planQuotes(plan, context, alreadyShown, now, calendar, locale);
    if (preferences.timer)
        planTimer(plan, context, alreadyShown, now);
    return plan;
}

// Takes no list of shown keys: passing the same documents twice plans the same notifications
// twice, so the caller decides when to announce.
NotificationPlan made(const QList<Document *> &documents,
    const NotificationPreferences &preferences, const QLocale &locale)
{
    NotificationPlan plan;
    // Null pointers are dropped first, so they neither count towards the threshold nor get
    // dereferenced later.
    QList<const Document *> made;
    for (const Document *document : documents) {
        if (document)
            made.append(document);
    }
    if (!preferences.recurring || made.isEmpty())
        return plan;
    QStringList keys;
    QStringList numbers;
    // Fills keys and numbers in the order of `made`; the three lists share their indexes below.
    for (const Document *document : std::as_const(made)) {
        keys.append(madeKey(*document));
        numbers.append(document->number());
        plan.keys.insert(keys.last());
    }
    if (made.size() > summaryThreshold) {
        // The key lists the invoice numbers, so another batch, or the same one in another order,
        // has a different key.
        add(plan,
            PlannedNotification(QStringLiteral("made-summary-") + numbers.join(u','),
                Kind::invoiceMade,
                QString::number(made.size()) + QStringLiteral(" invoices were made"),
                QStringLiteral("From your recurring invoices: ")
                    + numbers.join(QStringLiteral(", ")) + u'.',
                std::nullopt),
            keys);
        return plan;
    }
    for (qsizetype i = 0; i < made.size(); ++i) {
        const Document &document = *made[i];
        const Document *source = document.sourceDocument();
        // Without a source document, or with a title of nothing but spaces and tabs, the ", from
        // …" part is left out.
        const QString templateTitle = source ? TextTrim::spacesAndTabs(source->title()) : QString();
        // The last sentence depends on the status: a draft asks to be checked and sent, any other
        // status reads as sent.
        add(plan,
            PlannedNotification(keys[i], Kind::invoiceMade,
                QStringLiteral("Invoice ") + numbers[i] + QStringLiteral(" was made"),
                clientName(document) + QStringLiteral(", ")
                    + document.money(document.cachedTotalMinorUnits()).formatted(locale)
                    + (templateTitle.isEmpty() ? QString()
                                               : QStringLiteral(", from ") + templateTitle)
                    + QStringLiteral(". ")
                    + (document.status() == DocumentStatus::draft
                            ? QStringLiteral("It's a draft to check and send.")
                            : QStringLiteral("It's marked as sent.")),
                document.uuid()),
            {keys[i]});
    }
    return plan;
}

// Zero stands for a missing context and a failed fetch too, not only for nothing overdue.
int64_t overdueCount(Context *context, const QDateTime &now, const DayCalendar &calendar)
{
    return context ? overdueRows(context, now, calendar).size() : 0;
}

} // namespace NotificationPlanner
