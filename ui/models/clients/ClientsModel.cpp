#include "ui/models/clients/ClientsModel.h"

#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/records/RecordSorting.h"

#include "core/clientimport/ClientImport.h"
#include "core/clientimport/ClientImportMark.h"
#include "core/csv/CSV.h"
#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/NumberSequence.h"
#include "core/model/QuietFetch.h"
#include "core/store/BackgroundRead.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/Identity.h"
#include "core/values/OwnPool.h"
#include "core/values/PlainText.h"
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

bool isClientRecord(const Record &record)
{
    return record.entity().name == QLatin1StringView(Client::entityName);
}

// The save takes longer per client as the library grows: the next step works for as long as
// fits in stepTime with its save, `clock` having run for this one's work and save.
void fitToStep(std::chrono::nanoseconds &work, const QElapsedTimer &clock)
{
    const double spent = double(std::max<qint64>(clock.nsecsElapsed(), 1));
    const double step = double(std::chrono::nanoseconds(ClientsModel::stepTime).count());
    work = std::clamp(std::chrono::nanoseconds(qint64(double(work.count()) * step / spent)),
        std::chrono::nanoseconds(std::chrono::milliseconds(1)),
        std::chrono::nanoseconds(ClientsModel::stepTime));
}

QString keptNotice(int kept, const QString &error)
{
    const QString count = kept == 1
        ? QCoreApplication::translate("ClientsModel", "1 imported client was kept.")
        : QCoreApplication::translate("ClientsModel", "%1 imported clients were kept.")
              .arg(QString::number(kept));
    return QCoreApplication::translate("ClientsModel", "The import couldn't be taken back: %1 ")
               .arg(error)
        + count;
}

// What an import that the last run left unfinished kept, as its mark says.
QString cutShortNotice(const ClientImportMark &mark)
{
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("ClientsModel", text);
    };
    const QString app = Identity::productName();
    if (mark.unreadable)
        return tr("%1 stopped before an import of clients was finished. The clients imported up "
                  "to then were kept.")
            .arg(app);
    const QString file = PlainText::isolated(mark.fileName);
    const QString kept = QString::number(mark.kept);
    if (mark.takingBack) {
        const QString what = tr("%1 stopped before it finished taking back the import of “%2”.")
                                 .arg(app, file);
        if (mark.kept == 0)
            return what + tr(" None of its clients were left.");
        return what
            + (mark.kept == 1 ? tr(" 1 of its clients was still there and was kept.")
                              : tr(" %1 of its clients were still there and were kept.").arg(kept));
    }
    const QString what
        = tr("%1 stopped before it finished importing clients from “%2”.").arg(app, file);
    if (mark.kept == 0)
        return what + tr(" None of its clients had been imported yet.");
    return what
        + (mark.kept == 1
                ? tr(" The one client imported up to then was kept; the rest of the file wasn't "
                     "imported.")
                : tr(" The %1 clients imported up to then were kept; the rest of the file wasn't "
                     "imported.")
                      .arg(kept));
}

} // namespace

struct ClientsModel::Running
{
    // The import's file, for the library's mark.
    QString fileName;
    std::unique_ptr<ClientImport::Applying> applying;
    // The uuids of the clients made so far (what the end selects), noted after each step.
    QSet<QUuid> created;
    // Each client sequence's last number before the import, and the sequences there were.
    QHash<NumberSequence *, int64_t> lastValues;
    // An import in steps saves each one, so that no save at its end writes all of it at once.
    bool savesSteps = false;
    // How long a step inserts, or a share of the undo deletes, before its save: at first half
    // the step, the save taking about as long.
    std::chrono::nanoseconds insertTime = ClientsModel::stepTime / 2;
    std::chrono::nanoseconds deleteTime = ClientsModel::stepTime / 2;
    // Set once the import is being taken back; the clients deleted so far, in the order made.
    bool undoing = false;
    qsizetype undone = 0;
};

