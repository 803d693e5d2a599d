/*
 * Fills the general record inspector with what is particular to clients: the placeholder's texts
 * and icons, the editor for a single client and the wording for several. The base class calls
 * makeEditor() and showCount() when the selection asks for them.
 */
#include "ui/views/clients/ClientInspector.h"

#include "ui/views/clients/ClientEditor.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"

#include <QPushButton>

ClientInspector::ClientInspector(ClientsModel *model, QWidget *parent)
    : RecordInspector(model,
          {Icons::themedOrBundled(
               {QStringLiteral("x-office-address-book")}, QStringLiteral("person-card")),
              tr("No Client Selected"), tr("Select a client to see and edit their details."),
              Icons::themedOrBundled({QStringLiteral("system-users")}, QStringLiteral("clients"))},
          parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("clientInspector"));
    noSelectionView()->setObjectName(QStringLiteral("noClientSelected"));
    severalView()->setObjectName(QStringLiteral("clientsSelected"));
    addDeleteButton()->setObjectName(QStringLiteral("deleteClients"));
    // Has to wait for this constructor's body: during the base constructor, virtual calls would
    // not yet reach this class's makeEditor() and showCount().
    showSelection();
}

ClientEditor *ClientInspector::editor() const
{
    return qobject_cast<ClientEditor *>(shownEditor());
}

QWidget *ClientInspector::makeEditor(Record *record)
{
    // The cast is unchecked, so each record handed in must really be a Client.
    return new ClientEditor(static_cast<Client *>(record), m_model);
}

void ClientInspector::showCount(qsizetype count)
{
    severalView()->setTitle(tr("%1 Clients Selected").arg(count));
    setButtonText(deleteButton(), tr("Delete %1 Clients…").arg(count));
}

#include "moc_ClientInspector.cpp"
