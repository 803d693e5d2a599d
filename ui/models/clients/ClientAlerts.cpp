/*
 * Translates the state of the clients model into alerts the window can present. Each function
 * reads the model once and returns nothing while its value is unset. Four of them share one
 * template with a single OK button and differ in the getter, the setter, the id and the title. The
 * delete question is built separately, because its texts and buttons depend on how many of the
 * pending clients have documents. The alerts act on the model later through their callbacks, which
 * hold it by a guarded pointer.
 */
#include "ui/models/clients/ClientAlerts.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    // Free functions have no class context for translation, so it is named here; the catalogs must
    // use the same context.
    return QCoreApplication::translate("ClientAlerts", text);
}

PendingAlert::Button okButton()
{
    return {tr("OK"), PendingAlert::Button::Role::normal, {}};
}

using Message = const std::optional<QString> &(ClientsModel::*)() const;
using SetMessage = void (ClientsModel::*)(const std::optional<QString> &);

// An alert with OK alone that shows the model's message while it is set and clears it.
std::optional<PendingAlert> told(ClientsModel *model, Message message, SetMessage setMessage,
    const QString &id, const QString &title)
{
    // The getter and setter arrive as member pointers and must belong to the same value, or
    // dismissing would leave the alert's own message set.
    if (!model || !(model->*message)())
        return std::nullopt;
    PendingAlert alert;
    alert.id = id;
    alert.title = title;
    alert.message = *(model->*message)();
    alert.buttons = {okButton()};
    // The alert may outlive the model, so the callback checks a QPointer and does nothing once the
    // model is gone.
    alert.dismiss = [target = QPointer<ClientsModel>(model), setMessage] {
        if (target)
            (target->*setMessage)(std::nullopt);
    };
    return alert;
}

} // namespace

std::optional<PendingAlert> ClientAlerts::deleteConfirmation(ClientsModel *model)
{
    if (!model || model->pendingDeletion().isEmpty())
        return std::nullopt;
    // A reference into the model, used only while the alert is built; the callbacks read the model
    // afresh.
    const QList<Client *> &pending = model->pendingDeletion();
    const QList<Client *> blocked = model->deletionBlockedBy();
    // Relies on blocked being a part of pending. With 5 pending and 2 blocked, 3 can go: the title
    // says 5, the message 2 and the button 3.
    const qsizetype deletable = pending.size() - blocked.size();

    PendingAlert alert;
    QStringList ids;
    for (const Client *client : pending)
        ids.append(client->uuid().toString(QUuid::WithoutBraces));
    // The uuids make the id differ for another selection, so two delete questions can be told
    // apart.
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
    // With nothing deletable the destructive button is left out, and the alert only explains why.
    if (deletable > 0) {
        alert.buttons.append({deletable == 1 ? tr("Delete") : tr("Delete %1 Clients").arg(deletable),
            PendingAlert::Button::Role::destructive, [target] {
                if (target)
                    target->confirmDelete();
            }});
    }
    alert.buttons.append({tr("Cancel"), PendingAlert::Button::Role::cancel, {}});
    // Clears the whole selection, including clients that were kept, so the question doesn't come
    // back for them.
    alert.dismiss = [target] {
        if (target)
            target->setPendingDeletion({});
    };
    return alert;
}

std::optional<PendingAlert> ClientAlerts::importFailure(ClientsModel *model)
{
    return told(model, &ClientsModel::importFailure, &ClientsModel::setImportFailure,
        QStringLiteral("clients-import-failure"), tr("Couldn't read that file"));
}

std::optional<PendingAlert> ClientAlerts::failure(ClientsModel *model)
{
    return told(model, &ClientsModel::failure, &ClientsModel::setFailure,
        QStringLiteral("clients-failure"), tr("Couldn't add the client"));
}

std::optional<PendingAlert> ClientAlerts::importNotice(ClientsModel *model)
{
    return told(model, &ClientsModel::importNotice, &ClientsModel::setImportNotice,
        QStringLiteral("clients-import-notice"), tr("Clients imported"));
}

std::optional<PendingAlert> ClientAlerts::cutShortImport(ClientsModel *model)
{
    return told(model, &ClientsModel::cutShortImport, &ClientsModel::setCutShortImport,
        QStringLiteral("clients-import-cut-short"), tr("The last client import didn't finish"));
}