struct ClientsModel::Reading
{
    std::optional<CSV> csv;
    QString failure;
};

// An import file on its way to a session: the file read, and what duplicate detection reads of
// the existing clients beside it.
struct ClientsModel::Opening
{
    quint64 reading = 0; // the beginImport it answers
    QString fileName;
    std::optional<Reading> file;
    // The stored clients' addresses and names, a slice per turn without the context's
    // changes, which are laid over them at the end; each client's place in the list by ID.
    // The list goes to the session as it is: a copy of hundreds of thousands held the window.
    QList<ClientImport::Known> known;
    QList<ObjectID> knownIDs;
    QHash<ObjectID, qsizetype> knownAt;
    bool knownRead = false;
    ObjectID after;
    // What the context changed while the stored clients were read, and other writers' clients.
    QSet<Record *> changed;
    QSet<ObjectID> merged;
    QMetaObject::Connection following;

    ~Opening() { QObject::disconnect(following); }

    void reserveKnown(qsizetype count)
    {
        known.reserve(count);
        knownIDs.reserve(count);
        knownAt.reserve(count);
    }
    void setKnown(const ObjectID &id, ClientImport::Known client)
    {
        if (const auto at = knownAt.constFind(id); at != knownAt.cend()) {
            known[*at] = std::move(client);
            return;
        }
        knownAt.insert(id, known.size());
        known.append(std::move(client));
        knownIDs.append(id);
    }
    // The last client takes the place of the one that goes.
    void dropKnown(const ObjectID &id)
    {
        const auto found = knownAt.constFind(id);
        if (found == knownAt.cend())
            return;
        const qsizetype at = *found;
        knownAt.erase(found);
        if (at != known.size() - 1) {
            known[at] = std::move(known.last());
            knownIDs[at] = knownIDs.last();
            knownAt[knownIDs[at]] = at;
        }
        known.removeLast();
        knownIDs.removeLast();
    }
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
    , m_nextStep(new QTimer(this))
    , m_nextSlice(new QTimer(this))
{
    // Timers, not posted calls: the event loop takes a posted call and the one it posted
    // before a timer or the window's input gets its turn, so the window waited for two steps.
    m_nextStep->setSingleShot(true);
    m_nextStep->setInterval(0);
    connect(m_nextStep, &QTimer::timeout, this, &ClientsModel::takeStep);
    m_nextSlice->setSingleShot(true);
    m_nextSlice->setInterval(0);
    connect(m_nextSlice, &QTimer::timeout, this, [this] {
        if (m_opening && !m_opening->knownRead)
            readKnown(false);
    });
}

// The app quitting takes an import under way back first (cancelImportNow); a model that goes
// without leaves what its steps saved.
ClientsModel::~ClientsModel() = default;

std::optional<double> ClientsModel::importProgress() const
{
    if (!m_running || m_running->undoing)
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

void ClientsModel::setReadingImportFile(const std::optional<QString> &fileName)
{
    if (m_readingImportFile == fileName)
        return;
    m_readingImportFile = fileName;
    emit readingImportFileChanged();
}

void ClientsModel::setImportNotice(const std::optional<QString> &notice)
{
    if (m_importNotice == notice)
        return;
    m_importNotice = notice;
    emit importNoticeChanged();
}

void ClientsModel::setCutShortImport(const std::optional<QString> &notice)
{
    if (m_cutShortImport == notice)
        return;
    m_cutShortImport = notice;
    emit cutShortImportChanged();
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
    m_opening = std::make_unique<Opening>();
    m_opening->reading = reading;
    m_opening->fileName = info.fileName();
    setReadingImportFile(std::nullopt);
    // Beyond the limit the read refuses at once.
    if (info.size() <= readInPlace || info.size() > CSV::maximumSize) {
        m_opening->file = readImport(path);
    } else {
        // Tens of megabytes take seconds to read and parse; the window answers meanwhile. The
        // result comes through a watcher of the model's, so none reaches a model that went.
        auto promise = std::make_shared<QPromise<Reading>>();
        auto *watcher = new QFutureWatcher<Reading>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading] {
            watcher->deleteLater();
            QFuture<Reading> future = watcher->future();
            if (m_opening && m_opening->reading == reading && future.resultCount() > 0) {
                m_opening->file = future.takeResult();
                setReadingImportFile(std::nullopt);
                openWhenRead();
            }
        });
        watcher->setFuture(promise->future());
        promise->start();
        m_readers->start([promise, path] {
            promise->addResult(readImport(path));
            promise->finish();
        });
        setReadingImportFile(info.fileName());
    }
    if (m_opening->file && !m_opening->file->csv) {
        openWhenRead();
        return;
    }
    readKnown(true);
}

