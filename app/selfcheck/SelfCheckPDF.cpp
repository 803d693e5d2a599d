/*
 * Checks the PDFs the app makes by reading them back: their text, title, page count and QR code,
 * and how they show on screen. checkPDFs takes one invoice through a fixed sequence of rendering,
 * exporting, dragging and previewing, while checkTemplatesTab follows the sample in the settings
 * window. Renders go through renderPDF, which hands the bytes to openRenderedPDF, and the reader
 * that comes back feeds the text checks and scanQR. The steps share live state, namely the
 * invoice's paid status and the business's template settings, so their order matters. Both checks
 * are coroutines, so records and windows can change at each wait; the invoice is looked up again
 * by ID, and the windows are held in a QPointer.
 */
#include "app/selfcheck/SelfCheckPDF.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/PaymentQR.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/LineItem.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/DocumentLanguage.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFSaving.h"
#include "ui/views/pdf/PDFView.h"
#include "ui/views/pdf/PreviewPresenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <numeric>

namespace SelfCheck {

namespace {

// Each wait for the Templates preview: a render of the sample. Patience, not a limit: the wait
// ends as soon as the preview shows, and a render on two busy cores takes many seconds.
constexpr std::chrono::milliseconds templatePreviewWait {std::chrono::seconds(30)};

// Depth first: a child's own subtree is searched before its next sibling, so with several PDF
// views the first in that order wins. The parent itself isn't tested.
PDFView *firstPDFView(QObject *parent)
{
    for (QObject *child : parent->children()) {
        // A child that isn't a widget is skipped together with everything below it.
        if (!child->isWidgetType())
            continue;
        if (auto *view = qobject_cast<PDFView *>(child))
            return view;
        if (PDFView *found = firstPDFView(child))
            return found;
    }
    return nullptr;
}

// Null when the window is gone, when it has no PDF view, or when the view has no document yet.
// Callers can poll it without testing each stage themselves.
QPdfDocument *templatePreviewDocument(QWidget *window)
{
    const PDFView *view = window ? pdfView(window) : nullptr;
    return view ? view->document() : nullptr;
}

// Ready is tested before the page count, because a document that is still loading or has failed to
// load has no pages to judge.
bool templatePreviewHasPages(QWidget *window)
{
    const QPdfDocument *document = templatePreviewDocument(window);
    return document && document->status() == QPdfDocument::Status::Ready
        && document->pageCount() > 0;
}

// Each wait for a PDF to show: the editor's preview and the Preview window.
constexpr std::chrono::milliseconds pdfShowWait {std::chrono::seconds(30)};

// The export folder goes on every way out of the family, errors ignored.
struct PDFExportScratch
{
    QString folder;

