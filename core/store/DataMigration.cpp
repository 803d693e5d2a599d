#include "core/store/DataMigration.h"

#include "core/store/CompanionGuard.h"
#include "core/store/Database.h"
#include "core/store/LibraryFiles.h"
#include "core/store/SyncTables.h"
#include "core/store/ValueCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr QStringView storeApplicationName = u"Quillmoor";
constexpr QStringView metaTable = u"Meta";

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString quoted(QStringView name)
{
    return ValueCoding::quoteIdentifier(name);
}

// The schema that a file of `model`'s version holds, made the way the store
// makes it.
QList<SchemaObject> referenceSchema(const ObjectModel &model)
{
    Database db(QStringLiteral(":memory:"), true);
    for (const QString &statement : model.createStatements())
        db.execute(statement);
    return db.schema();
}

const SchemaObject *find(const QList<SchemaObject> &schema, QStringView name)
{
    for (const SchemaObject &object : schema) {
        if (object.name == name)
            return &object;
    }
    return nullptr;
}

// Settings for every connection to a file whose schema came from elsewhere:
// nothing in it may call functions with side effects or write to the schema.
void distrust(Database &db)
{
    db.execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    db.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
}

// The store's words for files that are no library or a damaged one.
StoreError explained(const StoreError &error, const QString &file)
{
    const int primary = error.sqliteCode() & 0xff;
    if (primary == SQLITE_NOTADB)
        return StoreError::notALibrary(file, error.sqliteCode());
    if (primary == SQLITE_CORRUPT)
        return StoreError::damaged(file, error.sqliteCode());
    return error;
}

// The file's schema without the sync engine's tables, where they are exactly as the store
// makes them: they belong to no model version.
QList<SchemaObject> modelSchema(Database &db, QStringView schemaName = u"main")
{
    static const QList<SchemaObject> syncSchema = [] {
        Database reference(QStringLiteral(":memory:"), true);
        for (const QString &statement : SyncTables::createStatements())
            reference.execute(statement);
        return reference.schema();
    }();
    QList<SchemaObject> schema = db.schema(schemaName);
    schema.removeIf([](const SchemaObject &object) {
        return syncSchema.contains(object)
            || (object.type == u"index" && ObjectModel::isFurtherIndex(object.name));
    });
    return schema;
}

std::optional<int> detectVersion(
    Database &db, const QString &file, const ObjectModel &current, const QList<ObjectModel> &older)
{
    const QList<SchemaObject> schema = modelSchema(db);
    const QList<SchemaObject> currentSchema = referenceSchema(current);

    // Meta is read only when it is exactly the table every version has.
    const SchemaObject *meta = find(schema, metaTable);
    const SchemaObject *expectedMeta = find(currentSchema, metaTable);
    bool isLibrary = meta && expectedMeta && *meta == *expectedMeta;
    if (isLibrary) {
        // Past Meta's index, which may be what is damaged: that goes to the repair.
        const QString application
            = db.scalar(QStringLiteral(
                            "SELECT value FROM main.Meta NOT INDEXED WHERE key = 'application'"))
                  .toString();
        isLibrary = application == storeApplicationName;
    }
    if (!isLibrary)
        throw StoreError::notALibrary(file);

    std::optional<int> matched;
    if (schema == currentSchema) {
        matched = current.version();
    } else {
        for (const ObjectModel &model : older) {
            if (schema == referenceSchema(model)) {
                matched = model.version();
                break;
            }
        }
    }
    bool ok = false;
    const int recorded
        = db.scalar(
                QStringLiteral("SELECT value FROM main.Meta NOT INDEXED WHERE key = 'modelVersion'"))
              .toString()
              .toInt(&ok);
    if (matched && ok && recorded == *matched)
        return matched;
    // Only a newer release explains a layout no model knows; a library that claims
    // a version this build has, yet differs from it, has been damaged.
    if (ok && recorded > current.version())
        throw DataMigration::Failure::unknownVersion();
    throw StoreError::damaged(file);
}

