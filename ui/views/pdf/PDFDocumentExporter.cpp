#include "ui/views/pdf/PDFDocumentExporter.h"

#include "ui/views/pdf/PDFExportDialogs.h"

#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/PDFSaving.h"
#include "ui/pdf/TemporaryPDFs.h"

#include <QWidget>

#include <utility>

namespace {

// Awaits `task`, rethrowing the PDF layer's failures as the one the model shows.
template<class T>
QCoro::Task<T> translated(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const PDFRenderer::Failure &failure) {
        throw DocumentExporting::Failure(failure.message());
    } catch (const PDFExport::FileError &error) {
        throw DocumentExporting::Failure(error.message());
    } catch (const TemporaryPDFs::Error &error) {
        throw DocumentExporting::Failure(error.message());
    }
}

// An export that the user's Cancel of its render ended, as a cancelled save dialog ends one:
// nothing written, nothing to say.
QCoro::Task<> quietlyCancelled(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const PDFRenderer::Failure &failure) {
        if (failure.kind() != PDFRenderer::Failure::Kind::cancelled)
            throw;
    }
}

} // namespace

PDFDocumentExporter::PDFDocumentExporter(QWidget *window)
    : m_window(window)
{ }

QCoro::Task<> PDFDocumentExporter::exportOne(QUuid id, Lookup lookup)
{
    return translated(
        quietlyCancelled(PDFExportDialogs::exportOne(m_window, id, std::move(lookup))));
}

QCoro::Task<> PDFDocumentExporter::exportMany(QList<QUuid> ids, Lookup lookup)
{
    return translated(quietlyCancelled(
        PDFExportDialogs::exportMany(m_window, std::move(ids), std::move(lookup))));
}

QCoro::Task<QString> PDFDocumentExporter::temporaryFile(
    const Document &document, const Business &business)
{
    return translated(PDFSaving::temporaryFile(document, business));
}
