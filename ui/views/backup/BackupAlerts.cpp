/*
 * Turns the backups model's state into alerts. Each function given to the presenter looks at the
 * model and answers with a filled alert, or with nothing when there is nothing to tell or the
 * owner has gone. The model's change signals make the presenter refresh, and an alert's dismiss
 * clears the state that raised it, so it isn't raised again. The functions and buttons may outlive
 * the model, so they hold it through a QPointer and test it before use.
 */
#include "ui/views/backup/BackupAlerts.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/models/commands/PendingAlert.h"
#include "ui/views/main/DialogPresenter.h"

#include "core/values/Identity.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

namespace {

// Free functions have no tr() of their own. The context name must match the one in the translation
// files, or the text stays untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("BackupAlerts", text);
}

} // namespace

namespace BackupAlerts {

QString restoreTitle(BackupsModel &model, const QLocale &locale)
{
    const std::optional<BackupFile> &file = model.pendingRestore();
    if (!file)
        return {};
    return tr("Restore the backup of %1?").arg(BackupsModel::dateText(file->date, locale));
}

QString restoreText(BackupsModel &model, const QLocale &locale)
{
    const std::optional<BackupFile> &file = model.pendingRestore();
    if (!file)
        return {};
    // Up to three sentences: the first is left out when the model has no info on the file, the
    // last when syncIsOn is unset or answers false. The joining spaces belong to these optional
    // ones, so none is left over.
    QString text;
    if (const std::optional<BackupInfo> info = model.info(*file))
        text = tr("It holds %1. ").arg(info->summary(locale));
    text += tr("Your data now is backed up first, then %1 restarts with the backup's data.")
                .arg(Identity::productName());
    if (model.syncIsOn && model.syncIsOn()) {
        text += tr(" Sync turns off on this computer, so the backup isn't mixed with what's in "
                   "the sync folder; your other computers keep syncing.");
    }
    return text;
}

void install(DialogPresenter *presenter, BackupsModel *model, QObject *owner,
    std::function<bool()> shown, std::function<QLocale()> locale)
{
    if (!presenter || !model)
        return;
    const QPointer<QObject> alive(owner);
    const QPointer<BackupsModel> guarded(model);
    // The owner is tested before `shown` is called, so `shown` may use the owner. An empty `shown`
    // counts as true; a null owner counts as gone.
    auto active = [alive, guarded, shown] { return alive && guarded && (!shown || shown()); };
    presenter->addAlert([active, guarded, locale]() -> std::optional<PendingAlert> {
        if (!active() || !guarded->pendingRestore())
            return std::nullopt;
        // A copy, because the restore button uses it later, when the pending restore may have been
        // cleared already.
        const BackupFile file = *guarded->pendingRestore();
        PendingAlert alert;
        alert.id = QStringLiteral("restoreBackup-") + file.path;
        // `locale` is called without a test, so it must hold a function.
        alert.title = restoreTitle(*guarded, locale());
        alert.message = restoreText(*guarded, locale());
        alert.buttons = {
            {tr("Restore and Restart"), PendingAlert::Button::Role::normal,
                [guarded, file] {
                    if (guarded)
                        guarded->restore(file);
                }},
            {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
        };
        alert.dismiss = [guarded] {
            if (guarded)
                guarded->setPendingRestore(std::nullopt);
        };
        return alert;
    });
    presenter->addAlert([active, guarded]() -> std::optional<PendingAlert> {
        if (!active() || !guarded->message())
            return std::nullopt;
        PendingAlert alert;
        alert.id = QStringLiteral("backupMessage-") + guarded->message()->title
            + guarded->message()->text;
        alert.title = guarded->message()->title;
        alert.message = guarded->message()->text;
        alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
        alert.dismiss = [guarded] {
            if (guarded)
                guarded->setMessage(std::nullopt);
        };
        return alert;
    });
    QObject::connect(model, &BackupsModel::pendingRestoreChanged, presenter,
        &DialogPresenter::refresh);
    QObject::connect(model, &BackupsModel::messageChanged, presenter, &DialogPresenter::refresh);
}

void installForMainWindow(DialogPresenter *presenter, BackupsModel *model, QObject *owner,
    std::function<void()> showBackups)
{
    if (!presenter || !model)
        return;
    const QPointer<QObject> alive(owner);
    const QPointer<BackupsModel> guarded(model);
    presenter->addAlert([alive, guarded, showBackups]() -> std::optional<PendingAlert> {
        // Relies on automaticBackupFailed() being true only while there is a message, which is
        // read below without a test.
        if (!alive || !guarded || !guarded->automaticBackupFailed())
            return std::nullopt;
        PendingAlert alert;
        alert.id = QStringLiteral("automaticBackupFailed-") + guarded->message()->text;
        alert.title = guarded->message()->title;
        alert.message = guarded->message()->text;
        alert.buttons = {{tr("Show Backups"), PendingAlert::Button::Role::normal, showBackups},
            {tr("OK"), PendingAlert::Button::Role::cancel, {}}};
        alert.dismiss = [guarded] {
            if (guarded)
                guarded->setMessage(std::nullopt);
        };
        return alert;
    });
    QObject::connect(model, &BackupsModel::messageChanged, presenter, &DialogPresenter::refresh);
}

} // namespace BackupAlerts
