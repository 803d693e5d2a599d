#include "ui/views/pdf/PDFExportDialogs.h"

#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFSaving.h"

#include "ui/models/lock/AppLock.h"
#include "ui/views/widgets/DialogPlacement.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace PDFExportDialogs {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PDFExportDialogs", text);
}

// Nothing is written while the app is locked: the lock closes the dialogs, and a render that
// was under way when it engaged ends without its file.
bool mayWrite()
{
    return !AppLock::blocks();
}

// Shows the dialog and answers the first file or folder chosen; empty when it was cancelled.
// Deletes the dialog once answered. It must not delete itself on closing: the wait resumes
// through a queued call to the dialog, which its deletion would drop, and the export would
// then never go on.
QCoro::Task<QString> chosenPath(QFileDialog *dialog)
{
    const QPointer<QFileDialog> guard(dialog);
    DialogPlacement::centreOverParent(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The window's own events as the dialog goes, its activation among them (which walks all its
    // widgets), run before the caller reads the document: resumed at once, the two held the
    // window in one go beside a long document.
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (!guard)
        co_return QString();
    const QString path = result == QDialog::Accepted ? guard->selectedFiles().value(0) : QString();
    guard->deleteLater();
    co_return path;
}

} // namespace

QCoro::Task<> exportOne(QWidget *parent, QUuid id, DocumentExporting::Lookup lookup)
{
    const Document *named = lookup.document(id);
    const Business *namedBy = lookup.business();
    if (!named || !namedBy)
        co_return;
    auto *dialog = new QFileDialog(parent, tr("Export PDF"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(tr("PDF documents (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // A taken name gets " 2", so there is nothing to confirm.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(PDFExport::fileName(*named, *namedBy));

    const QString path = co_await chosenPath(dialog);
    if (path.isEmpty() || !mayWrite())
        co_return;
    // Found again: the dialog was open for as long as the user liked.
    const Document *document = lookup.document(id);
    const Business *business = lookup.business();
    if (!document || !business)
        co_return;
    (void)co_await PDFSaving::exportTo(
        *document, *business, path, PDFRenderer::shared(), &mayWrite);
}

QCoro::Task<> exportMany(QWidget *parent, QList<QUuid> ids, DocumentExporting::Lookup lookup)
{
    auto *dialog = new QFileDialog(parent, tr("Export PDFs"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, PDFSaving::exportManyButtonTitle(ids.size()));

    const QString folder = co_await chosenPath(dialog);
    if (folder.isEmpty() || !mayWrite())
        co_return;
    (void)co_await PDFSaving::exportInto(std::move(ids), std::move(lookup.document),
        std::move(lookup.business), folder, PDFRenderer::shared(), &mayWrite);
}

} // namespace PDFExportDialogs