void ClientsModel::followChanges(const ObjectChanges &changes)
{
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        for (Record *record : *records) {
            if (isClientRecord(*record))
                m_opening->changed.insert(record);
        }
    }
    for (const QList<ObjectID> *ids :
        {&changes.merged.inserted, &changes.merged.updated, &changes.merged.deleted}) {
        for (const ObjectID &id : *ids) {
            if (id.entity() && id.entity()->name == QLatin1StringView(Client::entityName))
                m_opening->merged.insert(id);
        }
    }
}

void ClientsModel::readKnown(bool first)
{
    BackgroundRead::stirred();
    Opening &opening = *m_opening;
    Context *const context = this->context();
    QElapsedTimer clock;
    clock.start();
    try {
        if (first) {
            FetchRequest request {QString::fromLatin1(Client::entityName)};
            request.includesPendingChanges = false;
            const qint64 stored = context->count(request);
            if (stored <= knownAtOnce) {
                request.includesPendingChanges = true;
                for (const Client *client : context->fetchAs<Client>(request))
                    opening.setKnown(client->objectID(), {client->email(), client->name()});
                opening.knownRead = true;
                openWhenRead();
                return;
            }
            // Room for them all: growing past a few hundred thousand, the table would place
            // them all again in the middle of a slice.
            opening.reserveKnown(stored);
            // Clients changed while the stored ones are read are read from their records at
            // the end. The first slice waits for the next turn: choosing the file holds this one.
            opening.following
                = connect(context, &Context::objectsDidChange, this, &ClientsModel::followChanges);
            readKnownNextTurn();
            return;
        }
        bool storedRead = false;
        do {
            FetchRequest request {QString::fromLatin1(Client::entityName)};
            request.sortDescriptors = {SortDescriptor {Predicate::selfKeyPath, true}};
            request.fetchLimit = m_knownSlice;
            request.includesPendingChanges = false;
            if (!opening.after.isNull())
                request.predicate
                    = Predicate::greater(Predicate::selfKeyPath, QVariant::fromValue(opening.after));
            const QList<RowSnapshot> rows
                = context->fetchRows(request, {QStringLiteral("email"), QStringLiteral("name")});
            for (const RowSnapshot &row : rows)
                opening.setKnown(
                    row.id, {row.values.at(0).toString(), row.values.at(1).toString()});
            storedRead = rows.size() < m_knownSlice;
            if (!rows.isEmpty())
                opening.after = rows.last().id;
        } while (!storedRead && clock.elapsed() < m_knownStretch.count());
        if (!storedRead) {
            readKnownNextTurn();
            return;
        }
        disconnect(opening.following);
        for (const QList<Record *> &records :
            {context->insertedObjects(), context->updatedObjects(), context->deletedObjects()}) {
            for (Record *record : records) {
                if (isClientRecord(*record))
                    opening.changed.insert(record);
            }
        }
        for (const ObjectID &id : std::as_const(opening.merged)) {
            if (Record *record = context->existingObject(id))
                opening.changed.insert(record);
            else
                opening.dropKnown(id);
        }
        for (Record *record : std::as_const(opening.changed)) {
            if (record->isDeleted() || record->managedObjectContext() != context) {
                opening.dropKnown(record->objectID());
                continue;
            }
            const auto *client = static_cast<const Client *>(record);
            opening.setKnown(record->objectID(), {client->email(), client->name()});
        }
        opening.knownRead = true;
    } catch (const StoreError &error) {
        // An empty list would let every duplicate in.
        m_opening.reset();
        setReadingImportFile(std::nullopt);
        setImportFailure(error.message());
        return;
    }
    openWhenRead();
}

