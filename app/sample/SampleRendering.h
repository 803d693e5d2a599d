#pragma once

#include "core/documents/DayCalendar.h"
#include "core/email/ReminderDetails.h"
#include "core/model/DocumentKind.h"
#include "core/values/DocumentLanguage.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Business;
class Client;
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

// The content of makeSample()'s invoice (English texts, `lines` top-level lines, a sub-line, a
// discount and a fee) in a new document of `kind` for `client` of `context`, numbered as that
// kind is. Returns it in `context`, or null as makeSample.
Document *makeSampleDocument(DocumentKind kind, Client *client, Context *context, int lines,
    Variant variant = currentVariant(), const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// The sample (3 lines), three more clients, 26 sent invoices one every two weeks back from
// three days ago with their payments, and a sent quote; saves `context`.
void makeYear(Business &business, Context *context, Variant variant = currentVariant(),
    const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// The sample invoice (3 lines) issued 40 days ago, due 26 days ago, sent, with a deposit and a
// first reminder, its texts in the variant's language and its service period the 30 days up to
// the issue date; saves `context` and returns it (null as makeSample).
Document *makeOverdue(Business &business, Context *context, Variant variant = currentVariant(),
    const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const DayCalendar &calendar = DayCalendar::system());

// Replaces every sample text of the document (intro, closing text, each line's title and
// details, each fee's title) by its version in `language`, whichever language it is in now.
// Other texts stay. Neither sets the document's language nor saves.
void translateSample(Document &document, DocumentLanguage language);

// Sample renders: every design and document language of the sample, the long sample, a quote,
// and the overdue invoice with its reminders, each as a PDF with one PNG per page.

// Each page's picture fits this box with the page's aspect kept.
inline constexpr QSize renderPictureSize {1190, 1684};

// What "--sample-currency=CODE" asks: the text after the first "=" of the first such argument,
// upper-cased, when it is a known currency code; otherwise a sentence for standard error.
// Neither without the option.
struct CurrencyOption
{
    std::optional<QString> code;
    QString error;
};
[[nodiscard]] CurrencyOption currencyOption(const QStringList &arguments);

using PDFMaker = std::function<QCoro::Task<QByteArray>()>;

// Awaits `make` and writes into `folder` "<name>.pdf", then "<name>-p1.png", "<name>-p2.png" …
// one per page. When making, writing or drawing fails, "<name>.error.txt" holds the failure's
// message in UTF-8 and no further picture is drawn; what was written before stays. Every file
// takes its name complete, replacing a file of that name. True when no error file was written
// (or had to be). Never throws.
QCoro::Task<bool> write(QString name, QString folder, PDFMaker make);

// How renderAll() makes its PDFs: the app's export renderer unless a test brings its own.
// Like the export renderer, they read their arguments before the task first suspends.
struct Renderers
{
    std::function<QCoro::Task<QByteArray>(const Document &, const Business &)> document;
    std::function<QCoro::Task<QByteArray>(
        const Document &, const ReminderDetails &, const Business &, const QDateTime &)>
        reminder;
};
[[nodiscard]] Renderers exportRenderers();

// The names of the 37 renders in the order renderAll() writes them.
[[nodiscard]] QStringList renderNames();

// Makes `folder` with its parents and writes the 37 renders into it, one after the other, from
// sample documents made in the business's context; `currency` (see currencyOption()) is every
// sample's. The quote has the sample's content in English and a quote number. Changes the
// business's design and adds
// documents without putting anything back: only for an automated run's throw-away store.
// Answers a sentence for standard error when the folder could not be made, there is no
// business, its samples could not be made or any render failed; empty when all went well.
// Never throws.
QCoro::Task<QString> renderAll(QString folder, Business *business,
    std::optional<QString> currency, Renderers renderers = exportRenderers());

} // namespace SampleRendering
