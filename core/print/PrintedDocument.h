#pragma once

#include "core/print/DocumentStrings.h"
#include "core/print/TemplateSettings.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/SystemZone.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

class Business;
class Document;

// Everything a printed invoice, quote, credit note or reminder letter shows, decided and
// formatted once: labels in the document's language, dates, amounts and quantities in its
// locale, addresses laid out, free texts already HTML. The page renders it without further
// decisions, and it knows nothing of the store once built, so it may cross threads.
//
// Building reads records and so runs on the thread of the document's context; read() takes
// only what the records hold, and Draft::formatted() makes the model of it on any thread (a long
// document's details take a good part of a second to lay out). Days are cut in the time zone
// passed in.
struct PrintedDocument
{
    // A labelled value.
    struct Row
    {
        QString label;
        QString value;

        bool operator==(const Row &) const = default;
    };

    // One printed line item.
    struct Line
    {
        QString title;
        QString detailsHTML;
        // In the locale, followed by a space and the unit word when the line has one.
        QString quantity;
        QString unitPrice;
        QString taxRate;
        QString amount;
        bool isSubItem = false;

        bool operator==(const Line &) const = default;
    };

    TemplateSettings settings;
    // Resolved: A4 or US Letter, never automatic.
    PaperSize paper = PaperSize::a4;
    DocumentLanguage language = DocumentLanguage::english;
    DocumentStrings strings {DocumentLanguage::english};
    // The stored kind with unknown values read as an invoice (0 invoice, 1 quote, 2 credit
    // note, 3 recurring template).
    DocumentKind kind = DocumentKind::invoice;
    QString title;
    QString subtitle;
    QString number;
    QList<Row> meta;
    QString reference;
    std::optional<QByteArray> logoPNG;
    QList<QString> seller;
    QList<QString> sellerContact;
    QString senderLine;
    QList<QString> buyer;
    QList<Row> buyerIDs;
    QString introHTML;
    QString outroHTML;
    QList<Line> lines;
    bool showsTaxColumn = false;
    QList<Row> totals;
    Row total;
    QString taxExemptNote;
    QString paymentSentence;
    QList<Row> bankRows;
    std::optional<QByteArray> qrPNG;
    QList<Row> sellerIDs;
    QString footerNote;
    QList<Row> paidRows;
    std::optional<Row> amountDueRow;
    bool showsLines = true;
    // The page label with the tokens {page} and {pages}.
    QString pageFormat;

    struct Draft;

    PrintedDocument() = default;

    // The print model of a document. Absent settings mean the business's stored ones; given
    // settings apply to this model only. The same as read(…).formatted().
    PrintedDocument(const Document &document, const Business &business,
        const std::optional<TemplateSettings> &settings,
        const QTimeZone &zone = SystemZone::current());

    // What the print model of a document takes from the records, read once: everything
    // decided, the lines as stored.
    [[nodiscard]] static Draft read(const Document &document, const Business &business,
        const std::optional<TemplateSettings> &settings,
        const QTimeZone &zone = SystemZone::current());

    // The payment-reminder letter for an invoice at a reminder level (1 first, 2 second, 3
    // final; other values print as the first), adding `fee` minor units of late fee (negative
    // counts as zero), dated `date`, asking for payment by `payBy`.
    [[nodiscard]] static PrintedDocument reminder(const Document &document, ReminderLevel level,
        int64_t fee, const QDateTime &date, const QDateTime &payBy, const Business &business,
        const std::optional<TemplateSettings> &settings,
        const QTimeZone &zone = SystemZone::current());

    // The formatting locale of a document: the language with the business's country when the
    // language is spoken there (German in Austria is de_AT), else the language's default.
    [[nodiscard]] static QLocale locale(DocumentLanguage language, const QString &country);
    // The same as a locale name ("de_AT").
    [[nodiscard]] static QString localeName(DocumentLanguage language, const QString &country);

    // The business's bank details in print order; the UPI id only for rupee documents.
    [[nodiscard]] static QList<Row> bankRowsFor(
        const Business &business, const DocumentStrings &strings, const QString &currencyCode);

    // The long date of the locale ("7. März 2025"), no time; empty for an absent date.
    [[nodiscard]] static QString longDate(const std::optional<QDateTime> &date,
        const QLocale &locale, const QTimeZone &zone = SystemZone::current());

    // Title and number, the number isolated (PlainText::isolated): the PDF's title.
    [[nodiscard]] QString documentTitle() const;

    bool operator==(const PrintedDocument &) const = default;

private:
    // Everything but the lines' texts, into this model; the lines' values into the draft.
    void readFrom(const Document &document, const Business &business,
        const std::optional<TemplateSettings> &settings, const QTimeZone &zone, Draft &draft);
};

// A print model read from the records with its lines not yet written out: it holds no record,
// so it may be formatted on another thread, after the records changed or went.
struct PrintedDocument::Draft
{
    // One line's stored values.
    struct LineValues
    {
        QString title;
        // As stored: Markdown.
        QString details;
        int64_t quantityThousandths = 0;
        // In the document's language; empty for none.
        QString unit;
        int64_t unitPriceMinorUnits = 0;
        int32_t vatBasisPoints = 0;
        bool isSubItem = false;
    };

    // Complete but for its lines.
    PrintedDocument document;
    QList<LineValues> lines;
    QLocale locale;
    QString currencyCode;

    // The print model, the lines formatted in the document's locale.
    [[nodiscard]] PrintedDocument formatted() const;
};
