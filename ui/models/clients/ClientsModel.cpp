#include "ui/models/clients/ClientsModel.h"

#include "ui/models/clients/ClientImportSession.h"

#include "core/clientimport/ClientImport.h"
#include "core/csv/CSV.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/QuietFetch.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/LocalizedSort.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

int compare(const Client &a, const Client &b, ClientSort::Key key, const QCollator &collator)
{
    switch (key) {
    case ClientSort::Key::number:
        return collator.compare(a.number(), b.number());
    case ClientSort::Key::name:
        return collator.compare(a.name(), b.name());
    case ClientSort::Key::email:
        return collator.compare(a.email(), b.email());
    case ClientSort::Key::city:
        return collator.compare(a.city(), b.city());
    case ClientSort::Key::countryCode:
        return QString::compare(a.countryCode(), b.countryCode());
    }
    return 0;
}

QString unnumberedNotice(int unnumbered)
{
    const QString count = unnumbered == 1
        ? QCoreApplication::translate("ClientsModel", "1 imported client has no client number.")
        : QCoreApplication::translate("ClientsModel", "%1 imported clients have no client number.")
              .arg(QString::number(unnumbered));
    return count
        + QCoreApplication::translate("ClientsModel", " Check the format in Settings › Numbering.");
}

} // namespace

ClientsModel::ClientsModel(Context *context, Business *business, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_context && m_business);
}

ClientsModel::~ClientsModel() = default;

bool ClientsModel::concernsClients(const ObjectChanges &changes)
{
    return touchesEntities(changes,
        {Client::entityName, ContactPerson::entityName, Document::entityName,
            Business::entityName});
}

QList<Client *> ClientsModel::deletionBlockedBy() const
{
    QList<Client *> blocked;
    for (Client *client : m_pendingDeletion) {
        if (client->documentCount() > 0)
            blocked.append(client);
    }
    return blocked;
}

QList<Client *> ClientsModel::allClients() const
{
    return QuietFetch::all<Client>(m_context, FetchRequest {});
}

Client *ClientsModel::client(const QUuid &uuid) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), uuid);
    return QuietFetch::first<Client>(m_context, request);
}

