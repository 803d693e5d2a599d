#include "ui/models/clients/ClientAlerts.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ClientAlerts", text);
}

PendingAlert::Button okButton()
{
    return {tr("OK"), PendingAlert::Button::Role::normal, {}};
}

} // namespace

std::optional<PendingAlert> ClientAlerts::deleteConfirmation(ClientsModel *model)
{
    if (!model || model->pendingDeletion().isEmpty())
        return std::nullopt;
    const QList<Client *> &pending = model->pendingDeletion();
    const QList<Client *> blocked = model->deletionBlockedBy();
    const qsizetype deletable = pending.size() - blocked.size();

    PendingAlert alert;
    QStringList ids;
    for (const Client *client : pending)
        ids.append(client->uuid().toString(QUuid::WithoutBraces));
    alert.id = QStringLiteral("clients-delete:") + ids.join(u',');
    alert.title = pending.size() == 1
        ? tr("Delete “%1”?").arg(PlainText::isolated(pending.first()->displayName()))
        : tr("Delete %1 clients?").arg(pending.size());
    if (blocked.isEmpty())
        alert.message = tr("This can't be undone.");
    else if (deletable > 0)
        alert.message = tr("%1 of them have documents and will be kept. This can't be undone.")
                            .arg(blocked.size());
    else if (blocked.size() == 1)
        alert.message = PlainText::leftToRightStart(blocked.first()->displayName())
            + tr("“%1” has documents, so it can't be deleted.")
                  .arg(PlainText::isolated(blocked.first()->displayName()));
    else
        alert.message = tr("These clients have documents, so they can't be deleted.");

    const QPointer<ClientsModel> target = model;
    if (deletable > 0) {
        alert.buttons.append({deletable == 1 ? tr("Delete") : tr("Delete %1 Clients").arg(deletable),
            PendingAlert::Button::Role::destructive, [target] {
                if (target)
                    target->confirmDelete();
            }});
    }
    alert.buttons.append({tr("Cancel"), PendingAlert::Button::Role::cancel, {}});
    alert.dismiss = [target] {
        if (target)
            target->setPendingDeletion({});
    };
    return alert;
}

std::optional<PendingAlert> ClientAlerts::importFailure(ClientsModel *model)
{
    if (!model || !model->importFailure())
        return std::nullopt;
    PendingAlert alert;
    alert.id = QStringLiteral("clients-import-failure");
    alert.title = tr("Couldn't read that file");
    alert.message = *model->importFailure();
    alert.buttons = {okButton()};
    alert.dismiss = [target = QPointer<ClientsModel>(model)] {
        if (target)
            target->setImportFailure(std::nullopt);
    };
    return alert;
}

std::optional<PendingAlert> ClientAlerts::failure(ClientsModel *model)
{
    if (!model || !model->failure())
        return std::nullopt;
    PendingAlert alert;
    alert.id = QStringLiteral("clients-failure");
    alert.title = tr("Couldn't add the client");
    alert.message = *model->failure();
    alert.buttons = {okButton()};
    alert.dismiss = [target = QPointer<ClientsModel>(model)] {
        if (target)
            target->setFailure(std::nullopt);
    };
    return alert;
}

std::optional<PendingAlert> ClientAlerts::importNotice(ClientsModel *model)
{
    if (!model || !model->importNotice())
        return std::nullopt;
    PendingAlert alert;
    alert.id = QStringLiteral("clients-import-notice");
    alert.title = tr("Clients imported");
    alert.message = *model->importNotice();
    alert.buttons = {okButton()};
    alert.dismiss = [target = QPointer<ClientsModel>(model)] {
        if (target)
            target->setImportNotice(std::nullopt);
    };
    return alert;
}
