#pragma once

#include "core/documents/DayCalendar.h"
#include "core/model/PaymentMethod.h"
#include "core/model/ReminderLevel.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class Document;
class Payment;
class Reminder;

// Payments and reminders of a document: what is owed, and the caches and the
// payment-driven status kept in step with them. Operations change records in the
// document's context and never save. Sums saturate at the 64-bit limits.
namespace Payments {

// The computed total (not the cached one) plus the reminders' fees.
[[nodiscard]] int64_t owedMinorUnits(const Document &document);
// Owed minus paid.
[[nodiscard]] int64_t amountDueMinorUnits(const Document &document);
// A sent invoice with something still due.
[[nodiscard]] bool canSendReminder(const Document &document);
// Whole days from the due date's day to today's day; 0 without a due date or
// before it.
[[nodiscard]] int64_t daysOverdue(
    const Document &document, const QDateTime &today, const DayCalendar &calendar);
// The same for a due date read without the record.
[[nodiscard]] int64_t daysOverdue(
    const std::optional<QDateTime> &dueDate, const QDateTime &today, const DayCalendar &calendar);

// Records a payment (note trimmed) and refreshes. A document outside any context
// takes none (null).
Payment *recordPayment(Document &document, int64_t amountMinorUnits,
    const std::optional<QDateTime> &date, PaymentMethod method, const QString &note);
// Records a reminder (a negative fee counts as 0) and refreshes; null outside a
// context.
Reminder *addReminder(Document &document, ReminderLevel level, int64_t feeMinorUnits,
    const std::optional<QDateTime> &date, const std::optional<QDateTime> &payBy);

// Deletes one payment and refreshes. When it was the last one of a paid invoice,
// the invoice goes back to sent without a paid date: nothing was received any more.
void deletePayment(Document &document, Payment *payment);
void deleteReminder(Document &document, Reminder *reminder);
// Deletes every payment and zeroes the paid cache; status and dates stay.
void removePayments(Document &document);

// Brings the paid and late-fee caches up to date and, for an invoice with
// something paid, moves it between sent and paid. Writes only what changes.
void refreshPayments(Document &document);
// Works the cached totals out again from the lines, discounts and fees, then refreshes the
// payments: for a document whose parts changed outside its editor.
void refreshFigures(Document &document);

} // namespace Payments