    PDFExportScratch() = default;
    PDFExportScratch(const PDFExportScratch &) = delete;
    PDFExportScratch &operator=(const PDFExportScratch &) = delete;
    // Runs when the coroutine that owns the struct ends, whichever co_return it leaves by. Copying
    // is deleted because two copies would both remove the same folder.
    ~PDFExportScratch()
    {
        // An empty path must not get through: QDir takes it as the current directory, and
        // removeRecursively would then delete that. The folder stays empty until the export step,
        // so earlier returns remove nothing.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
};

// The first (or last) `count` characters as a reader counts them, not UTF-16 units.
QString pdfTextStart(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // A text shorter than `count` comes back whole. With 5 characters and a count of 200, the
    // sixth step returns -1 and `end` stays at the end of the text.
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// Walks back from the end one grapheme at a time. If the text ends in "e" plus a combining accent,
// a count of 1 returns both UTF-16 units, so the accent is never cut from its letter.
QString pdfTextEnd(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        start = previous;
    }
    return text.mid(start);
}

// Both conditions matter later: the checks look for "Müller GmbH" in the printed text and in the
// export's file name. Null when no invoice matches, and an invoice without a client is passed
// over.
Document *invoiceToPrint(const DocumentsModel &documents)
{
    for (Document *invoice : documents.documents({DocumentKind::invoice})) {
        const Client *client = invoice->client();
        if (invoice->number().startsWith(QStringLiteral("INV-")) && client
            && client->name() == QStringLiteral("Müller GmbH"))
            return invoice;
    }
    return nullptr;
}

// Tries the two PDF error types first, since they carry their own message(); any other exception
// falls back to what().
QString renderFailure(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const PDFRenderer::Failure *>(&error))
        return failure->message();
    if (const auto *fileError = dynamic_cast<const PDFExport::FileError *>(&error))
        return fileError->message();
    return QString::fromUtf8(error.what());
}

// Ready alone isn't enough, since the view could still hold another document. Finding the number
// in the extracted text ties the preview to this invoice.
bool previewShowsNumber(QWidget *window, const QString &number)
{
    const PDFView *view = window ? pdfView(window) : nullptr;
    QPdfDocument *document = view ? view->document() : nullptr;
    return document && document->status() == QPdfDocument::Status::Ready
        && SelfCheckPdfReader::text(*document).contains(number);
}

// A visible window could still be waiting for its PDF, so the file behind quickLookPath must exist
// on disk too. `documents` must not be null; `preview` may be.
bool previewWindowShowsFile(const PreviewPresenter *preview, const DocumentsModel *documents)
{
    return preview && preview->isShowing() && !documents->quickLookPath().isEmpty()
        && QFileInfo::exists(documents->quickLookPath());
}

} // namespace

// A failed render is recorded here as a failed check and gives nullopt, so callers just skip the
// checks that need the PDF. The document and business are held by reference across the wait and
// must outlive it; the label is a copy of its own.
QCoro::Task<std::optional<SelfCheckPdfReader>> renderPDF(
    const Document &document, const Business &business, QString label, PDFRenderer &renderer)
{
    QByteArray bytes;
    try {
        bytes = co_await PDFExport::render(document, business, renderer);
    } catch (const std::exception &error) {
        check(label + QStringLiteral(": the PDF is made"), false, renderFailure(error));
        co_return std::nullopt;
    }
    co_return openRenderedPDF(bytes, label);
}

// Bytes that don't open are recorded as a failed check and give nullopt. The first page is also
// saved as a picture when a screenshots folder is set; a page that can't be drawn or saved doesn't
// fail the check.
std::optional<SelfCheckPdfReader> openRenderedPDF(const QByteArray &bytes, const QString &label)
{
    SelfCheckPdfReader pdf(bytes);
    if (!pdf.isOpen()) {
        check(label + QStringLiteral(": the PDF opens"), false, QString());
        return std::nullopt;
    }
    if (const QString folder = screenshotsFolder(); !folder.isEmpty()) {
        const QImage page = pdf.pageImage(0, pageImageSize);
        if (!page.isNull())
            (void)page.save(QDir(folder).filePath(pageImageName(label)), "PNG");
    }
    return pdf;
}

// The label must appear for the first and the last page. With 3 pages the text needs "Page 1 of 3"
// and "Page 3 of 3"; a single page fails even if it is numbered.
void checkPageNumbers(const QString &text, int pages)
{
    // The printed words themselves: the app's own formatter would agree with whatever it makes,
    // an empty label included.
    const QString first = QStringLiteral("Page 1 of %1").arg(pages);
    // One arg call fills both places, because QString::arg replaces every occurrence of the
    // lowest-numbered marker.
    const QString last = QStringLiteral("Page %1 of %1").arg(pages);
    check(QStringLiteral("a long invoice runs over pages, numbered"),
        pages >= 2 && text.contains(first) && text.contains(last),
        QStringLiteral("%1 pages, \"%2\" %3, \"%4\" %5")
            .arg(pages)
            .arg(first,
                text.contains(first) ? QStringLiteral("printed") : QStringLiteral("missing"), last,
                text.contains(last) ? QStringLiteral("printed") : QStringLiteral("missing")));
}

// "credit note" becomes "pdf-credit-note.png". Labels that differ only in case, or in a space
// against a hyphen, would share a file.
QString pageImageName(const QString &label)
{
    return QStringLiteral("pdf-") + label.toLower().replace(u' ', u'-') + QStringLiteral(".png");
}

// Reads the first page only. Nullopt means that the page couldn't be drawn or that no valid QR
// code was found; callers use it to prove a code is absent as well as to compare one.
std::optional<QString> scanQR(const SelfCheckPdfReader &pdf)
{
    const QImage page = pdf.pageImage(0, qrReadingSize).convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull())
        return std::nullopt;
    // The view points into the image's own pixels, so `page` has to outlive the reading. The row
    // stride is passed because QImage pads rows to four bytes, which can make them longer than the
    // width.
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(),
        ZXing::ImageFormat::Lum, static_cast<int>(page.bytesPerLine()));
    // The app's codes carry UTF-8 without saying so; a guess could misread a payee's accents.
    const ZXing::Result result = ZXing::ReadBarcode(view,
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setCharacterSet("UTF-8"));
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