void ClientsModel::readKnownNextTurn()
{
    m_nextSlice->start();
}

void ClientsModel::setKnownSlicing(int slice, std::chrono::milliseconds stretch)
{
    m_knownSlice = std::max(slice, 1);
    m_knownStretch = stretch;
}

void ClientsModel::openWhenRead()
{
    if (!m_opening || !m_opening->file)
        return;
    if (!m_opening->file->csv) {
        setImportFailure(m_opening->file->failure);
        m_opening.reset();
        return;
    }
    if (!m_opening->knownRead)
        return;
    const std::unique_ptr<Opening> opening = std::move(m_opening);
    auto *session = new ClientImportSession(opening->fileName, std::move(*opening->file->csv),
        std::exchange(opening->known, {}), business()->countryCode(), this, m_readers);
    // Hundreds of thousands of clients by ID take a while to free.
    ClientImportSession::letGo(m_readers,
        std::make_shared<std::pair<QList<ObjectID>, QHash<ObjectID, qsizetype>>>(
            std::exchange(opening->knownIDs, {}), std::exchange(opening->knownAt, {})));
    setImportSession(session);
}

void ClientsModel::finishImport()
{
    if (!m_importSession || m_running || m_importSession->isPlanning())
        return;

    Context *const context = this->context();
    auto running = std::make_unique<Running>();
    running->fileName = m_importSession->fileName();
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
    m_running->savesSteps = true;
    setHoldsRows(true);
    emit importProgressChanged();
    m_nextStep->start();
}

void ClientsModel::takeStep()
{
    if (!m_running)
        return;
    // Each step allocates on this thread: a heap's free pages go back once the import is over.
    BackgroundRead::stirred();
    if (m_running->undoing)
        undoImport(false);
    else if (m_running->applying->done() < m_running->applying->total())
        continueImport(false);
    else
        endImport();
}

void ClientsModel::continueImport(bool whole)
{
    if (!m_running || m_running->undoing)
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        // Rows take a few microseconds each; the clock is read every hundred.
        while (!done && (whole || clock.nsecsElapsed() < m_running->insertTime.count()))
            done = m_running->applying->step(100);
        saveStep(done);
        if (m_running->savesSteps)
            fitToStep(m_running->insertTime, clock);
    } catch (const StoreError &error) {
        // Half an import would leave clients the user can't tell from the others.
        setImportError(error.message());
        // Steps already saved are deleted a share per turn, as a cancel does.
        undoImport(!m_running->savesSteps);
        return;
    }
    const QList<Client *> &made = m_running->applying->applied().clients;
    for (qsizetype next = m_running->created.size(); next < made.size(); ++next)
        m_running->created.insert(made[next]->uuid());
    emit importProgressChanged();
    if (done && whole)
        endImport();
    else
        // After the last step, the end: the last step's new rows are taken in this turn, and
        // letting the tables go and selecting every imported client would hold the window as
        // long again.
        m_nextStep->start();
}

