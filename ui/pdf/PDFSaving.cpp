/*
 * Saves documents and reminder letters as PDF files, taking both the rendering and the writing
 * from PDFExport. The single-file functions are not coroutines: they use the caller's references
 * during the call, then hand owned values to a helper coroutine that awaits the render and writes.
 * exportInto is itself a coroutine, so it looks its records up again for each file. Where there is
 * a write gate, it is asked between render and write, and a refusal discards the rendered bytes.
 */
#include "ui/pdf/PDFSaving.h"

#include "ui/pdf/PDFExport.h"

#include "core/model/Business.h"
#include "core/model/Document.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include <exception>

namespace {

// Files that other programs are handed stay readable by this user only.
constexpr unsigned privateMode = 0600;

// Carries an exception caught before any task existed into one, so that it is thrown on await like
// a failed render.
QCoro::Task<QString> failed(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but it makes this function a coroutine; without it the rethrow would leave
    // the call itself.
    co_return QString();
}

// Folder and name are taken by value to live in the coroutine's frame while the render is awaited.
QCoro::Task<QString> writePrivateWhenRendered(
    QCoro::Task<QByteArray> rendering, QString folder, QString fileName)
{
    const QByteArray pdf = co_await std::move(rendering);
    QString path = co_await PDFExport::writeNew(pdf, folder, fileName, privateMode);
    co_return path;
}

QCoro::Task<QString> writeNewWhenRendered(
    QCoro::Task<QByteArray> rendering, QString path, PDFSaving::WriteGate mayWrite)
{
    const QByteArray pdf = co_await std::move(rendering);
    if (mayWrite && !mayWrite())
        co_return QString();
    // A relative path is resolved against the working directory here, after the render.
    const QFileInfo chosen(path);
    QString written = co_await PDFExport::writeNew(pdf, chosen.absolutePath(), chosen.fileName());
    co_return written;
}

} // namespace

QCoro::Task<QString> PDFSaving::temporaryFile(const Document &document, const Business &business,
    TemporaryPDFs &folders, PDFRenderer &renderer)
{
    try {
        const QString folder = folders.makeFolder();
        return writePrivateWhenRendered(PDFExport::render(document, business, renderer), folder,
            PDFExport::fileName(document, business));
    } catch (...) {
        return failed(std::current_exception());
    }
}

QCoro::Task<QString> PDFSaving::reminderFile(const Document &invoice,
    const ReminderDetails &details, const Business &business, TemporaryPDFs &folders,
    PDFRenderer &renderer)
{
    try {
        const QString folder = folders.makeFolder();
        // One instant serves both the letter and its file name, so midnight between two clock
        // readings can't give them different dates.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return writePrivateWhenRendered(
            PDFExport::renderReminder(invoice, details, business, now, renderer), folder,
            PDFExport::reminderFileName(invoice, details.level, business, now));
    } catch (...) {
        return failed(std::current_exception());
    }
}

QString PDFSaving::dragName(const Document &document, const Business &business)
{
    // Drops the four characters of ".pdf"; chopped() requires a name at least that long.
    return PDFExport::fileName(document, business).chopped(4);
}

std::unique_ptr<PDFDragItem> PDFSaving::itemProvider(const Document &document,
    const Business &business, TemporaryPDFs &folders, PDFRenderer &renderer)
{
    // The name is fixed now, but the lambda keeps only pointers, so the folders and the renderer
    // must also be alive when it runs.
    return std::make_unique<PDFDragItem>(dragName(document, business),
        [document = &document, business = &business, folders = &folders, renderer = &renderer] {
            return temporaryFile(*document, *business, *folders, *renderer);
        });
}

QCoro::Task<QString> PDFSaving::exportTo(const Document &document,
    const Business &business, const QString &path, PDFRenderer &renderer, WriteGate mayWrite)
{
    return writeNewWhenRendered(
        PDFExport::render(document, business, renderer), path, std::move(mayWrite));
}

QCoro::Task<QStringList> PDFSaving::exportInto(QList<QUuid> ids, DocumentLookup findDocument,
    BusinessLookup findBusiness, QString folder, PDFRenderer &renderer, WriteGate mayWrite)
{
    QStringList written;
    for (const QUuid &id : std::as_const(ids)) {
        const Business *business = findBusiness();
        if (!business)
            break;
        const Document *document = findDocument(id);
        if (!document)
            continue;
        // Named before the render suspends: the records may change meanwhile.
        const QString name = PDFExport::fileName(*document, *business);
        // Both record pointers may dangle once this suspends, so nothing below reads them.
        const QByteArray pdf = co_await PDFExport::render(*document, *business, renderer);
        if (mayWrite && !mayWrite())
            break;
        const QString path = co_await PDFExport::writeNew(pdf, folder, name);
        // Lists only finished files; if a later document throws, the caller gets the exception
        // instead of this list.
        written.append(path);
    }
    co_return written;
}

QString PDFSaving::exportManyButtonTitle(qsizetype count)
{
    return QCoreApplication::translate("PDFSaving", "Export %1 PDFs").arg(QString::number(count));
}