// Tells a drawn page from a blank one by counting ink pixels in a greyscale grab of the viewport.
// A view that is missing, hidden or has nothing to grab counts as not painted.
bool previewPainted(PDFView *view)
{
    if (!view || !view->isVisible() || !view->pdfView())
        return false;
    const QImage image
        = view->pdfView()->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    // The two commonest levels are the backdrop and the paper; text and rules are far from both.
    std::array<qint64, 256> counts {};
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ++counts[row[x]];
    }
    std::array<int, 256> levels {};
    std::iota(levels.begin(), levels.end(), 0);
    // Only the first two places need to be in order: they end up holding the two levels with the
    // most pixels.
    std::partial_sort(levels.begin(), levels.begin() + 2, levels.end(),
        [&counts](int a, int b) { return counts[a] > counts[b]; });
    constexpr int inkDistance = 48;
    constexpr qint64 inkPixels = 200;
    qint64 ink = 0;
    for (int level = 0; level < 256; ++level) {
        // A pixel must be far from both levels. With a backdrop of 160 and paper of 255, only
        // levels below 112 count: 113 is too near the backdrop, and 210 too near the paper. A
        // blank page of just those two levels gives no ink.
        if (std::abs(level - levels[0]) > inkDistance && std::abs(level - levels[1]) > inkDistance)
            ink += counts[level];
    }
    // The minimum keeps a few stray dark pixels from passing for a drawn page.
    return ink >= inkPixels;
}

PDFView *pdfView(QWidget *window)
{
    return window ? firstPDFView(window) : nullptr;
}

bool hasPrintedLine(const QString &text, const QString &line)
{
    // QtPdf ends extracted lines with "\r\n".
    for (const QChar after : {u'\n', u'\r', u' '}) {
        if (text.contains(line + after))
            return true;
    }
    return false;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList pdfChecks()
{
    // These must match the strings given to the checks below, word for word. The names for each
    // design are put together at run time, "Classic" plus ": everything is printed, on one page",
    // so a changed label or ending has to be changed here too.
    return {
        QStringLiteral("a paid invoice shows it's paid and asks for no payment"),
        QStringLiteral("the invoice qualifies for a payment QR code"),
        QStringLiteral("Classic: everything is printed, on one page"),
        QStringLiteral("Classic: its QR code pays this invoice"),
        QStringLiteral("Modern: everything is printed, on one page"),
        QStringLiteral("Modern: its QR code pays this invoice"),
        QStringLiteral("Minimal: everything is printed, on one page"),
        QStringLiteral("Minimal: its QR code pays this invoice"),
        QStringLiteral("Bold: everything is printed, on one page"),
        QStringLiteral("Bold: its QR code pays this invoice"),
        QStringLiteral("Compact: everything is printed, on one page"),
        QStringLiteral("Compact: its QR code pays this invoice"),
        QStringLiteral("the PDF's title is the document's"),
        QStringLiteral("in German it says Rechnung, Gesamtbetrag and Zum Bezahlen scannen"),
        QStringLiteral("a long invoice runs over pages, numbered"),
        QStringLiteral("with every line on some page"),
        QStringLiteral("a credit note names the invoice it corrects"),
        QStringLiteral("and asks for no payment"),
        QStringLiteral("export uses your file name"),
        QStringLiteral("and never overwrites"),
        QStringLiteral("the file is a PDF"),
        QStringLiteral("dragging a document out gives a PDF of it"),
        QStringLiteral("the editor previews the PDF"),
        QStringLiteral("Preview shows the PDF"),
        QStringLiteral("closing Preview closes it"),
        QStringLiteral("closing before the PDF is ready keeps it closed"),
        QStringLiteral("Document › Export PDF… is Ctrl+Shift+E"),
    };
}

} // namespace

