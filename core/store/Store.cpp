#include "core/store/Store.h"

#include "core/store/CompanionGuard.h"
#include "core/store/Context.h"
#include "core/store/DataMigration.h"
#include "core/store/Database.h"
#include "core/store/FolderLock.h"
#include "core/store/LogSync.h"
#include "core/store/StoreError.h"
#include "core/store/SyncTables.h"
#include "core/store/ValueCoding.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QMutex>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include <sqlite3.h>

namespace {

constexpr QStringView applicationName = u"Quillmoor";

struct Registry
{
    QMutex mutex;
    quint32 lastNumber = 0;
    QHash<quint32, QString> identifiers;
    QMultiHash<QString, Store *> stores; // by canonical file path
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

bool isCode(const StoreError &error, int primary)
{
    return (error.sqliteCode() & 0xff) == primary;
}

} // namespace

QString ObjectID::uriRepresentation() const
{
    if (!m_entity)
        return QString();
    QString identifier;
    {
        QMutexLocker lock(&registry().mutex);
        identifier = registry().identifiers.value(m_store);
    }
    const QString key = m_key < 0 ? u't' + QString::number(-m_key) : u'p' + QString::number(m_key);
    return "x-quillmoor://" + identifier + u'/' + m_entity->name + u'/' + key;
}

Store::Store(
    const ObjectModel &model, const Location &location, const Options &options, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_location(location)
{
    {
        QMutexLocker lock(&registry().mutex);
        m_number = ++registry().lastNumber;
    }
    open(options);
    {
        QMutexLocker lock(&registry().mutex);
        registry().identifiers.insert(m_number, m_identifier);
        // A reader never commits, and reads only until its work is done: it hears of no one.
        if (!m_canonicalPath.isEmpty() && !options.readOnly)
            registry().stores.insert(m_canonicalPath, this);
    }
    m_viewContext.reset(new Context(this, nullptr));
    m_viewContext->setName(QStringLiteral("view"));
    m_viewContext->setTransactionAuthor(appAuthor.toString());
    m_viewContext->setAutomaticallyMergesChangesFromParent(true);

    if (!location.isInMemory() && options.remoteChangePollIntervalMs > 0) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(options.remoteChangePollIntervalMs);
        connect(m_pollTimer, &QTimer::timeout, this, &Store::checkForRemoteChange);
        m_pollTimer->start();
    }
}

Store::~Store()
{
    {
        QMutexLocker lock(&registry().mutex);
        registry().stores.remove(m_canonicalPath, this);
    }
    m_viewContext.reset();
    Q_ASSERT_X(m_roots.isEmpty(), "Store", "contexts must go before their store");
    // Every commit is synced before the connection closes; as the last one open it folds the
    // log into the file, with a sync of its own. A file known to be damaged takes nothing
    // more: the log stays beside it as it is. Nor is a log folded in that a failed sync left
    // not whole: after power loss recovery would put its older pages over the newer ones.
    const bool logWhole = !m_logSync || m_logSync->close();
    if (refusesWrites() || !logWhole)
        sqlite3_db_config(m_database->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_database.reset();
}

QString Store::filePath() const
{
    if (m_location.isInMemory())
        return QString();
    return QDir(m_location.directoryPath()).filePath(fileName.toString());
}

void Store::open(const Options &options)
{
    if (m_location.isInMemory()) {
        m_database = std::make_unique<Database>(QStringLiteral(":memory:"), true);
        m_database->execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
        createSchema(*m_database);
        m_identifier
            = m_database
                  ->scalar(QStringLiteral("SELECT value FROM Meta WHERE key = 'storeIdentifier'"))
                  .toString();
        return;
    }

    const QString directory = m_location.directoryPath();
    // A library in a folder whose name a power cut may take is lost with it.
    LibraryFiles::makeFolder(directory);
    const QString file = filePath();
    if (options.readOnly) {
        openReader(file);
        return;
    }
    const FolderLock lock(directory);
    DataMigration::removeStoreFiles(QDir(directory).filePath(creatingFileName.toString()));
    LibraryFiles::requireRegularFile(file);
    // What the owner's repair can mend opens; the rest is refused as it was found.
    const auto mended = [&options, &file](const StoreError &error) {
        if (!options.repair || !isCode(error, SQLITE_CORRUPT))
            return false;
        try {
            return options.repair(file);
        } catch (const StoreError &) {
            return false;
        }
    };
    if (options.upgrade && QFileInfo::exists(file)) {
        try {
            m_upgradeBackup = options.upgrade(file);
        } catch (const StoreError &error) {
            // The upgrade reads the library first: damage met there goes to the repair too.
            if (!mended(error))
                throw;
            m_upgradeBackup = options.upgrade(file);
        }
    }
    const QFileInfo info(file);
    if (!info.exists() || info.size() == 0)
        createLibrary(file, options);

    CompanionGuard guard(file);
    const auto openChecked = [this, &file](bool wholeFile) {
        m_database = std::make_unique<Database>(file, Database::OpenMode::readWrite);
        // Until the file has passed its checks, closing must not fold a log into it:
        // a refused file stays as it was, log included.
        sqlite3_db_config(m_database->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        checkOpened(file, wholeFile);
    };
    try {
        openChecked(!(options.checkedAhead && options.checkedAhead(file)));
    } catch (const StoreError &error) {
        if (!mended(error))
            throw;
        openChecked(true);
    }
    sqlite3_db_config(m_database->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    guard.dismiss();
    const bool logged
        = m_database->scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() == u"wal";
    if (logged) {
        // Commits wait for no disk on the main thread: the log is synced right after each one
        // on the sync thread, which also makes the checkpoints (see LogSync). The hook replaces
        // SQLite's automatic checkpoint, which the pragma turns off in case the hook goes.
        m_database->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        m_database->execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        m_logSync = std::make_unique<LogSync>(file, options.syncLog,
            LibraryFiles::folderSteps(options.folderSteps).syncFolder, options.checkpointPages);
        sqlite3_wal_hook(
            m_database->handle(),
            [](void *sync, sqlite3 *, const char *, int logPages) {
                static_cast<LogSync *>(sync)->committed(logPages);
                return SQLITE_OK;
            },
            m_logSync.get());
    } else {
        // Where the file system takes no log, every commit keeps its own full sync.
        m_database->execute(QStringLiteral("PRAGMA synchronous = FULL"));
    }
    m_database->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Lists read again only the rows that changed, and the file's pages stay in the system's
    // cache: a page cache of 2 MB costs them nothing, where a larger one would hold most of a
    // large library in the app's own memory.
    m_database->execute(QStringLiteral("PRAGMA cache_size = -2048"));
    // Libraries made before sync existed get its tables now that the file passed its checks,
    // and those made before an index its index. A file that can't be written opens all the
    // same; sync then fails with the error, and reads go without the index.
    try {
        for (const QString &statement : SyncTables::createStatements() + m_model->indexStatements())
            m_database->execute(statement);
    } catch (const StoreError &) {
    }
    m_database->setCorruptionHook([this] {
        QMetaObject::invokeMethod(this, &Store::noteRefusal, Qt::QueuedConnection);
    });
    // Opening may wait for a lock; what runs afterwards waits only as long as the owner asked.
    m_database->execute(
        QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(options.busyTimeoutMs, 0)));
    m_dataVersion = m_database->scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

void Store::checkOpened(const QString &file, bool wholeFile)
{
    try {
        m_database->execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
        m_database->execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
        checkLibrary(wholeFile);
        // The first read through an index: damage the check leaves out is met here, and
        // goes to the repair like the check's own.
        readIdentity(file);
    } catch (const StoreError &error) {
        m_database.reset();
        if (isCode(error, SQLITE_NOTADB))
            throw StoreError::notALibrary(file, error.sqliteCode());
        if (isCode(error, SQLITE_CORRUPT))
            throw StoreError::damaged(file, error.sqliteCode());
        throw;
    }
}

void Store::readIdentity(const QString &file)
{
    m_identifier
        = m_database->scalar(QStringLiteral("SELECT value FROM Meta WHERE key = 'storeIdentifier'"))
              .toString();
    m_canonicalPath = QFileInfo(file).canonicalFilePath();
    m_dataVersion = m_database->scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

void Store::openReader(const QString &file)
{
    LibraryFiles::requireRegularFile(file);
    if (!QFileInfo::exists(file))
        throw StoreError::notALibrary(file, SQLITE_CANTOPEN);
    m_database = std::make_unique<Database>(file, Database::OpenMode::readOnly);
    // One pass over the library, not a cache that stays with the app.
    m_database->execute(QStringLiteral("PRAGMA cache_size = -2048"));
    // Pages read straight from the file's mapping rather than copied from the page cache:
    // the Overview's figures, which the first frame waits for, come in a third sooner. SQLite
    // keeps the file from shrinking under a reader; the mapping goes with the reader.
    m_database->execute(QStringLiteral("PRAGMA mmap_size = 1073741824"));
    // The app's own store read the whole file at its opening: a reader beside it checks
    // what it reads by, not every page again.
    checkOpened(file, false);
}

void Store::createLibrary(const QString &file, const Options &options)
{
    const auto reached = [&options](QStringView name) {
        if (options.creationStep)
            options.creationStep(name);
    };
    const LibraryFiles::FolderSteps steps = LibraryFiles::folderSteps(options.folderSteps);
    const QString temporary = QFileInfo(file).dir().filePath(creatingFileName.toString());
    try {
        LibraryFiles::createPrivateFile(temporary);
        reached(u"created");
        {
            Database db(temporary, Database::OpenMode::readWrite);
            db.execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
            db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
            db.execute(QStringLiteral("PRAGMA synchronous = FULL"));
            reached(u"journal");
            createSchema(db);
            reached(u"schema");
            // The log is named after the temporary file: everything must be in
            // the file itself before it is renamed.
            Statement checkpoint = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            if (!checkpoint.step() || checkpoint.int64(0) != 0)
                throw StoreError(QStringLiteral("The new library could not be written."));
        }
        reached(u"closed");
        // An empty file is what older releases began a library with.
        const bool replaced = QFileInfo::exists(file) && QFileInfo(file).size() == 0
            && steps.rename(temporary, file, true);
        if (!replaced && !steps.rename(temporary, file, false)) {
            // Someone else made the library meanwhile: that one is opened.
            DataMigration::removeStoreFiles(temporary);
            return;
        }
        reached(u"renamed");
        DataMigration::removeStoreFiles(temporary);
        steps.syncFolder(QFileInfo(file).absolutePath());
    } catch (const StoreError &) {
        DataMigration::removeStoreFiles(temporary);
        throw;
    }
}

// Looks before anything is written: a foreign or damaged file stays as it is.
void Store::checkLibrary(bool wholeFile)
{
    const QString file = filePath();
    const bool hasMeta = m_database
                             ->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                                     "type = 'table' AND name = 'Meta'"))
                             .toLongLong()
        > 0;
    if (!hasMeta)
        throw StoreError::notALibrary(file);
    // Read past Meta's index: a damaged entry there is damage for the repair, not a
    // foreign file.
    const QString application
        = m_database
              ->scalar(QStringLiteral("SELECT value FROM Meta NOT INDEXED WHERE key = 'application'"))
              .toString();
    if (application != applicationName)
        throw StoreError::notALibrary(file);
    const qint64 version
        = m_database
              ->scalar(
                  QStringLiteral("SELECT value FROM Meta NOT INDEXED WHERE key = 'modelVersion'"))
              .toLongLong();
    if (version > m_model->version())
        throw StoreError(QStringLiteral("The library was saved by a newer version of Quillmoor."));
    if (version < m_model->version()) {
        throw StoreError(QStringLiteral(
            "The library was saved by an older version of Quillmoor and has not been upgraded."));
    }
    validateSchema();
    if (wholeFile && !m_database->passesQuickCheck())
        throw StoreError::damaged(file);
}

void Store::createSchema(Database &db)
{
    WriteTransaction transaction(db);
    for (const QString &statement : m_model->createStatements() + m_model->indexStatements())
        db.execute(statement);
    for (const QString &statement : SyncTables::createStatements())
        db.execute(statement);
    const QList<std::pair<QString, QString>> meta {
        {QStringLiteral("application"), applicationName.toString()},
        {QStringLiteral("modelVersion"), QString::number(m_model->version())},
        {QStringLiteral("storeIdentifier"),
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
    };
    for (const auto &[key, value] : meta) {
        Statement statement
            = db.prepare(QStringLiteral("INSERT INTO Meta (key, value) VALUES (?, ?)"));
        statement.bind(1, QVariant(key));
        statement.bind(2, QVariant(value));
        statement.run();
    }
    transaction.commit();
}

void Store::validateSchema()
{
    auto columnsOf = [this](const QString &table) {
        QSet<QString> columns;
        Statement statement = m_database->prepare(
            "PRAGMA table_info(" + ValueCoding::quoteIdentifier(table) + u')');
        while (statement.step())
            columns.insert(statement.text(1));
        return columns;
    };
    const QString shown = QDir::toNativeSeparators(filePath());
    auto require = [&](const QString &table, const QStringList &names) {
        const QSet<QString> columns = columnsOf(table);
        for (const QString &name : names) {
            if (!columns.contains(name)) {
                throw StoreError(
                    QStringLiteral("The library file “%1” does not have the expected layout.")
                        .arg(shown));
            }
        }
    };
    for (const EntityDescription &entity : m_model->entities())
        require(entity.name, ObjectModel::storedColumns(entity));
    require(QStringLiteral("PrimaryKey"), {QStringLiteral("entity"), QStringLiteral("maximum")});
    require(QStringLiteral("HistoryTransaction"),
        {QStringLiteral("pk"), QStringLiteral("timestamp"), QStringLiteral("author"),
            QStringLiteral("contextName")});
    require(QStringLiteral("HistoryChange"),
        {QStringLiteral("transactionPk"), QStringLiteral("entity"), QStringLiteral("entityPk"),
            QStringLiteral("changeType"), QStringLiteral("updatedProperties"),
            QStringLiteral("tombstoneUUID")});
}

std::unique_ptr<Context> Store::newContext()
{
    return std::unique_ptr<Context>(new Context(this, nullptr));
}

quint64 Store::statementCount() const
{
    return m_database->statementCount();
}

std::optional<StoreStamp> Store::stamp() const
{
    sqlite3 *const handle = m_database->handle();
    if (!sqlite3_get_autocommit(handle))
        return std::nullopt;
    return StoreStamp {m_number, sqlite3_total_changes64(handle),
        m_database->scalar(QStringLiteral("PRAGMA data_version")).toLongLong()};
}

void Store::save()
{
    if (m_viewContext->hasChanges() || m_viewContext->hasPendingMetaValues())
        m_viewContext->save();
}

quint64 Store::lastCommit() const
{
    return m_logSync ? m_logSync->lastCommit() : 0;
}

QFuture<void> Store::durable(quint64 commit) const
{
    return m_logSync ? m_logSync->durable(commit) : QtFuture::makeReadyFuture();
}

LogSync::State Store::logState() const
{
    return m_logSync ? m_logSync->state() : LogSync::State::whole;
}

void Store::refuseWritesIfDamaged() const
{
    if (refusesWrites())
        throw StoreError::damaged(filePath());
    if (m_logSync)
        m_logSync->requireWhole();
}

bool Store::refusesWrites() const
{
    return m_refusesWrites || m_database->metCorruption();
}

void Store::refuseWrites()
{
    m_refusesWrites = true;
    noteRefusal();
}

void Store::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    if (!checking)
        emit checkEnded();
}

bool Store::heldBack(const StoreError &error) const
{
    return m_checking && error.isBusy();
}

void Store::resumeWrites()
{
    m_refusesWrites = false;
    m_database->forgetCorruption();
    m_refusalNoted = false;
}

void Store::noteRefusal()
{
    if (m_refusalNoted || !refusesWrites())
        return;
    m_refusalNoted = true;
    emit writesRefused();
}

std::optional<QString> Store::metaValue(const QString &key) const
{
    Statement statement = m_database->prepare(QStringLiteral("SELECT value FROM Meta WHERE key = ?"));
    statement.bindText(1, key);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

std::optional<QString> Store::recordName(const ObjectID &id) const
{
    if (id.isNull() || id.isTemporaryID())
        return std::nullopt;
    try {
        const std::optional<SyncTables::Entry> entry
            = SyncTables(const_cast<Store &>(*this)).entry(id.entity()->name, id.primaryKey());
        return entry ? std::optional(entry->recordName) : std::nullopt;
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

bool Store::wasImported(const ObjectID &id) const
{
    if (id.isNull() || id.isTemporaryID())
        return false;
    try {
        const std::optional<SyncTables::Entry> entry
            = SyncTables(const_cast<Store &>(*this)).entry(id.entity()->name, id.primaryKey());
        return entry && entry->imported && !entry->deleted;
    } catch (const StoreError &) {
        return false;
    }
}

HistoryToken Store::currentHistoryToken() const
{
    return HistoryToken {
        m_database->scalar(QStringLiteral("SELECT COALESCE(MAX(pk), 0) FROM HistoryTransaction"))
            .toLongLong()};
}

QList<HistoryTransaction> Store::fetchHistory(
    const HistoryToken &after, const HistoryFetchOptions &options) const
{
    const bool filter = !options.excludingAuthor.isEmpty();
    QList<HistoryTransaction> transactions;
    QHash<qint64, qsizetype> positions;
    {
        Statement statement = m_database->prepare(
            QStringLiteral("SELECT pk, timestamp, author, contextName FROM HistoryTransaction "
                           "WHERE pk > ?")
            + (filter ? QStringLiteral(" AND author != ?") : QString())
            + QStringLiteral(" ORDER BY pk"));
        statement.bind(1, QVariant(qlonglong(after.transactionNumber)));
        if (filter)
            statement.bind(2, QVariant(options.excludingAuthor));
        while (statement.step()) {
            HistoryTransaction transaction;
            transaction.transactionNumber = statement.int64(0);
            transaction.token = HistoryToken {transaction.transactionNumber};
            transaction.timestamp
                = QDateTime::fromMSecsSinceEpoch(std::llround(statement.real(1) * 1000.0), Qt::UTC);
            transaction.author = statement.text(2);
            transaction.contextName = statement.text(3);
            positions.insert(transaction.transactionNumber, transactions.size());
            transactions.append(transaction);
        }
    }
    if (!options.includeChanges || transactions.isEmpty())
        return transactions;

    // The author is left out in SQL too, so that a limited part holds only changes asked for.
    Statement statement = m_database->prepare(
        QStringLiteral("SELECT c.transactionPk, c.entity, c.entityPk, c.changeType, "
                       "c.updatedProperties, c.tombstoneUUID, c.pk FROM HistoryChange c")
        + (filter ? QStringLiteral(" JOIN HistoryTransaction t ON t.pk = c.transactionPk")
                  : QString())
        + QStringLiteral(" WHERE c.transactionPk > ? AND c.pk > ?")
        + (filter ? QStringLiteral(" AND t.author != ?") : QString())
        + QStringLiteral(" ORDER BY c.pk")
        + (options.changeLimit > 0 ? QStringLiteral(" LIMIT ?") : QString()));
    int parameter = 0;
    statement.bind(++parameter, QVariant(qlonglong(after.transactionNumber)));
    statement.bind(++parameter, QVariant(qlonglong(options.afterChange)));
    if (filter)
        statement.bind(++parameter, QVariant(options.excludingAuthor));
    if (options.changeLimit > 0)
        statement.bind(++parameter, QVariant(qlonglong(options.changeLimit)));
    while (statement.step()) {
        const auto position = positions.constFind(statement.int64(0));
        if (position == positions.constEnd())
            continue;
        const EntityDescription *entity = m_model->entity(statement.text(1));
        if (!entity)
            continue;
        HistoryChange change;
        change.changedObjectID = permanentID(*entity, statement.int64(2));
        const qint64 type = statement.int64(3);
        change.changeType = type == 0 ? HistoryChangeType::insert
            : type == 2               ? HistoryChangeType::remove
                                      : HistoryChangeType::update;
        const QString properties = statement.text(4);
        if (!properties.isEmpty())
            change.updatedProperties = properties.split(u',');
        if (!statement.isNull(5)) {
            const QByteArray bytes = statement.blob(5);
            if (bytes.size() == 16)
                change.tombstoneUUID = QUuid::fromRfc4122(bytes);
        }
        change.changeNumber = statement.int64(6);
        transactions[*position].changes.append(std::move(change));
    }
    return transactions;
}

ObjectID Store::canonical(const ObjectID &id) const
{
    if (!id.isTemporaryID() || id.storeNumber() != m_number)
        return id;
    const auto it = m_permanentKeys.constFind(id.rawKey());
    if (it != m_permanentKeys.constEnd())
        return ObjectID::make(m_number, id.entity(), *it);
    if (m_savingKeys) {
        if (const auto saving = m_savingKeys->constFind(id.rawKey());
            saving != m_savingKeys->constEnd())
            return ObjectID::make(m_number, id.entity(), *saving);
    }
    return id;
}

std::optional<ObjectID> Store::managedObjectID(QStringView uri) const
{
    constexpr QStringView scheme = u"x-quillmoor://";
    if (!uri.startsWith(scheme))
        return std::nullopt;
    const QList<QStringView> parts = uri.mid(scheme.size()).split(u'/');
    if (parts.size() != 3 || parts[0] != m_identifier || parts[2].size() < 2)
        return std::nullopt;
    const EntityDescription *entity = m_model->entity(parts[1]);
    const QChar kind = parts[2].front();
    const QStringView digits = parts[2].mid(1);
    // Digits only: toLongLong() would also take a sign or surrounding spaces.
    const bool onlyDigits = std::all_of(
        digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const qint64 key = digits.toLongLong(&ok);
    if (!entity || !onlyDigits || !ok || key <= 0 || (kind != u'p' && kind != u't'))
        return std::nullopt;
    return ObjectID::make(m_number, entity, kind == u'p' ? key : -key);
}

ObjectID Store::temporaryID(const EntityDescription &entity)
{
    return ObjectID::make(m_number, &entity, -(++m_nextTemporary));
}

ObjectID Store::permanentID(const EntityDescription &entity, qint64 pk) const
{
    return ObjectID::make(m_number, &entity, pk);
}

const QList<QVariant> &Store::defaults(const EntityDescription &entity) const
{
    auto it = m_defaults.find(&entity);
    if (it == m_defaults.end()) {
        QList<QVariant> values;
        values.reserve(entity.attributes.size());
        for (const AttributeDescription &attribute : entity.attributes)
            values.append(ValueCoding::defaultValue(attribute));
        it = m_defaults.insert(&entity, values);
    }
    return *it;
}

const QList<const EntityDescription *> &Store::destinations(const EntityDescription &entity) const
{
    auto it = m_destinations.find(&entity);
    if (it == m_destinations.end()) {
        QList<const EntityDescription *> list;
        for (const RelationshipDescription &relationship : entity.relationships)
            list.append(m_model->entity(relationship.destination));
        it = m_destinations.insert(&entity, list);
    }
    return *it;
}

void Store::registerRoot(Context *context)
{
    m_roots.append(context);
}

void Store::unregisterRoot(Context *context)
{
    m_roots.removeAll(context);
}

void Store::adoptPermanentIDs(
    const QHash<qint64, qint64> &map, Context *saver, const QList<Record *> &saved)
{
    if (map.isEmpty())
        return;
    m_permanentKeys.insert(map);
    // Other root contexts never saw these temporary IDs. In the saving context
    // only the records just saved can hold them; its children may hold them
    // anywhere.
    saver->adoptPermanentIDs(map, &saved);
    for (Context *child : saver->descendants())
        child->adoptPermanentIDs(map, nullptr);
}

void Store::rootDidSave(Context *context, const ChangeSet &changes)
{
    const QList<Context *> roots = m_roots;
    for (Context *root : roots) {
        if (root != context && root->automaticallyMergesChangesFromParent())
            root->mergeChanges(changes);
    }
    // Our own commits leave data_version alone, so the baseline stays: another writer's
    // commit that the check hasn't seen yet is still found by it.
    notifyPeers();
}

void Store::notifyPeers()
{
    if (m_canonicalPath.isEmpty())
        return;
    // Told under the lock: a peer on another thread leaves the registry before it goes, and
    // what was posted to it goes with it.
    QMutexLocker lock(&registry().mutex);
    const QList<Store *> peers = registry().stores.values(m_canonicalPath);
    for (Store *peer : peers) {
        if (peer != this)
            QMetaObject::invokeMethod(peer, &Store::checkForRemoteChange, Qt::QueuedConnection);
    }
}

void Store::checkForRemoteChange()
{
    if (!m_database || m_location.isInMemory())
        return;
    const qint64 version = m_database->scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    emit remoteChange();
}

#include "moc_Store.cpp"
