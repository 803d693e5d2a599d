#include "ui/views/pdf/PDFExportDialogs.h"

#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFSaving.h"

#include "ui/models/lock/AppLock.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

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
QCoro::Task<QString> chosenPath(QFileDialog *dialog)
{
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return QString();
    co_return guard->selectedFiles().value(0);
}

} // namespace

QCoro::Task<> exportOne(QWidget *parent, const Document *document, const Business *business)
{
    auto *dialog = new QFileDialog(parent, tr("Export PDF"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(tr("PDF documents (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(PDFExport::fileName(*document, *business));

    const QString path = co_await chosenPath(dialog);
    if (path.isEmpty() || !mayWrite())
        co_return;
    co_await PDFSaving::exportTo(*document, *business, path, PDFRenderer::shared(), &mayWrite);
}

QCoro::Task<> exportMany(
    QWidget *parent, QList<const Document *> documents, const Business *business)
{
    auto *dialog = new QFileDialog(parent, tr("Export PDFs"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, PDFSaving::exportManyButtonTitle(documents.size()));

    const QString folder = co_await chosenPath(dialog);
    if (folder.isEmpty() || !mayWrite())
        co_return;
    (void)co_await PDFSaving::exportInto(
        documents, *business, folder, PDFRenderer::shared(), &mayWrite);
}

} // namespace PDFExportDialogs
