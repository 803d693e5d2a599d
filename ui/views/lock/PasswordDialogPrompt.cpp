#include "ui/views/lock/PasswordDialogPrompt.h"

#include "ui/views/lock/PasswordDialog.h"

#include <QApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

QCoro::Task<std::optional<QByteArray>> PasswordDialogPrompt::askPassword(QString reason)
{
    QWidget *window = QApplication::activeWindow();
    QPointer<PasswordDialog> dialog = new PasswordDialog(reason, window);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);

    // Answered when the dialog closes, and also when it dies with its window, so that the
    // lock never waits for a prompt that no longer exists.
    auto answered = std::make_shared<QPromise<void>>();
    answered->start();
    const QFuture<void> done = answered->future();
    const auto finish = [answered] {
        if (!answered->future().isFinished())
            answered->finish();
    };
    connect(dialog, &QDialog::finished, dialog, finish);
    connect(dialog, &QObject::destroyed, this, finish);

    dialog->open();
    if (dialogOpened)
        dialogOpened(*dialog);
    co_await done;

    if (!dialog)
        co_return std::nullopt;
    std::optional<QByteArray> password;
    if (dialog->result() == QDialog::Accepted)
        password = dialog->takePassword();
    dialog->deleteLater();
    co_return password;
}

#include "moc_PasswordDialogPrompt.cpp"