QCoro::Task<> checkPDFs(Subjects subjects)
{
    // Declared before the first early return, so the names are on record even when the run stops
    // there.
    declare(pdfChecks());
    DocumentsModel *const documents = subjects.documents;
    Business *const business = subjects.business;
    if (!documents || !business)
        co_return;
    Context *const context = documents->context();
    // The main window may be closed during one of the waits. The pointer then turns null, which
    // the preview helpers accept.
    const QPointer<QMainWindow> window = subjects.window;
    PreviewPresenter *const preview = subjects.scene.preview;

    const Document *found = invoiceToPrint(*documents);
    if (!found) {
        check(QStringLiteral("there's an invoice to print"), false, QString());
        co_return;
    }
    // ID, UUID and number are copied out now, because the steps after each wait look the record up
    // afresh and don't rely on this pointer.
    const ObjectID invoiceID = found->objectID();
    const QUuid invoiceUuid = found->uuid();
    const QString number = found->number();
    const bool wasPaid = found->status() == DocumentStatus::paid;
    const QString scanToPay = QStringLiteral("Scan to pay");
    PDFExportScratch scratch;

    // Has to come before the invoice is marked unpaid below, as that would remove the state being
    // checked.
    if (wasPaid) {
        const QString label = QStringLiteral("paid");
        const std::optional<SelfCheckPdfReader> pdf
            = co_await renderPDF(*found, *business, label);
        if (pdf) {
            const QString text = pdf->text();
            check(QStringLiteral("a paid invoice shows it's paid and asks for no payment"),
                text.contains(QStringLiteral("Amount due")) && !text.contains(scanToPay)
                    && !scanQR(*pdf),
                pdfTextEnd(text, 200));
        }
    }

    Document *invoice = liveRecord<Document>(context, invoiceID);
    if (!invoice)
        co_return;
    // The checks on the designs expect "Scan to pay" and a QR code, which a paid invoice must not
    // have, so the invoice becomes unpaid first. The total and payload are worked out after this
    // change, to match what gets rendered.
    apply(*invoice, StatusAction::markUnpaid, QDateTime::currentDateTimeUtc());
    const QString expectedTotal = PrintedDocument(*invoice, *business, std::nullopt).total.value;
    const std::optional<QString> payload = PaymentQR::payload(*invoice, *business);
    check(QStringLiteral("the invoice qualifies for a payment QR code"), payload.has_value(),
        QStringLiteral("IBAN %1, %2").arg(business->iban(), invoice->currencyCode()));

    // The settings as they were, kept to be written back after the loop. Each pass starts from
    // this copy and changes only the design, so nothing carries over from one design to the next.
    const TemplateSettings held = TemplateSettings::read(*business);
    const std::pair<TemplateDesign, QString> designs[] = {
        {TemplateDesign::classic, QStringLiteral("Classic")},
        {TemplateDesign::modern, QStringLiteral("Modern")},
        {TemplateDesign::minimal, QStringLiteral("Minimal")},
        {TemplateDesign::bold, QStringLiteral("Bold")},
        {TemplateDesign::compact, QStringLiteral("Compact")},
    };
    for (const auto &[design, label] : designs) {
        TemplateSettings settings = held;
        settings.design = design;
        TemplateSettings::write(*business, settings);
        invoice = liveRecord<Document>(context, invoiceID);
        // Leaves the loop rather than the coroutine, so the held settings are still written back
        // below.
        if (!invoice)
            break;
        const std::optional<SelfCheckPdfReader> pdf
            = co_await renderPDF(*invoice, *business, label);
        if (!pdf)
            continue;
        const QString text = pdf->text();
        QStringList missing;
        for (const QString &expected : {number, QStringLiteral("Müller GmbH"), expectedTotal,
                 QStringLiteral("Invoice"), scanToPay}) {
            // Case is ignored, so a design that prints its headings in capitals still passes.
            if (!text.contains(expected, Qt::CaseInsensitive))
                missing.append(expected);
        }
        check(label + QStringLiteral(": everything is printed, on one page"),
            missing.isEmpty() && pdf->pageCount() == 1,
            QStringLiteral("missing %1, %2 pages").arg(listText(missing)).arg(pdf->pageCount()));
        const std::optional<QString> code = scanQR(*pdf);
        // The scanned text must equal the payload exactly. Two empty optionals would also compare
        // equal; the earlier check that a payload exists is what rules that out.
        check(label + QStringLiteral(": its QR code pays this invoice"), code == payload,
            code.value_or(QStringLiteral("no QR found")));
    }
    TemplateSettings::write(*business, held);

    if ((invoice = liveRecord<Document>(context, invoiceID))) {
        const QString label = QStringLiteral("metadata");
        const std::optional<SelfCheckPdfReader> pdf
            = co_await renderPDF(*invoice, *business, label);
        if (pdf) {
            const SelfCheckPdfReader::Metadata metadata = pdf->metadata();
            // For number INV-0007 the title must be exactly "Invoice INV-0007". The author is only
            // shown in the detail, not checked.
            check(QStringLiteral("the PDF's title is the document's"),
                metadata.title == QStringLiteral("Invoice ") + number,
                QStringLiteral("{Title: \"%1\", Author: \"%2\"}")
                    .arg(metadata.title, metadata.author));
        }
    }

    {
        // The copy's changes never reach the store: the scratch context is rolled back.
        Context copyContext(context);
        auto *copy = liveRecord<Document>(&copyContext, invoiceID);
        Business *copyBusiness = business;
        try {
            // Looks up the business in the scratch context, to go with the copied invoice. If the
            // store throws, the business from the main context is used instead.
            copyBusiness = Business::current(&copyContext, QLocale());
        } catch (const StoreError &) {
        }
        if (copy) {
            copy->setLanguage(DocumentLanguage::german);
            const QString germanLabel = QStringLiteral("German");
            const std::optional<SelfCheckPdfReader> german
                = co_await renderPDF(*copy, *copyBusiness, germanLabel);
            if (german) {
                const QString text = german->text();
                bool all = true;
                for (const QString &word : {QStringLiteral("Rechnung"),
                         QStringLiteral("Gesamtbetrag"), QStringLiteral("Zum Bezahlen scannen"),
                         QStringLiteral("Fällig am")})
                    all = all && text.contains(word, Qt::CaseInsensitive);
                check(QStringLiteral(
                          "in German it says Rechnung, Gesamtbetrag and Zum Bezahlen scannen"),
                    all, pdfTextStart(text, 200));
            }

            // Back to English before the long render, because checkPageNumbers looks for the
            // English words "Page 1 of".
            copy->setLanguage(DocumentLanguage::english);
            // Sixty lines are there to push the invoice past one page. Their numbered titles let
            // each one be looked for in the text, and their sort indexes run from 101 to 160 in
            // the same order.
            for (int n = 1; n <= 60; ++n) {
                auto *line = copyContext.insertNew<LineItem>();
                line->setTitle(QStringLiteral("Extra line %1").arg(n));
                line->setUnitPriceMinorUnits(1000);
                line->setSortIndex(n + 100);
                line->setDocument(copy);
            }
            const QString longLabel = QStringLiteral("long");
            const std::optional<SelfCheckPdfReader> longPDF
                = co_await renderPDF(*copy, *copyBusiness, longLabel);
            if (longPDF) {
                const QString text = longPDF->text();
                checkPageNumbers(text, longPDF->pageCount());
                bool every = true;
                // Stops at the first line that isn't found; one missing line is enough to fail the
                // check.
                for (int n = 1; n <= 60 && every; ++n)
                    every = hasPrintedLine(text, QStringLiteral("Extra line %1").arg(n));
                check(QStringLiteral("with every line on some page"), every, QString());
            }
        }
        copyContext.rollback();
    }

    const QList<Document *> creditNotes = documents->documents({DocumentKind::creditNote});
    if (!creditNotes.isEmpty()) {
        const QString label = QStringLiteral("credit note");
        const std::optional<SelfCheckPdfReader> pdf
            = co_await renderPDF(*creditNotes.first(), *business, label);
        if (pdf) {
            const QStringList texts {pdf->text()};
            // Relies on the first credit note correcting the invoice chosen above, since that
            // invoice's number is the one looked for.
            expectContains(texts, QStringLiteral("Credit note for invoice ") + number,
                QStringLiteral("a credit note names the invoice it corrects"));
            expectLacks(texts, scanToPay, QStringLiteral("and asks for no payment"));
        }
    }

    // From here on the scratch struct has a folder to remove. It is set before anything is
    // written, so a return halfway through the exports still cleans up.
    scratch.folder = privateScratchPath(QStringLiteral("export-"));
    (void)QDir().mkpath(scratch.folder);
    QStringList written;
    QString exportError;
    // Exports the same invoice twice into one folder, so that the second pass meets the first
    // one's file. The loop ends early on an error, and the file checks below are then replaced by
    // a single failed one.
    for (int i = 0; i < 2 && exportError.isEmpty(); ++i) {
        invoice = liveRecord<Document>(context, invoiceID);
        if (!invoice)
            co_return;
        try {
            const QString path = co_await PDFExport::write(*invoice, *business, scratch.folder);
            written.append(path);
        } catch (const std::exception &error) {
            exportError = renderFailure(error);
        }
    }
    if (!exportError.isEmpty()) {
        check(QStringLiteral("export works"), false, exportError);
    } else {
        // For INV-0007 the files should be "Invoice INV-0007 - Müller GmbH.pdf" and then the same
        // name with " 2" before the extension.
        const QString stem = QStringLiteral("Invoice %1 - Müller GmbH").arg(number);
        const QString firstName = QFileInfo(written.at(0)).fileName();
        const QString secondName = QFileInfo(written.at(1)).fileName();
        check(QStringLiteral("export uses your file name"),
            firstName == stem + QStringLiteral(".pdf"), firstName);
        check(QStringLiteral("and never overwrites"),
            secondName == stem + QStringLiteral(" 2.pdf"), secondName);
        QFile first(written.at(0));
        // A PDF starts with "%PDF", so four bytes are enough to tell it from an empty file or some
        // other format.
        check(QStringLiteral("the file is a PDF"),
            first.open(QIODevice::ReadOnly) && first.read(4) == "%PDF", QString());
    }

    if (!(invoice = liveRecord<Document>(context, invoiceID)))
        co_return;
    {
        const std::unique_ptr<PDFDragItem> item = PDFSaving::itemProvider(*invoice, *business);
        QString dragged;
        try {
            dragged = co_await item->loadFile();
        } catch (const std::exception &) {
            // Nothing was handed over; the check says so.
        }
        // An empty path means the drag gave no file. The text then stays empty too, and the check
        // reports "nothing".
        const QString text
            = dragged.isEmpty() ? QString() : SelfCheckPdfReader::fromFile(dragged).text();
        check(QStringLiteral("dragging a document out gives a PDF of it"),
            !text.isEmpty() && text.contains(number),
            text.isEmpty() ? QStringLiteral("nothing") : pdfTextStart(text, 80));
    }

    if (!(invoice = liveRecord<Document>(context, invoiceID)))
        co_return;
    // The section is switched before the invoice is opened, so that the main window is on invoices
    // when its preview is looked for.
    if (AppEnvironment *environment = subjects.scene.environment)
        environment->navigator()->setSection(SidebarSection::invoices);
    documents->open(*invoice);
    documents->setShowsPreview(true);
    const bool previewed = co_await waitUntil(
        [&window, &number] { return previewShowsNumber(window, number); }, pdfShowWait);
    check(QStringLiteral("the editor previews the PDF"), previewed, QString());
    // The PDF view draws its pages on a worker thread after the document shows.
    co_await sleep(std::chrono::milliseconds(500));
    snapshot(window, QStringLiteral("invoice-preview"));
    documents->setShowsPreview(false);
    documents->close();
    co_await sleep(std::chrono::milliseconds(300));

    documents->quickLook(invoiceUuid);
    const bool shown = co_await waitUntil(
        [preview, documents] { return previewWindowShowsFile(preview, documents); },
        pdfShowWait);
    // Read again after the wait, so a failure tells a window that never opened from one that
    // opened without its file.
    const bool showing = preview && preview->isShowing();
    check(QStringLiteral("Preview shows the PDF"), shown,
        showing ? QStringLiteral("showing true") : QStringLiteral("showing false"));
    // Closing is only shown by a window that was there to close.
    if (preview)
        preview->close();
    bool closed = false;
    // Waits for closing only if Preview was seen showing. Otherwise "not showing" would be true at
    // once and the check would pass without proving anything. This also means `preview` isn't null
    // inside the lambda.
    if (shown)
        closed = co_await waitUntil([preview] { return !preview->isShowing(); });
    check(QStringLiteral("closing Preview closes it"), closed,
        !preview ? QStringLiteral("no Preview window")
                 : (shown ? QString() : QStringLiteral("Preview never showed")));

    // Asks for Preview and closes it straight away, with no wait in between, so the close comes
    // while the PDF may still be in the making.
    documents->quickLook(invoiceUuid);
    if (preview)
        preview->close();
    // A fixed pause, not waitUntil: the window is already closed, so a wait for that would end at
    // once. The pause gives a late render time to bring the window back, which is the failure
    // looked for.
    co_await sleep(std::chrono::seconds(2));
    check(QStringLiteral("closing before the PDF is ready keeps it closed"),
        preview && !preview->isShowing(),
        !preview ? QStringLiteral("no Preview window")
                 : (preview->isShowing() ? QStringLiteral("showing true") : QString()));

    if (const std::optional<MenuItem> item
        = menuItem(QStringLiteral("Export PDF…"), QStringLiteral("Document"))) {
        shortcutCheck(QStringLiteral("Document › Export PDF… is Ctrl+Shift+E"), item->action,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    }

    if ((invoice = liveRecord<Document>(context, invoiceID)))
        apply(*invoice, StatusAction::markPaid, QDateTime::currentDateTimeUtc());
}

QCoro::Task<> checkTemplatesTab(QWidget *settingsWindow, Business *business)
{
    if (!settingsWindow || !business)
        co_return;
    const QPointer<QWidget> window = settingsWindow;
    const QStringList texts = Accessibility::texts(window);
    expectContains(texts, QStringLiteral("Accent color"),
        QStringLiteral("Templates has the accent color"));
    expectContains(texts, QStringLiteral("Payment QR code"), QStringLiteral("and what to show"));

    // Comes before the document is remembered below; without a finished first preview there would
    // be nothing to compare the redraw with.
    const bool previewed = co_await waitUntil(
        [&window] { return templatePreviewHasPages(window); }, templatePreviewWait);
    check(QStringLiteral("Templates previews a sample invoice"), previewed,
        QStringLiteral("no preview"));

    // Only a new document object counts as a redraw: the view keeps its document for equal
    // bytes, and a freed document's address may come back for a new one.
    const QPointer<QPdfDocument> first = templatePreviewDocument(window);
    const QString firstText = first ? SelfCheckPdfReader::text(*first) : QString();
    expectContains({firstText}, QStringLiteral("Acme Inc."),
        QStringLiteral("the sample has its client"));

    TemplateSettings settings = TemplateSettings::read(*business);
    // Works only if the sample was drawn in another design: for equal bytes the view keeps its
    // document, and the wait for a new one would run out.
    settings.design = TemplateDesign::bold;
    TemplateSettings::write(*business, settings);
    // If the old document has been destroyed, `first` is null, so a new one differs from it even
    // at the same address. The new document must also be loaded and have pages.
    const auto redrawnDocument = [&window, &first] {
        const QPdfDocument *now = templatePreviewDocument(window);
        return now && now != first.data() && templatePreviewHasPages(window);
    };
    // A new document is not yet a redraw: the view must have drawn its page, and with ink.
    const bool redrawn = co_await waitUntil(
        [&window, &redrawnDocument] {
            return redrawnDocument() && previewPainted(pdfView(window));
        },
        templatePreviewWait);
    // After a timeout the document is tested once more, to tell a new preview that stayed blank
    // from one that never came.
    check(QStringLiteral("changing the design redraws the preview"), redrawn,
        redrawn                 ? QString()
            : redrawnDocument() ? QStringLiteral("the new preview shows a blank page")
                                : QStringLiteral("no new preview"));
    snapshot(window, QStringLiteral("settings-templates"));

    settings.design = TemplateDesign::classic;
    TemplateSettings::write(*business, settings);
}

} // namespace SelfCheck
