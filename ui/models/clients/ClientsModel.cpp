#include "ui/models/clients/ClientsModel.h"

#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/records/RecordSorting.h"

#include "core/clientimport/ClientImport.h"
#include "core/csv/CSV.h"
#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/NumberSequence.h"
#include "core/model/QuietFetch.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/OwnPool.h"
#include "core/values/UserFile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QTimer>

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

struct ClientsModel::Running
{
    std::unique_ptr<ClientImport::Applying> applying;
    // The uuids of the clients made so far (what the end selects), noted after each step.
    QSet<QUuid> created;
    // Each client sequence's last number before the import, and the sequences there were.
    QHash<NumberSequence *, int64_t> lastValues;
};

namespace {

// One thread: a file of tens of megabytes is read and previewed at a time. A pool of the app's
// own, which the app never waits for as it quits.
QThreadPool *clientFileReaders()
{
    static QThreadPool *const readers = OwnPool::made(QStringLiteral("Client files"), 1);
    return readers;
}

} // namespace

ClientsModel::ClientsModel(
    Context *context, Business *business, QLocale locale, QObject *parent, QThreadPool *readers)
    : RecordListModel(context, business, std::move(locale), parent)
    , m_readers(readers ? readers : clientFileReaders())
{
}

// Quitting in the middle keeps the clients made so far: each is whole and numbered.
ClientsModel::~ClientsModel() = default;

std::optional<double> ClientsModel::importProgress() const
{
    if (!m_running)
        return std::nullopt;
    const qsizetype total = m_running->applying->total();
    return total == 0 ? 1.0 : double(m_running->applying->done()) / double(total);
}

bool ClientsModel::concernsClients(const ObjectChanges &changes)
{
    return touchesEntities(changes,
        {Client::entityName, ContactPerson::entityName, Document::entityName,
            Business::entityName});
}

bool ClientsModel::isInUse(const Client &client) const
{
    // The open document's client counts too, saved or not.
    return client.documentCount() > 0 || context()->hasPendingLinksBelow(client.objectID());
}

QList<Client *> ClientsModel::deletionBlockedBy() const
{
    QList<Client *> blocked;
    for (Client *client : m_pendingDeletion) {
        if (isInUse(*client))
            blocked.append(client);
    }
    return blocked;
}

QList<Client *> ClientsModel::allClients() const
{
    return QuietFetch::all<Client>(context(), FetchRequest {});
}

Client *ClientsModel::client(const QUuid &uuid) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), uuid);
    return QuietFetch::first<Client>(context(), request);
}

QList<Client *> ClientsModel::visibleClients(const QList<Client *> &clients) const
{
    const SearchText::Words words(searchText());
    QList<Client *> kept;
    kept.reserve(clients.size());
    for (Client *client : clients) {
        if (client->matches(words))
            kept.append(client);
    }

    RecordSorting::sort(kept, m_sortOrder, locale(), compare);
    return kept;
}

void ClientsModel::setSortOrder(const ClientSortOrder &sortOrder)
{
    if (m_sortOrder == sortOrder)
        return;
    m_sortOrder = sortOrder;
    emit sortOrderChanged();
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

void ClientsModel::setFailure(const std::optional<QString> &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

Client *ClientsModel::newClient()
{
    try {
        return makeNew(
            [this] { return Numbering::createClient(*business(), Numbering::calendar()); });
    } catch (const NumberingError &error) {
        setFailure(error.message());
        return nullptr;
    }
}

void ClientsModel::removeBlankClients()
{
    // A blank client's name is empty or starts with a space or line break, each before "!" or
    // past ASCII: reading only those (and names starting with other letters past ASCII) spares
    // the start reading every client of a large library, seconds on the window's thread.
    const QString name = QStringLiteral("name");
    FetchRequest request;
    request.predicate = Predicate::anyOf({Predicate::isNull(name),
        Predicate::less(name, QStringLiteral("!")),
        Predicate::greaterOrEqual(name, QString(QChar(0x80)))});
    for (Client *client : QuietFetch::all<Client>(context(), request)) {
        // One from another computer may be being filled in there right now.
        if (client->isBlank() && !isInUse(*client)
            && !context()->store()->wasImported(client->objectID()))
            context()->deleteObject(client);
    }
}

void ClientsModel::requestDelete(const QSet<QUuid> &uuids)
{
    setPendingDeletion(existingByName<Client>(uuids));
}

void ClientsModel::confirmDelete()
{
    // A copy: the list must stay put while it is walked.
    const QList<Client *> pending = m_pendingDeletion;
    for (Client *client : pending) {
        if (client->isDeleted() || client->managedObjectContext() != context()
            || isInUse(*client))
            continue;
        deselect(client->uuid());
        // Leaving the selection may already have deleted it as the blank new client.
        if (!client->isDeleted())
            context()->deleteObject(client);
    }
    setPendingDeletion({});
}

struct ClientsModel::Reading
{
    std::optional<CSV> csv;
    QString failure;
};

ClientsModel::Reading ClientsModel::readImport(const QString &path)
{
    ClientsModel::Reading reading;
    QByteArray data;
    try {
        data = UserFile::read(path, CSV::maximumSize);
    } catch (const UserFile::Error &error) {
        reading.failure = error.message(CSV::Failure(CSV::Failure::Kind::unreadable).message(),
            CSV::Failure(CSV::Failure::Kind::tooLarge).message());
        return reading;
    }
    try {
        reading.csv.emplace(data);
    } catch (const CSV::Failure &failure) {
        reading.failure = failure.message();
    }
    return reading;
}

void ClientsModel::beginImport(const QString &path)
{
    const QFileInfo info(path);
    const quint64 reading = ++m_readings;
    // Beyond the limit the read refuses at once.
    if (info.size() <= readInPlace || info.size() > CSV::maximumSize) {
        openImport(info.fileName(), readImport(path));
        return;
    }
    // Tens of megabytes take seconds to read and parse; the window answers meanwhile. The
    // result comes through a watcher of the model's, so none reaches a model that went.
    auto promise = std::make_shared<QPromise<Reading>>();
    auto *watcher = new QFutureWatcher<Reading>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, name = info.fileName(), reading] {
            watcher->deleteLater();
            QFuture<Reading> future = watcher->future();
            if (reading == m_readings && future.resultCount() > 0)
                openImport(name, future.takeResult());
        });
    watcher->setFuture(promise->future());
    promise->start();
    m_readers->start([promise, path] {
        promise->addResult(readImport(path));
        promise->finish();
    });
}

