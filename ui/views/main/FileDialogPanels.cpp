#include "ui/views/main/FileDialogPanels.h"

#include "ui/models/lock/AppLock.h"
#include "ui/views/widgets/FileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <functional>
#include <utility>

#include <qcoro/qcorosignal.h>

namespace {

// The first path chosen, or nothing when the dialog was cancelled, closed by the lock or
// ended while the app is locked. Hands the dialog to `done` once answered: deleting it on
// closing would drop the queued call that resumes the wait.
QCoro::Task<std::optional<QString>> chosenPath(
    QFileDialog *dialog, std::function<void(QFileDialog *)> done)
{
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return std::nullopt;
    const QString path = result == QDialog::Accepted ? guard->selectedFiles().value(0) : QString();
    done(guard);
    if (path.isEmpty() || AppLock::blocks())
        co_return std::nullopt;
    co_return path;
}

} // namespace

FileDialogPanels::FileDialogPanels(QWidget *fallbackParent)
    : m_fallbackParent(fallbackParent)
    , m_kept(std::make_shared<QPointer<QFileDialog>>())
{ }

QFileDialog *FileDialogPanels::makeDialog(const QString &message)
{
    QFileDialog *dialog = std::exchange(*m_kept, nullptr);
    QWidget *parent = QApplication::activeWindow();
    // Never over a popup, such as the kept dialog's list of completions for a name.
    if (!parent || parent->windowType() == Qt::Popup
        || (dialog && (parent == dialog || dialog->isAncestorOf(parent))))
        parent = m_fallbackParent;
    if (dialog) {
        // As it was made: what the last panel set goes.
        dialog->setParent(parent, dialog->windowFlags());
        dialog->setWindowTitle(message);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::ShowDirsOnly, false);
        dialog->setNameFilters(m_defaultFilters);
        dialog->setDefaultSuffix(QString());
        dialog->setLabelText(QFileDialog::Accept, QString());
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->clear();
    } else {
        dialog = FileChooser::make(parent, message);
        m_defaultFilters = dialog->nameFilters();
    }
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

QCoro::Task<std::optional<QString>> FileDialogPanels::answer(QFileDialog *dialog)
{
    // A kept dialog without a message gets the title a new one gives itself.
    if (dialog->windowTitle().isEmpty()) {
        dialog->setWindowTitle(dialog->acceptMode() == QFileDialog::AcceptSave
                ? QFileDialog::tr("Save As")
                : dialog->fileMode() == QFileDialog::Directory ? QFileDialog::tr("Find Directory")
                                                               : QFileDialog::tr("Open"));
    }
    // An answered dialog is kept for the next panel rather than deleted: deleting it closes
    // its folder watch, which waited on the system for 100-240 ms on the main thread while an
    // export or import it had started wrote to the disk. One is kept; a second goes.
    return chosenPath(dialog, [kept = m_kept, fallback = m_fallbackParent](QFileDialog *done) {
        if (*kept || !fallback) {
            done->deleteLater();
            return;
        }
        // Over the main window, which lasts, not over a window that may close.
        done->setParent(fallback, done->windowFlags());
        *kept = done;
    });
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
    return answer(dialog);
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
    return answer(dialog);
}

QCoro::Task<std::optional<QString>> FileDialogPanels::chooseFolder(QString message, QString prompt)
{
    QFileDialog *dialog = makeDialog(message);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    return answer(dialog);
}
