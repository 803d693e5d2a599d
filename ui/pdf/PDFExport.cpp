#include "ui/pdf/PDFExport.h"

#include "ui/pdf/FontCoverage.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/print/DocumentHTML.h"
#include "core/print/DocumentStrings.h"
#include "core/print/FileNameFormat.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"
#include "core/values/Identity.h"
#include "core/values/OwnPool.h"
#include "core/values/PlainText.h"

#include <QCalendar>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <functional>

namespace {

// The business's pattern, or the default one when the stored text does not parse.
FileNameFormat formatOf(const Business &business)
{
    try {
        return FileNameFormat(business.fileNameFormat());
    } catch (const FileNameFormatError &) {
        return FileNameFormat(Business::defaultFileNameFormat());
    }
}

QString rendered(
    const Business &business, const FileNameFormat::Values &values, const QTimeZone &zone)
{
    return formatOf(business).render(values, QCalendar(QCalendar::System::Gregorian), zone)
        + QStringLiteral(".pdf");
}

FileNameFormat::Values valuesOf(const Document &document, const Business &business)
{
    FileNameFormat::Values values;
    values.number = document.number();
    values.client = document.client() ? document.client()->displayName() : QString();
    values.title = document.title();
    values.business = business.name();
    return values;
}

// A document's page, ready for the renderer, or why it can't be printed.
struct PreparedPage
{
    QByteArray html;
    std::optional<FontCoverage::Missing> missing;
};

// One thread, so that the fonts' characters are read by one at a time.
QThreadPool *pagePreparers()
{
    static QThreadPool *const preparers = OwnPool::made(QStringLiteral("PDF pages"), 1);
    return preparers;
}

PDFRenderer::Metadata metadataOf(const PrintedDocument &printed, const QString &author)
{
    PDFRenderer::Metadata metadata;
    metadata.title = printed.documentTitle();
    // A reader shows both beside its own words.
    metadata.author = PlainText::isolated(author);
    metadata.creator = Identity::productName();
    metadata.pageFormat = printed.pageFormat;
    return metadata;
}

// The lines are written out, the page written, its letters checked and encoded away from the
// window's thread: for hundreds of pages that takes a good part of a second. The letters are
// checked before the render: the web engine would print those no installed font has as blank
// space. `print` makes the print model; it touches no record.
QCoro::Task<QByteArray> renderDrawable(std::function<PrintedDocument()> print, QSizeF pageSize,
    PDFRenderer::Metadata metadata, PDFRenderer &renderer)
{
    QFuture<PreparedPage> preparing
        = QtConcurrent::run(pagePreparers(), [print = std::move(print)] {
              const QString html = DocumentHTML::render(print());
              return PreparedPage {html.toUtf8(), FontCoverage::missing(html)};
          });
    PreparedPage page = co_await preparing;
    if (page.missing)
        throw PDFRenderer::Failure::unprintable(FontCoverage::message(*page.missing));
    QByteArray pdf = co_await renderer.render(std::move(page.html), pageSize, std::move(metadata));
    co_return pdf;
}

// Threads of their own: a write that hangs holds one, never the window's nor other work's.
QThreadPool *writers()
{
    static QThreadPool *const pool = OwnPool::made(QStringLiteral("PDF writes"), 4);
    return pool;
}

// The written path, or what the write threw.
struct Written
{
    QString path;
    std::exception_ptr failure;
};

QCoro::Task<QString> writeWhenRendered(
    QCoro::Task<QByteArray> rendering, QString folder, QString fileName)
{
    const QByteArray pdf = co_await std::move(rendering);
    QString path = co_await PDFExport::writeNew(pdf, std::move(folder), std::move(fileName));
    co_return path;
}

} // namespace

QCoro::Task<QByteArray> PDFExport::render(
    const Document &document, const Business &business, PDFRenderer &renderer)
{
    PrintedDocument::Draft draft = PrintedDocument::read(document, business, std::nullopt);
    PDFRenderer::Metadata metadata = metadataOf(draft.document, business.name());
    const QSizeF pageSize = points(draft.document.paper);
    return renderDrawable([draft = std::move(draft)] { return draft.formatted(); }, pageSize,
        std::move(metadata), renderer);
}

QCoro::Task<QByteArray> PDFExport::renderReminder(const Document &invoice,
    const ReminderDetails &details, const Business &business, const QDateTime &today,
    PDFRenderer &renderer)
{
    const PrintedDocument letter = PrintedDocument::reminder(
        invoice, details.level, details.fee, today, details.payBy, business, std::nullopt);
    return render(letter, business.name(), renderer);
}

QCoro::Task<QByteArray> PDFExport::render(
    const PrintedDocument &printed, const QString &author, PDFRenderer &renderer)
{
    return renderDrawable([printed] { return printed; }, points(printed.paper),
        metadataOf(printed, author), renderer);
}

QCoro::Task<QString> PDFExport::write(const Document &document, const Business &business,
    const QString &folder, PDFRenderer &renderer)
{
    // Named now: once the render suspends, the records may change.
    return writeWhenRendered(
        render(document, business, renderer), folder, fileName(document, business));
}

QCoro::Task<QString> PDFExport::writeNew(
    QByteArray bytes, QString folder, QString fileName, unsigned mode)
{
    QFuture<Written> writing = QtConcurrent::run(writers(),
        [bytes = std::move(bytes), folder = std::move(folder), fileName = std::move(fileName),
            mode]() -> Written {
            // Handed back whole: a future would keep only QException's kind of failure.
            try {
                return {FileWrites::writeNew(bytes, folder, fileName, mode), nullptr};
            } catch (...) {
                return {QString(), std::current_exception()};
            }
        });
    const Written written = co_await writing;
    if (written.failure)
        std::rethrow_exception(written.failure);
    co_return written.path;
}

QString PDFExport::fileName(
    const Document &document, const Business &business, const QDateTime &now, const QTimeZone &zone)
{
    FileNameFormat::Values values = valuesOf(document, business);
    values.type = DocumentStrings(document.language()).title(document.kind());
    values.date = document.issueDate().value_or(now);
    return rendered(business, values, zone);
}

QString PDFExport::reminderFileName(const Document &invoice, ReminderLevel level,
    const Business &business, const QDateTime &now, const QTimeZone &zone)
{
    FileNameFormat::Values values = valuesOf(invoice, business);
    values.type = DocumentStrings(invoice.language()).title(level);
    values.date = now;
    return rendered(business, values, zone);
}
