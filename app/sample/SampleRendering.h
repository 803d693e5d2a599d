#pragma once

#include "core/documents/DayCalendar.h"
#include "core/values/DocumentLanguage.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

class Business;
class Context;
class Document;

// The demo data of the automated runs (sample renders, demo screens, the assistant test
// server): a small design studio, its client and invoice, a year of business and an overdue
// invoice. Only automated runs call it, on their throw-away store; the first-run sample set
// that users add and remove is core/sample.
//
// Everything is made through the real records and editing sessions, so numbers, totals and
// statuses come from the same code as a user's. Issue, due, payment and reminder dates are the
// start of `now`'s day moved by whole days in `calendar`, also across a clock change. Saves
// ignore their errors; other failures of the store (a fetch, a number that can't be reserved)
// throw StoreError or NumberingError. Main thread.
namespace SampleRendering {

// German: a studio in Berlin billing in euros with VAT. English: one in San Francisco billing
// in US dollars with sales tax, and its clients carry English names.
enum class Variant { german, english };

// True when one of the process's arguments is exactly "--sample-english"; read once, so the
// first call must come after the application object exists.
[[nodiscard]] bool american();
// The variant american() selects.
[[nodiscard]] Variant currentVariant();

// The sample client's name in the variant ("Müller GmbH" is "Harbour Labs" in English); a name
// without an English counterpart stays as it is.
[[nodiscard]] QString clientName(const QString &name, Variant variant);

// The studio's logo, 560 × 140, normalised as a business logo is stored; nothing when any step
// fails.
[[nodiscard]] std::optional<QByteArray> sampleLogo();

// Fills `business` (of `context`) with the studio, adds tax rates when `context` has no default
// rate yet, and makes a new client with one contact person and a new draft invoice of `lines`
// (at least 1) top-level lines, a sub-line, a discount and a fee. Returns the invoice in
// `context`, or null when its session could not save it even there.
Document *makeSample(Business &business, Context *context, int lines,
    Variant variant = currentVariant(), const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// The sample (3 lines), three more clients, 26 sent invoices one every two weeks back from
// three days ago with their payments, and a sent quote; saves `context`.
void makeYear(Business &business, Context *context, Variant variant = currentVariant(),
    const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// The sample invoice (3 lines) issued 40 days ago, due 26 days ago, sent, with a deposit and a
// first reminder; saves `context` and returns it (null as makeSample).
Document *makeOverdue(Business &business, Context *context, Variant variant = currentVariant(),
    const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// Replaces every sample text of the document (intro, closing text, each line's title and
// details, each fee's title) by its version in `language`, whichever language it is in now.
// Other texts stay. Neither sets the document's language nor saves.
void translateSample(Document &document, DocumentLanguage language);

} // namespace SampleRendering
