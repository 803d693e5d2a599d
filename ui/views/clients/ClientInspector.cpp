#include "ui/views/clients/ClientInspector.h"

#include "ui/views/clients/ClientEditor.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"
#include "core/store/Context.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

ClientInspector::ClientInspector(ClientsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedWidget(this))
    , m_none(new ContentUnavailable(
          Icons::themedOrBundled({QStringLiteral("x-office-address-book")},
              QStringLiteral("person-card")),
          tr("No Client Selected"), tr("Select a client to see and edit their details."),
          m_pages))
    , m_several(new ContentUnavailable(
          Icons::themedOrBundled({QStringLiteral("system-users")}, QStringLiteral("clients")),
          QString(), QString(), m_pages))
    , m_delete(m_several->addButton(QString()))
    , m_editorPage(new QScrollArea(m_pages))
{
    setObjectName(QStringLiteral("clientInspector"));
    m_none->setObjectName(QStringLiteral("noClientSelected"));
    m_several->setObjectName(QStringLiteral("clientsSelected"));
    m_delete->setObjectName(QStringLiteral("deleteClients"));
    QPalette destructive = m_delete->palette();
    destructive.setColor(QPalette::ButtonText, Appearance::errorColor());
    m_delete->setPalette(destructive);
    m_editorPage->setWidgetResizable(true);
    m_editorPage->setFrameShape(QFrame::NoFrame);
    m_editorPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pages->addWidget(m_none);
    m_pages->addWidget(m_several);
    m_pages->addWidget(m_editorPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_delete, &QPushButton::clicked, this,
        [this] { m_model->requestDelete(m_model->selection()); });
    connect(m_model, &ClientsModel::selectionChanged, this, &ClientInspector::showSelection);
    connect(m_model->context(), &Context::objectsDidChange, this, &ClientInspector::follow);
    showSelection();
}

ClientEditor *ClientInspector::editor() const
{
    return m_editor;
}

QWidget *ClientInspector::currentView() const
{
    return m_pages->currentWidget() == m_editorPage ? static_cast<QWidget *>(m_editor.data())
                                                    : m_pages->currentWidget();
}

void ClientInspector::follow(const ObjectChanges &changes)
{
    // A client selected here may have been deleted or added elsewhere (another computer).
    if (!changes.deleted.isEmpty() || !changes.inserted.isEmpty() || !changes.refreshed.isEmpty())
        showSelection();
}

void ClientInspector::dropEditor()
{
    // Later: the change may come from one of the editor's own buttons.
    if (QWidget *old = m_editorPage->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
}

void ClientInspector::showSelection()
{
    const QSet<QUuid> &selection = m_model->selection();
    Client *client = selection.size() == 1 ? m_model->client(*selection.cbegin()) : nullptr;
    if (client && client->isDeleted())
        client = nullptr;

    if (client) {
        if (!m_editor || m_editor->client() != client) {
            dropEditor();
            m_editor = new ClientEditor(client, m_model);
            m_editorPage->setWidget(m_editor);
        }
        m_pages->setCurrentWidget(m_editorPage);
        return;
    }

    dropEditor();
    if (selection.size() < 2) {
        m_pages->setCurrentWidget(m_none);
        return;
    }
    const QString count = QString::number(selection.size());
    m_several->setTitle(tr("%1 Clients Selected").arg(count));
    const QString remove = tr("Delete %1 Clients…").arg(count);
    if (m_delete->text() != remove) {
        m_delete->setText(remove);
        m_delete->setAccessibleName(remove);
    }
    m_pages->setCurrentWidget(m_several);
}

#include "moc_ClientInspector.cpp"