void ClientsModel::endImport()
{
    const int unnumbered = m_running->applying->applied().unnumbered;
    const QSet<QUuid> created = std::move(m_running->created);
    letGo(std::move(m_running));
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

void ClientsModel::saveStep(bool ended)
{
    if (!m_running->savesSteps)
        return;
    Context *const context = this->context();
    if (ended) {
        ClientImportMark::clear(*context);
    } else {
        const ClientImport::Applying &applying = *m_running->applying;
        const qsizetype made = applying.applied().clients.size();
        ClientImportMark::note(*context,
            {.fileName = m_running->fileName,
                .rows = applying.total(),
                .done = applying.done(),
                .kept = m_running->undoing ? made - m_running->undone : made,
                .takingBack = m_running->undoing});
    }
    try {
        context->save();
    } catch (const StoreError &error) {
        // A check of the library holds saves back for a while; the steps stay in the context
        // until its end lets the autosaver write them.
        if (!context->store()->heldBack(error))
            throw;
    }
}

void ClientsModel::undoImport(bool whole)
{
    if (!m_running)
        return;
    if (!m_running->undoing) {
        m_running->undoing = true;
        emit importProgressChanged();
    }
    Context *const context = this->context();
    const QList<Client *> &made = m_running->applying->applied().clients;
    QElapsedTimer clock;
    clock.start();
    try {
        // A saved client's deletion reads its links first, a few statements each: the clock is
        // read every ten.
        while (m_running->undone < made.size()
            && (whole || clock.nsecsElapsed() < m_running->deleteTime.count())) {
            const qsizetype end = std::min(made.size(), m_running->undone + 10);
            for (; m_running->undone < end; ++m_running->undone)
                context->deleteObject(made[m_running->undone]);
        }
        if (m_running->undone < made.size()) {
            saveStep(false);
            fitToStep(m_running->deleteTime, clock);
            m_nextStep->start();
            return;
        }
        FetchRequest sequences;
        sequences.entityName = QString::fromLatin1(NumberSequence::entityName);
        for (NumberSequence *sequence : context->fetchAs<NumberSequence>(sequences)) {
            const auto before = m_running->lastValues.constFind(sequence);
            if (before == m_running->lastValues.cend())
                context->deleteObject(sequence);
            else
                sequence->setLastValue(*before);
        }
        saveStep(true);
    } catch (const StoreError &error) {
        // The clients not deleted yet stay, each whole; the numbers they took stay taken.
        const qsizetype kept = std::count_if(made.cbegin(), made.cend(),
            [](const Client *client) { return !client->isDeleted(); });
        // Told now: the mark goes with whatever save comes next. Should none come, the next
        // start tells what the library held as of the last save.
        if (m_running->savesSteps)
            ClientImportMark::clear(*context);
        if (kept > 0)
            setImportNotice(keptNotice(int(kept), error.message()));
    }
    letGo(std::move(m_running));
    setHoldsRows(false);
}

void ClientsModel::tellOfCutShortImport()
{
    Context *const context = this->context();
    std::optional<ClientImportMark> mark;
    try {
        mark = ClientImportMark::saved(*context->store());
    } catch (const StoreError &) {
        // A library that can't be read says so where it is used.
        return;
    }
    if (!mark)
        return;
    setCutShortImport(cutShortNotice(*mark));
    ClientImportMark::clear(*context);
    try {
        context->save();
    } catch (const StoreError &) {
        // The removal stays pending for the next save; until then the next start tells again.
    }
}

void ClientsModel::cancelImport()
{
    // The click answers at once; the first share is taken back in a turn of its own.
    if (m_running && !m_running->undoing) {
        m_running->undoing = true;
        emit importProgressChanged();
        m_nextStep->start();
    }
    setImportSession(nullptr);
}

void ClientsModel::letGo(std::unique_ptr<Running> running)
{
    m_nextStep->stop();
    // The numbers in use and the rows of hundreds of thousands of clients take a while to
    // free; nothing in them touches a record as they go.
    ClientImportSession::letGo(m_readers, std::shared_ptr<Running>(std::move(running)));
}

void ClientsModel::cancelImportNow()
{
    if (m_running)
        undoImport(true);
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