QList<Client *> ClientsModel::visibleClients(const QList<Client *> &clients) const
{
    const SearchText::Words words(m_searchText);
    QList<Client *> kept;
    kept.reserve(clients.size());
    for (Client *client : clients) {
        if (client->matches(words))
            kept.append(client);
    }

    const QCollator collator = LocalizedSort::standardCollator(m_locale);
    std::stable_sort(kept.begin(), kept.end(), [&](const Client *a, const Client *b) {
        for (const ClientSort &sort : m_sortOrder) {
            const int order = compare(*a, *b, sort.key, collator);
            if (order != 0)
                return sort.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    return kept;
}

void ClientsModel::setSelection(const QSet<QUuid> &selection)
{
    if (m_selection != selection) {
        m_selection = selection;
        emit selectionChanged();
    }
    discardBlankNewClient(m_selection);
}

void ClientsModel::setSearchText(const QString &searchText)
{
    if (m_searchText == searchText)
        return;
    m_searchText = searchText;
    emit searchTextChanged();
}

void ClientsModel::setSortOrder(const ClientSortOrder &sortOrder)
{
    if (m_sortOrder == sortOrder)
        return;
    m_sortOrder = sortOrder;
    emit sortOrderChanged();
}

void ClientsModel::setShowsInspector(bool showsInspector)
{
    if (m_showsInspector == showsInspector)
        return;
    m_showsInspector = showsInspector;
    emit showsInspectorChanged();
}

void ClientsModel::setChoosingImportFile(bool choosingImportFile)
{
    if (m_choosingImportFile == choosingImportFile)
        return;
    m_choosingImportFile = choosingImportFile;
    emit choosingImportFileChanged();
}

void ClientsModel::setImportFailure(const std::optional<QString> &failure)
{
    if (m_importFailure == failure)
        return;
    m_importFailure = failure;
    emit importFailureChanged();
}

void ClientsModel::setImportError(const std::optional<QString> &error)
{
    if (m_importError == error)
        return;
    m_importError = error;
    emit importErrorChanged();
}

void ClientsModel::setImportNotice(const std::optional<QString> &notice)
{
    if (m_importNotice == notice)
        return;
    m_importNotice = notice;
    emit importNoticeChanged();
}

void ClientsModel::setPendingDeletion(const QList<Client *> &clients)
{
    if (m_pendingDeletion == clients)
        return;
    m_pendingDeletion = clients;
    emit pendingDeletionChanged();
}

Client *ClientsModel::newClient()
{
    setSearchText(QString());
    Client *client = Numbering::createClient(*m_business, Numbering::calendar());
    // The previous new client is still marked here, so leaving it blank deletes it now.
    setSelection({client->uuid()});
    m_newClientID = client->uuid();
    setShowsInspector(true);
    ++m_focusNameRequest;
    emit focusNameRequestChanged();
    return client;
}

void ClientsModel::removeBlankClients()
{
    for (Client *client : allClients()) {
        if (client->isBlank())
            m_context->deleteObject(client);
    }
}

void ClientsModel::requestDelete(const QSet<QUuid> &uuids)
{
    QList<Client *> found;
    for (const QUuid &uuid : uuids) {
        if (Client *existing = client(uuid))
            found.append(existing);
    }
    const QCollator collator = LocalizedSort::standardCollator(m_locale);
    std::stable_sort(found.begin(), found.end(), [&](const Client *a, const Client *b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
    setPendingDeletion(found);
}

void ClientsModel::confirmDelete()
{
    // A copy: the list must stay put while it is walked.
    const QList<Client *> pending = m_pendingDeletion;
    for (Client *client : pending) {
        if (client->isDeleted() || client->managedObjectContext() != m_context
            || client->documentCount() > 0)
            continue;
        QSet<QUuid> selection = m_selection;
        selection.remove(client->uuid());
        setSelection(selection);
        // Leaving the selection may already have deleted it as the blank new client.
        if (!client->isDeleted())
            m_context->deleteObject(client);
    }
    setPendingDeletion({});
}

void ClientsModel::beginImport(const QString &path)
{
    const QFileInfo info(path);
    // Refused before reading: a huge file would be read whole into memory first.
    if (info.isFile() && info.size() > CSV::maximumSize) {
        setImportFailure(CSV::Failure(CSV::Failure::Kind::tooLarge).message());
        return;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setImportFailure(file.errorString());
        return;
    }
    // One byte more than allowed is enough to tell that the file grew past the limit.
    const QByteArray data = file.read(CSV::maximumSize + 1);
    if (file.error() != QFileDevice::NoError) {
        setImportFailure(file.errorString());
        return;
    }

    try {
        CSV csv(data);
        FetchRequest request;
        request.entityName = QString::fromLatin1(Client::entityName);
        QList<Client *> existing = m_context->fetchAs<Client>(request);
        auto *session = new ClientImportSession(
            info.fileName(), std::move(csv), std::move(existing), m_business->countryCode(), this);
        setImportSession(session);
    } catch (const CSV::Failure &failure) {
        setImportFailure(failure.message());
    } catch (const StoreError &error) {
        setImportFailure(error.message());
    }
}

void ClientsModel::finishImport()
{
    if (!m_importSession)
        return;

    const QList<Record *> pendingBefore = m_context->insertedObjects();
    const QSet<Record *> insertedBefore(pendingBefore.cbegin(), pendingBefore.cend());
    ClientImport::Applied applied;
    try {
        applied = m_importSession->plan().apply(m_importSession->rows(), *m_business, m_context);
    } catch (const StoreError &error) {
        // Half an import would leave clients the user can't tell from the others.
        for (Record *record : m_context->insertedObjects()) {
            if (!insertedBefore.contains(record))
                m_context->deleteObject(record);
        }
        setImportError(error.message());
        return;
    }

    QSet<QUuid> created;
    for (const Client *client : std::as_const(applied.clients))
        created.insert(client->uuid());
    setSearchText(QString());
    setSelection(created);
    setImportSession(nullptr);
    if (applied.unnumbered > 0)
        setImportNotice(unnumberedNotice(applied.unnumbered));
}

void ClientsModel::cancelImport()
{
    setImportSession(nullptr);
}

void ClientsModel::setImportSession(ClientImportSession *session)
{
    if (m_importSession == session)
        return;
    ClientImportSession *old = m_importSession;
    m_importSession = session;
    setImportError(std::nullopt);
    emit importSessionChanged();
    // Later: the sheet may still be reading the old session while this signal is handled.
    if (old)
        old->deleteLater();
}

void ClientsModel::discardBlankNewClient(const QSet<QUuid> &keeping)
{
    if (!m_newClientID || keeping.contains(*m_newClientID))
        return;
    const QUuid left = *m_newClientID;
    m_newClientID.reset();
    if (Client *client = this->client(left); client && client->isBlank())
        m_context->deleteObject(client);
}

#include "moc_ClientsModel.cpp"
