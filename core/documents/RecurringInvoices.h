#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <utility>

class Context;
class Document;

// Makes the invoices that recurring templates owe. Every occurrence's records
// get identifiers derived from the template and the scheduled day, so a second
// computer sharing the store that makes the same occurrence makes the same
// records, and a re-run finds an occurrence already made. Main thread only.
//
// Operations that throw pass on StoreError (and DocumentSessionError from the
// session's save).
namespace RecurringInvoices {

// The recurring templates, sorted by title as file names are; empty when the
// fetch fails.
[[nodiscard]] QList<Document *> all(Context *context);

// Makes every occurrence due by `today`, oldest first, at most `limit` of them
// (already present ones included). Returns the invoices newly made, in order.
[[nodiscard]] QList<Document *> makeDue(
    Context *context, const QDateTime &today, int64_t limit, const DayCalendar &calendar);

// The occurrence of the template's next date, issued on `issueDate`; the
// template advances even when the invoice was already present.
Document *makeInvoice(Document &recurring, const QDateTime &issueDate, const DayCalendar &calendar);

// As makeInvoice, and whether the invoice is new.
std::pair<Document *, bool> make(
    Document &recurring, const QDateTime &issueDate, const DayCalendar &calendar);

// Nothing when the template has no uuid.
[[nodiscard]] std::optional<QUuid> occurrenceID(
    const Document &recurring, const QDateTime &scheduled, const DayCalendar &calendar);

// Gives the invoice and all its lines, sub-lines, discounts and fees the
// identifiers derived from `occurrence`.
void deriveIDs(Document &invoice, const QUuid &occurrence);

} // namespace RecurringInvoices