std::unique_ptr<Database> openForeign(const QString &file)
{
    auto db = std::make_unique<Database>(file, Database::OpenMode::readOnly);
    distrust(*db);
    return db;
}

// A crash leaves a hot journal, or a log whose index must be rebuilt, that a
// read-only connection cannot recover.
bool needsRecovery(const StoreError &error)
{
    return error.sqliteCode() == SQLITE_READONLY_ROLLBACK
        || error.sqliteCode() == SQLITE_READONLY_RECOVERY;
}

// A connection that lets SQLite recover the file and does nothing else: no
// checkpoint at close, and no statement here writes.
std::unique_ptr<Database> openForRecovery(const QString &file)
{
    auto db = std::make_unique<Database>(file, Database::OpenMode::readWrite);
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    distrust(*db);
    return db;
}

void notify(const LibraryFiles::StepHook &step, QStringView name)
{
    if (step)
        step(name);
}

// Copies into "Backups" that a crash left unfinished.
void removePartialCopies(const QString &storeFile)
{
    const QDir folder(
        QFileInfo(storeFile).absoluteDir().filePath(DataMigration::backupFolderName.toString()));
    const QStringList leftovers
        = folder.entryList({QStringLiteral("*.partial"), QStringLiteral("*.partial-*")},
            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers)
        QFile::remove(folder.filePath(name));
}

QString makeBackup(const QString &file, const ObjectModel &model, const QDateTime &now,
    const QTimeZone &zone, const LibraryFiles::StepHook &step)
{
    const QString folder
        = QFileInfo(file).absoluteDir().filePath(DataMigration::backupFolderName.toString());
    LibraryFiles::makeFolder(folder);
    const QString base = "Library-v" + QString::number(model.version()) + u'-'
        + QLocale::c().toString(now.toTimeZone(zone), QStringLiteral("yyyy-MM-dd HHmmss"));

    // The copy gets its name only when it is complete.
    QTemporaryFile temporary(QDir(folder).filePath(base + QStringLiteral(".XXXXXX.partial")));
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        throw DataMigration::Failure::failed(
            QStringLiteral("The copy in “%1” could not be made (%2).")
                .arg(nativePath(folder), temporary.errorString()));
    }
    const QString partial = temporary.fileName();
    temporary.close();
    notify(step, u"backup started");
    try {
        {
            const std::unique_ptr<Database> source = openForeign(file);
            if (modelSchema(*source) != referenceSchema(model))
                throw DataMigration::Failure::unknownVersion();
            Database copy(partial, Database::OpenMode::readWrite);
            sqlite3_backup *backup
                = sqlite3_backup_init(copy.handle(), "main", source->handle(), "main");
            if (!backup)
                copy.fail(sqlite3_errcode(copy.handle()));
            const int rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) {
                throw StoreError(QStringLiteral("The library could not be read or written (%1).")
                                     .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                    rc);
            }
        }
        notify(step, u"backup copied");
        // Two upgrades in one second keep both copies.
        for (int number = 1; number < 1000; ++number) {
            const QString name = base + (number == 1 ? QString() : u' ' + QString::number(number))
                + QStringLiteral(".sqlite");
            const QString target = QDir(folder).filePath(name);
            if (QFile::rename(partial, target)) {
                // The copy is there to go back to only once its name is on the disk.
                try {
                    LibraryFiles::syncFolder(folder);
                } catch (const StoreError &error) {
                    QFile::remove(target);
                    throw DataMigration::Failure::failed(error.message());
                }
                return target;
            }
            if (!QFile::exists(target)) {
                throw StoreError(
                    QStringLiteral("The copy “%1” could not be named.").arg(nativePath(target)));
            }
        }
        throw StoreError(QStringLiteral("The folder “%1” holds too many copies of this moment.")
                             .arg(nativePath(folder)));
    } catch (const DataMigration::Failure &) {
        QFile::remove(partial);
        throw;
    } catch (const StoreError &error) {
        QFile::remove(partial);
        throw DataMigration::Failure::failed(error.message());
    }
}