void ClientsModel::openImport(const QString &fileName, Reading reading)
{
    if (!reading.csv) {
        setImportFailure(reading.failure);
        return;
    }
    try {
        FetchRequest request;
        request.entityName = QString::fromLatin1(Client::entityName);
        QList<Client *> existing = context()->fetchAs<Client>(request);
        auto *session = new ClientImportSession(fileName, std::move(*reading.csv),
            std::move(existing), business()->countryCode(), this, m_readers);
        setImportSession(session);
    } catch (const StoreError &error) {
        setImportFailure(error.message());
    }
}

void ClientsModel::finishImport()
{
    if (!m_importSession || m_running || m_importSession->isPlanning())
        return;

    Context *const context = this->context();
    auto running = std::make_unique<Running>();
    FetchRequest sequences;
    sequences.entityName = QString::fromLatin1(NumberSequence::entityName);
    try {
        for (NumberSequence *sequence : context->fetchAs<NumberSequence>(sequences))
            running->lastValues.insert(sequence, sequence->lastValue());
        running->applying = std::make_unique<ClientImport::Applying>(
            m_importSession->plan(), m_importSession->rows(), *business(), context);
        running->created.reserve(running->applying->total());
    } catch (const StoreError &error) {
        setImportError(error.message());
        return;
    }
    m_running = std::move(running);
    setImportError(std::nullopt);
    if (m_running->applying->total() <= rowsAtOnce) {
        continueImport(true);
        return;
    }
    setHoldsRows(true);
    emit importProgressChanged();
    QTimer::singleShot(0, this, [this] { continueImport(false); });
}

void ClientsModel::continueImport(bool whole)
{
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        // Rows take a few microseconds each; the clock is read every hundred.
        while (!done && (whole || clock.elapsed() < stepTime.count()))
            done = m_running->applying->step(100);
    } catch (const StoreError &error) {
        // Half an import would leave clients the user can't tell from the others.
        undoImport();
        setImportError(error.message());
        return;
    }
    const QList<Client *> &made = m_running->applying->applied().clients;
    for (qsizetype next = m_running->created.size(); next < made.size(); ++next)
        m_running->created.insert(made[next]->uuid());
    emit importProgressChanged();
    if (done && whole)
        endImport();
    else if (done)
        // The last step's new rows are taken in this turn; letting the tables go and
        // selecting every imported client would hold the window as long again.
        QTimer::singleShot(0, this, [this, running = m_running.get()] {
            if (m_running.get() == running)
                endImport();
        });
    else
        QTimer::singleShot(0, this, [this] { continueImport(false); });
}

void ClientsModel::endImport()
{
    const int unnumbered = m_running->applying->applied().unnumbered;
    const QSet<QUuid> created = std::move(m_running->created);
    m_running.reset();
    emit importProgressChanged();
    setSearchText(QString());
    // Before the tables take their rows again, so that they find the selection's rows with
    // them.
    setSelection(created);
    setHoldsRows(false);
    setImportSession(nullptr);
    if (unnumbered > 0)
        setImportNotice(unnumberedNotice(unnumbered));
}

void ClientsModel::undoImport()
{
    if (!m_running)
        return;
    Context *const context = this->context();
    for (Client *client : m_running->applying->applied().clients)
        context->deleteObject(client);
    FetchRequest sequences;
    sequences.entityName = QString::fromLatin1(NumberSequence::entityName);
    try {
        for (NumberSequence *sequence : context->fetchAs<NumberSequence>(sequences)) {
            const auto before = m_running->lastValues.constFind(sequence);
            if (before == m_running->lastValues.cend())
                context->deleteObject(sequence);
            else
                sequence->setLastValue(*before);
        }
    } catch (const StoreError &) {
        // The numbers stay taken; the next client's number follows them, as after a gap.
    }
    m_running.reset();
    emit importProgressChanged();
    setHoldsRows(false);
}

void ClientsModel::cancelImport()
{
    undoImport();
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

bool ClientsModel::isBlank(const Record &record) const
{
    return static_cast<const Client &>(record).isBlank();
}

#include "moc_ClientsModel.cpp"
