#include "ui/views/main/FileDialogPanels.h"

#include "ui/models/lock/AppLock.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

namespace {

// The first path chosen, or nothing when the dialog was cancelled, closed by the lock or
// ended while the app is locked. Deletes the dialog once answered: deleting it on closing
// would drop the queued call that resumes the wait.
QCoro::Task<std::optional<QString>> chosenPath(QFileDialog *dialog)
{
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return std::nullopt;
    const QString path = result == QDialog::Accepted ? guard->selectedFiles().value(0) : QString();
    guard->deleteLater();
    if (path.isEmpty() || AppLock::blocks())
        co_return std::nullopt;
    co_return path;
}

} // namespace

FileDialogPanels::FileDialogPanels(QWidget *fallbackParent)
    : m_fallbackParent(fallbackParent)
{ }

QFileDialog *FileDialogPanels::makeDialog(const QString &message) const
{
    QWidget *parent = QApplication::activeWindow();
    if (!parent)
        parent = m_fallbackParent;
    auto *dialog = new QFileDialog(parent, message);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

QCoro::Task<std::optional<QString>> FileDialogPanels::save(QString suggestedName, QString filter)
{
    QFileDialog *dialog = makeDialog(QString());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    const QString suffix = QFileInfo(suggestedName).suffix();
    if (!suffix.isEmpty())
        dialog->setDefaultSuffix(suffix);
    // A name, never a path: a slash in it would pick another folder.
    dialog->selectFile(suggestedName.replace(u'/', u'-'));
    return chosenPath(dialog);
}

QCoro::Task<std::optional<QString>> FileDialogPanels::open(
    QString filter, QString message, QString prompt)
{
    QFileDialog *dialog = makeDialog(message);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    return chosenPath(dialog);
}

QCoro::Task<std::optional<QString>> FileDialogPanels::chooseFolder(QString message, QString prompt)
{
    QFileDialog *dialog = makeDialog(message);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    return chosenPath(dialog);
}