void copyRows(Database &db, QStringView table, const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(quoted(column));
    const QString list = names.join(QStringLiteral(", "));
    db.execute("INSERT INTO main." + quoted(table) + " (" + list + ") SELECT " + list + " FROM old."
        + quoted(table));
}

// Writes the converted library into `upgrading`: the current schema, every
// row of the old file (columns the old version lacks get their defaults,
// columns the current one lacks are dropped), its keys, history and Meta.
void convert(const QString &file, const QString &upgrading, const ObjectModel &old,
    const ObjectModel &current, const LibraryFiles::StepHook &step)
{
    LibraryFiles::createPrivateFile(upgrading);
    Database db(upgrading, Database::OpenMode::readWrite);
    distrust(db);
    db.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    {
        Statement attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS old"));
        attach.bind(1, QVariant(Database::uri(file, u"ro")));
        attach.run();
    }
    WriteTransaction transaction(db);
    // The file is read under this transaction, so it is still the layout
    // that was recognised.
    if (modelSchema(db, u"old") != referenceSchema(old))
        throw DataMigration::Failure::unknownVersion();
    for (const QString &statement : current.createStatements())
        db.execute(statement);
    for (const EntityDescription &entity : current.entities()) {
        const EntityDescription *before = old.entity(entity.name);
        if (!before)
            continue;
        const QStringList kept = ObjectModel::storedColumns(*before);
        QStringList columns;
        for (const QString &column : ObjectModel::storedColumns(entity)) {
            if (kept.contains(column))
                columns.append(column);
        }
        copyRows(db, entity.name, columns);
    }
    copyRows(db, u"PrimaryKey", {QStringLiteral("entity"), QStringLiteral("maximum")});
    copyRows(db, u"HistoryTransaction",
        {QStringLiteral("pk"), QStringLiteral("timestamp"), QStringLiteral("author"),
            QStringLiteral("contextName")});
    copyRows(db, u"HistoryChange",
        {QStringLiteral("pk"), QStringLiteral("transactionPk"), QStringLiteral("entity"),
            QStringLiteral("entityPk"), QStringLiteral("changeType"),
            QStringLiteral("updatedProperties"), QStringLiteral("tombstoneUUID")});
    // History numbers are never handed out twice, not even those of
    // transactions that were pruned.
    db.execute(QStringLiteral("DELETE FROM main.sqlite_sequence"));
    db.execute(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq "
                              "FROM old.sqlite_sequence"));
    db.execute(QStringLiteral("INSERT INTO main.Meta (key, value) SELECT key, value FROM "
                              "old.Meta WHERE key <> 'modelVersion'"));
    {
        Statement version = db.prepare(
            QStringLiteral("INSERT INTO main.Meta (key, value) VALUES ('modelVersion', ?)"));
        version.bind(1, QVariant(QString::number(current.version())));
        version.run();
    }
    transaction.commit();
    db.execute(QStringLiteral("DETACH DATABASE old"));
    notify(step, u"converted");
    // Switched here, not by the store after the rename: a crash during the switch
    // then leaves a hot journal on this file, which the next start removes, and
    // never on the library.
    db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    notify(step, u"journal");
    Statement checkpoint = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!checkpoint.step() || checkpoint.int64(0) != 0)
        throw StoreError(QStringLiteral("The converted library could not be written."));
}

// Puts the converted file in the old one's place with one rename.
void replace(const QString &file, const QString &upgrading, const LibraryFiles::FolderSteps &steps,
    const LibraryFiles::StepHook &step)
{
    {
        // Fold the old write-ahead log into its file first: a log left beside
        // the new file would otherwise be read as part of it.
        Database db(file, Database::OpenMode::readWrite);
        distrust(db);
        Statement checkpoint = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (checkpoint.step() && checkpoint.int64(0) != 0)
            throw StoreError(QStringLiteral("The library is in use by another program."));
    }
    notify(step, u"checkpointed");
    if (!steps.rename(upgrading, file, true)) {
        throw StoreError(QStringLiteral("“%1” could not be replaced (%2).")
                             .arg(nativePath(file), QString::fromLocal8Bit(std::strerror(errno))));
    }
    notify(step, u"renamed");
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

} // namespace

