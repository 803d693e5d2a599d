/*
 * Makes the invoices that recurring templates have due and moves each template on to its next
 * date. makeDue goes through the templates and calls make once per due occurrence; make looks for
 * an invoice already made for that occurrence, creates and saves one if there is none, and then
 * advances and saves the template. The lookup works because the invoice's ID is derived from the
 * template's ID and the scheduled day, so repeating an occurrence finds the same invoice instead
 * of adding a second.
 */
#include "core/documents/RecurringInvoices.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringSchedule.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "core/values/DerivedUuid.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace RecurringInvoices {

namespace {

[[noreturn]] void failStore()
{
    throw StoreError(QStringLiteral("The recurring invoice could not be made."));
}

QString indexed(const char *prefix, qsizetype index)
{
    return QString::fromLatin1(prefix) + QString::number(index);
}

} // namespace

QList<Document *> all(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate
        = Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(DocumentKind::recurring)));
    QList<Document *> templates;
    try {
        templates = context->fetchAs<Document>(request);
    } catch (const StoreError &) {
        // A failed fetch reads as no templates, so makeDue then makes nothing; errors from make do
        // reach its caller.
        return {};
    }
    QCollator collator;
    // Digits compare as numbers, so "Rent 2" comes before "Rent 10". The order also decides which
    // templates are served first when makeDue has a limit.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(templates.begin(), templates.end(), [&](const Document *a, const Document *b) {
        return collator.compare(a->title(), b->title()) < 0;
    });
    return templates;
}

QList<Document *> makeDue(
    Context *context, const QDateTime &today, int64_t limit, const DayCalendar &calendar)
{
    // Days are compared, not times: an invoice scheduled for this evening is already due this
    // morning.
    const QDateTime todayStart = calendar.startOfDay(today);
    int64_t count = 0;
    QList<Document *> made;
    for (Document *recurring : all(context)) {
        if (count >= limit)
            break;
        if (RecurringTemplate::schedule(*recurring).isRecurringEnded(calendar))
            continue;
        while (true) {
            // Read again on each pass, because make has moved the next date and the count. A
            // monthly template due on 31 January, run on 15 April, gives 31 January, 28 February
            // and 31 March, then stops at 30 April.
            const RecurringSchedule schedule = RecurringTemplate::schedule(*recurring);
            if (schedule.isPaused || !schedule.nextIssueDate
                || calendar.startOfDay(*schedule.nextIssueDate) > todayStart)
                break;
            const auto [invoice, isNew] = make(*recurring, *schedule.nextIssueDate, calendar);
            if (isNew)
                made.append(invoice);
            // An invoice that was only found counts towards the limit too, though it isn't in the
            // returned list.
            ++count;
            if (count >= limit
                || RecurringTemplate::schedule(*recurring).isRecurringEnded(calendar))
                break;
        }
    }
    return made;
}

Document *makeInvoice(Document &recurring, const QDateTime &issueDate, const DayCalendar &calendar)
{
    return make(recurring, issueDate, calendar).first;
}

std::pair<Document *, bool> make(
    Document &recurring, const QDateTime &issueDate, const DayCalendar &calendar)
{
    Context *context = recurring.managedObjectContext();
    if (!context)
        failStore();
    const RecurringSchedule schedule = RecurringTemplate::schedule(recurring);
    // The scheduled day identifies the occurrence and sets the billing period; `issueDate` stands
    // in for it only when the template has no next date. The new invoice itself is given
    // `issueDate`.
    const QDateTime day = calendar.startOfDay(schedule.nextIssueDate.value_or(issueDate));
    const std::optional<QUuid> occurrence = occurrenceID(recurring, day, calendar);

    Document *invoice = nullptr;
    bool isNew = false;
    // A template without an ID has no occurrence ID, so nothing is looked up and each call makes a
    // new invoice.
    if (occurrence) {
        FetchRequest request;
        request.entityName = QString::fromLatin1(Document::entityName);
        request.predicate = Predicate::equal(QStringLiteral("uuid"), *occurrence);
        request.fetchLimit = 1;
        const QList<Document *> found = context->fetchAs<Document>(request);
        if (!found.isEmpty())
            invoice = found.first();
    }
    if (!invoice) {
        auto session = DocumentSession::invoiceFromRecurring(
            recurring, issueDate, schedule.billingPeriod(day, calendar));
        // Before the save, so that the invoice is stored under the ID a later lookup asks for.
        if (occurrence)
            deriveIDs(*session->document(), *occurrence);
        try {
            session->save();
        } catch (...) {
            // The template hasn't been advanced yet, so the next run tries the same occurrence
            // again.
            session->discard();
            throw;
        }
        // The caller gets the invoice as an object of the template's context, not the session's.
        invoice = static_cast<Document *>(context->existingObject(session->document()->objectID()));
        if (!invoice)
            failStore();
        isNew = true;
    }

    // The unit, interval and anchor as stored: advancing keeps the anchor day.
    recurring.setRecurrenceCount(recurring.recurrenceCount() + 1);
    // Counts from the scheduled day, so issuing late doesn't shift the schedule: 31 January issued
    // on 5 February is still followed by 28 February.
    recurring.setNextIssueDate(schedule.recurrence().date(1, day, calendar));
    if (context->hasChanges())
        context->save();
    return {invoice, isNew};
}

std::optional<QUuid> occurrenceID(
    const Document &recurring, const QDateTime &scheduled, const DayCalendar &calendar)
{
    if (recurring.uuid().isNull())
        return std::nullopt;
    const QDate day = calendar.day(scheduled);
    // This text goes into the derived ID. With another format, invoices already made would no
    // longer be found and would be made again.
    const QString name = QString::asprintf("invoice %04d-%02d-%02d", calendar.year(day),
        calendar.month(day), calendar.dayOfMonth(day));
    return derivedUuid(recurring.uuid(), name);
}

// Gives the invoice and its parts IDs that depend only on the occurrence and each part's position,
// so making the same invoice again gives the same IDs. The first child of the second line is named
// "item 1.0"; the prefixes keep the first discount and the first fee apart.
void deriveIDs(Document &invoice, const QUuid &occurrence)
{
    invoice.setUuid(occurrence);
    const QList<LineItem *> lines = invoice.sortedItems();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i]->setUuid(derivedUuid(occurrence, indexed("item ", i)));
        const QList<LineItem *> children = lines[i]->sortedChildren();
        for (qsizetype j = 0; j < children.size(); ++j) {
            const QString name = indexed("item ", i) + u'.' + QString::number(j);
            children[j]->setUuid(derivedUuid(occurrence, name));
        }
    }
    const QList<Discount *> discounts = invoice.sortedDiscounts();
    for (qsizetype k = 0; k < discounts.size(); ++k)
        discounts[k]->setUuid(derivedUuid(occurrence, indexed("discount ", k)));
    const QList<Fee *> fees = invoice.sortedFees();
    for (qsizetype k = 0; k < fees.size(); ++k)
        fees[k]->setUuid(derivedUuid(occurrence, indexed("fee ", k)));
}

} // namespace RecurringInvoices
