/*
 * Works out what a document still owes and keeps its cached sums and status in step with its
 * payments and reminders. Recording or deleting a single payment or reminder first links or
 * unlinks the record, then runs refreshPayments, which sums up again, writes both caches and may
 * move the status. The figures are computed from the document, not taken from those caches.
 * Nothing here saves, so the changes stay pending in the context until the caller saves it.
 */
#include "core/documents/Payments.h"

#include "core/documents/DocumentFigures.h"
#include "core/documents/DocumentTotals.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/values/TextTrim.h"

namespace Payments {

int64_t owedMinorUnits(const Document &document)
{
    return Saturating::add(
        DocumentTotals::calculate(document).total, document.lateFeesMinorUnits());
}

int64_t amountDueMinorUnits(const Document &document)
{
    // Negative when overpaid: a total of 10000 with 500 in fees and 11000 paid gives -500.
    return Saturating::subtract(owedMinorUnits(document), document.paidMinorUnits());
}

bool canSendReminder(const Document &document)
{
    return document.acceptsPayments() && document.statusRaw() == rawValue(DocumentStatus::sent)
        && amountDueMinorUnits(document) > 0;
}

int64_t daysOverdue(const Document &document, const QDateTime &today, const DayCalendar &calendar)
{
    return daysOverdue(document.dueDate(), today, calendar);
}

int64_t daysOverdue(
    const std::optional<QDateTime> &dueDate, const QDateTime &today, const DayCalendar &calendar)
{
    if (!dueDate)
        return 0;
    // Both times are reduced to calendar days first, so the time of day doesn't count: due on 10
    // March at 23:00 and seen on 11 March at 01:00 is one day overdue.
    const int64_t days = calendar.day(*dueDate).daysTo(calendar.day(today));
    return days > 0 ? days : 0;
}

Payment *recordPayment(Document &document, int64_t amountMinorUnits,
    const std::optional<QDateTime> &date, PaymentMethod method, const QString &note)
{
    Context *context = document.managedObjectContext();
    if (!context) {
        qWarning("A document outside the store cannot take a payment.");
        return nullptr;
    }
    auto *payment = context->insertNew<Payment>();
    payment->setAmountMinorUnits(amountMinorUnits);
    payment->setDate(date);
    payment->setPaymentMethod(method);
    payment->setNote(TextTrim::whiteSpaceAndLineBreaks(note));
    // The link has to exist before the refresh, which goes through the document's own payments.
    payment->setDocument(&document);
    refreshPayments(document);
    return payment;
}

Reminder *addReminder(Document &document, ReminderLevel level, int64_t feeMinorUnits,
    const std::optional<QDateTime> &date, const std::optional<QDateTime> &payBy)
{
    Context *context = document.managedObjectContext();
    if (!context) {
        qWarning("A document outside the store cannot take a reminder.");
        return nullptr;
    }
    auto *reminder = context->insertNew<Reminder>();
    reminder->setReminderLevel(level);
    reminder->setFeeMinorUnits(feeMinorUnits < 0 ? 0 : feeMinorUnits);
    reminder->setDate(date);
    reminder->setPayBy(payBy);
    reminder->setDocument(&document);
    // A new fee can reopen a paid invoice: with 10000 owed and paid, a fee of 500 raises the debt
    // to 10500, so the refresh sets it back to sent and clears the paid date.
    refreshPayments(document);
    return reminder;
}

void deletePayment(Document &document, Payment *payment)
{
    if (!payment)
        return;
    const bool wasPaid = document.statusRaw() == rawValue(DocumentStatus::paid);
    // Unlinked before the refresh so that the sums no longer count it, even when there is no
    // context to delete it from.
    payment->setDocument(nullptr);
    if (Context *context = document.managedObjectContext())
        context->deleteObject(payment);
    refreshPayments(document);
    // The refresh leaves a document without payments alone; a paid invoice whose
    // last payment went would otherwise stay paid with nothing received.
    if (wasPaid && document.acceptsPayments() && document.sortedPayments().isEmpty()) {
        document.setStatus(DocumentStatus::sent);
        document.setPaidAt(std::nullopt);
    }
}

void deleteReminder(Document &document, Reminder *reminder)
{
    if (!reminder)
        return;
    reminder->setDocument(nullptr);
    if (Context *context = document.managedObjectContext())
        context->deleteObject(reminder);
    // Dropping a fee can settle an invoice: 10500 owed with 10000 paid becomes 10000 owed, and the
    // refresh marks it paid.
    refreshPayments(document);
}

void removePayments(Document &document)
{
    Context *context = document.managedObjectContext();
    for (Payment *payment : document.sortedPayments()) {
        payment->setDocument(nullptr);
        if (context)
            context->deleteObject(payment);
    }
    // Set directly instead of through refreshPayments; the late-fee cache stays because the
    // reminders do.
    document.setCachedPaidMinorUnits(0);
}

void refreshPayments(Document &document)
{
    const int64_t paid = document.paidMinorUnits();
    const int64_t lateFees = document.lateFeesMinorUnits();
    document.setCachedPaidMinorUnits(paid);
    document.setCachedLateFeesMinorUnits(lateFees);
    // The caches are already written here, so they are right for every document; only the status
    // logic below is skipped.
    if (!document.acceptsPayments() || paid < 1)
        return;

    const int64_t owed = owedMinorUnits(document);
    const QList<Payment *> payments = document.sortedPayments();
    // Empty for an unknown stored status, which a part payment below then replaces with sent.
    const std::optional<DocumentStatus> status = documentStatusFromRawValue(document.statusRaw());
    if (paid >= owed) {
        document.setStatus(DocumentStatus::paid);
        // A sent date already set is kept; a draft paid straight away takes the date of its first
        // payment.
        if (!document.sentAt())
            document.setSentAt(payments.first()->date());
        document.setPaidAt(payments.last()->date());
        return;
    }
    // Partly paid: only an unknown, paid or draft status moves to sent. Any other status is left
    // as it is, with its dates.
    if (!status || *status == DocumentStatus::paid || *status == DocumentStatus::draft) {
        document.setStatus(DocumentStatus::sent);
        if (!document.sentAt())
            document.setSentAt(payments.first()->date());
        document.setPaidAt(std::nullopt);
    }
}

void refreshFigures(Document &document)
{
    DocumentFigures::updateCachedTotals(document);
    refreshPayments(document);
}

} // namespace Payments