DataMigration::Failure::Failure(Kind kind, QString message, QString underlying)
    : StoreError(std::move(message))
    , m_kind(kind)
    , m_underlying(std::move(underlying))
{ }

DataMigration::Failure DataMigration::Failure::failed(const QString &underlying)
{
    return Failure(Kind::failed,
        QStringLiteral("Updating your data to this version failed, and nothing was changed. (")
            + underlying + u')',
        underlying);
}

DataMigration::Failure DataMigration::Failure::unknownVersion()
{
    return Failure(Kind::unknownVersion,
        QStringLiteral("This data was saved by a newer version of the app. Please update the app "
                       "to open it; your data hasn't been changed."),
        QString());
}

std::optional<int> DataMigration::version(
    const QString &storeFile, const ObjectModel &current, const QList<ObjectModel> &older)
{
    const QFileInfo info(storeFile);
    // An empty file is what the store makes a new library in.
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return std::nullopt;
    const CompanionGuard guard(storeFile);
    try {
        try {
            const std::unique_ptr<Database> db = openForeign(storeFile);
            return detectVersion(*db, storeFile, current, older);
        } catch (const StoreError &error) {
            if (!needsRecovery(error))
                throw;
        }
        const std::unique_ptr<Database> db = openForRecovery(storeFile);
        return detectVersion(*db, storeFile, current, older);
    } catch (const Failure &) {
        throw;
    } catch (const StoreError &error) {
        throw explained(error, storeFile);
    }
}

std::optional<QString> DataMigration::upgradeIfNeeded(const QString &storeFile,
    const QDateTime &now, const ObjectModel &current, const QList<ObjectModel> &older,
    const QTimeZone &zone, const LibraryFiles::StepHook &step,
    const LibraryFiles::FolderSteps &chosenSteps)
{
    const LibraryFiles::FolderSteps steps = LibraryFiles::folderSteps(chosenSteps);
    const QString upgrading
        = QFileInfo(storeFile).absoluteDir().filePath(upgradingFileName.toString());
    removeStoreFiles(upgrading);
    removePartialCopies(storeFile);

    const std::optional<int> found = version(storeFile, current, older);
    if (!found || *found >= current.version())
        return std::nullopt;
    const ObjectModel *old = nullptr;
    for (const ObjectModel &model : older) {
        if (model.version() == *found)
            old = &model;
    }
    if (!old)
        throw Failure::unknownVersion();

    const CompanionGuard guard(storeFile);
    {
        const std::unique_ptr<Database> db = openForeign(storeFile);
        if (!db->passesQuickCheck())
            throw StoreError::damaged(storeFile);
    }
    const QString backup = makeBackup(storeFile, *old, now, zone, step);

    try {
        convert(storeFile, upgrading, *old, current, step);
        notify(step, u"closed");
        replace(storeFile, upgrading, steps, step);
    } catch (const Failure &) {
        removeStoreFiles(upgrading);
        throw;
    } catch (const StoreError &error) {
        removeStoreFiles(upgrading);
        throw Failure::failed(error.message());
    }
    removeStoreFiles(upgrading);
    // The library has changed by now, so its failure is the disk's own, not the upgrade's:
    // until the folder is synced a power cut may bring the old file back, and nothing may be
    // saved into the new one.
    steps.syncFolder(QFileInfo(storeFile).absolutePath());
    return backup;
}

void DataMigration::removeStoreFiles(const QString &storeFile)
{
    const QFileInfo info(storeFile);
    QFile::remove(storeFile);
    QFile::remove(storeFile + QStringLiteral("-wal"));
    QFile::remove(storeFile + QStringLiteral("-shm"));
    QFile::remove(storeFile + QStringLiteral("-journal"));
    const QString support
        = info.dir().filePath(u'.' + info.completeBaseName() + QStringLiteral("_SUPPORT"));
    const QFileInfo supportInfo(support);
    // A link is removed, never followed.
    if (supportInfo.isSymLink() || !supportInfo.isDir())
        QFile::remove(support);
    else
        QDir(support).removeRecursively();
}
