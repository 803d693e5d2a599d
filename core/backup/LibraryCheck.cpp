#include "core/backup/LibraryCheck.h"

#include "core/backup/Backups.h"
#include "core/store/Database.h"
#include "core/store/StoreError.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace {

int isCheckCancelled(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

bool isCorruptionError(const StoreError &error)
{
    const int code = error.sqliteCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Every fault of a check pragma, one a line, without the header naming the schema.
QStringList pragmaFaults(Database &db, const QString &pragma)
{
    QStringList found;
    Statement check = db.prepare(pragma);
    while (check.step()) {
        for (const QString &line : check.text(0).split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(u"*** in database "))
                found.append(line);
        }
    }
    if (found == QStringList {QStringLiteral("ok")})
        return {};
    return found;
}

struct LibraryIndex
{
    QString name;
    QString sql;
};

// The library's indexes by root page.
QHash<qint64, LibraryIndex> indexesByRoot(Database &db)
{
    QHash<qint64, LibraryIndex> indexes;
    Statement query = db.prepare(
        QStringLiteral("SELECT rootpage, name, sql FROM sqlite_master WHERE type = 'index'"));
    while (query.step())
        indexes.insert(query.int64(0), LibraryIndex {query.text(1), query.text(2)});
    return indexes;
}

// What a repair must do for faults confined to indexes.
struct IndexRepair
{
    // Indexes whose tree is broken: made anew from their SQL.
    QList<LibraryIndex> remake;
    // Indexes whose entries differ from their tables: rebuilt in place.
    QSet<QString> reindex;
};

// The repair the faults call for, or nothing when any of them is outside an index.
std::optional<IndexRepair> indexRepair(
    const QStringList &faults, const QHash<qint64, LibraryIndex> &indexes)
{
    static const QRegularExpression entries(QStringLiteral(
        "^(?:row \\d+ missing from index|wrong # of entries in index|non-unique entry in index) "
        "(\\S+)$"));
    static const QRegularExpression unused(QStringLiteral("^Page \\d+ is never used$"));
    static const QRegularExpression page(
        QStringLiteral("^(?:Tree (\\d+) page \\d+|On tree page (\\d+)|Page (\\d+))\\b"));
    QSet<QString> names;
    for (const LibraryIndex &index : indexes)
        names.insert(index.name);
    IndexRepair repair;
    QSet<qint64> remade;
    for (const QString &fault : faults) {
        if (const QRegularExpressionMatch match = entries.match(fault); match.hasMatch()) {
            if (!names.contains(match.captured(1)))
                return std::nullopt;
            repair.reindex.insert(match.captured(1));
            continue;
        }
        // Pages of a broken index's tree that no tree reaches any more.
        if (unused.match(fault).hasMatch())
            continue;
        const QRegularExpressionMatch match = page.match(fault);
        if (!match.hasMatch())
            return std::nullopt;
        qint64 root = 0;
        for (int group = 1; group <= 3 && root == 0; ++group)
            root = match.captured(group).toLongLong();
        // Only the root of an index can be told apart from a table's page here; an index
        // made by a constraint has no SQL to make it again.
        const auto index = indexes.constFind(root);
        if (index == indexes.constEnd() || index->sql.isEmpty())
            return std::nullopt;
        if (!remade.contains(root)) {
            remade.insert(root);
            repair.remake.append(*index);
        }
    }
    for (const LibraryIndex &index : std::as_const(repair.remake))
        repair.reindex.remove(index.name);
    return repair;
}

QString quotedIndexName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void repairIndexes(const QString &libraryFile, const IndexRepair &repair,
    const QString &backupFolder, const QString &asideName, std::optional<QString> &aside)
{
    {
        Database db(libraryFile, Database::OpenMode::readWrite);
        db.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
        // The write lock keeps the app's saves out while the files are copied.
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            aside = Backups::copyLibraryAside(
                QFileInfo(libraryFile).absolutePath(), backupFolder, asideName);
            for (const QString &name : repair.reindex)
                db.execute(QStringLiteral("REINDEX ") + quotedIndexName(name));
            if (!repair.remake.isEmpty()) {
                // A tree that can't be read can't be cleared either: the index is forgotten,
                // its pages left to the vacuum below.
                db.execute(QStringLiteral("PRAGMA writable_schema = ON"));
                for (const LibraryIndex &index : repair.remake) {
                    Statement forget = db.prepare(QStringLiteral(
                        "DELETE FROM sqlite_master WHERE type = 'index' AND name = ?1"));
                    forget.bind(1, index.name);
                    forget.run();
                }
                db.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
            }
            db.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    if (repair.remake.isEmpty())
        return;
    // A fresh connection reads the schema without the forgotten indexes.
    Database db(libraryFile, Database::OpenMode::readWrite);
    db.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    for (const LibraryIndex &index : repair.remake)
        db.execute(index.sql);
    db.execute(QStringLiteral("VACUUM"));
}

} // namespace

namespace LibraryCheck {

std::optional<QStringList> faults(const QString &libraryFile, const std::atomic<bool> &cancel)
{
    Database db(libraryFile, Database::OpenMode::readOnly);
    // Every thousand steps of the virtual machine look at the flag; set, it interrupts.
    sqlite3_progress_handler(db.handle(), 1000, &isCheckCancelled,
        const_cast<void *>(static_cast<const void *>(&cancel)));
    try {
        return pragmaFaults(db, QStringLiteral("PRAGMA integrity_check"));
    } catch (const StoreError &error) {
        if (cancel.load())
            return std::nullopt;
        if (!isCorruptionError(error))
            throw;
    }
    // The comparison of an index with its table stops at an unreadable page.
    try {
        return pragmaFaults(db, QStringLiteral("PRAGMA quick_check"));
    } catch (const StoreError &error) {
        if (cancel.load())
            return std::nullopt;
        if (!isCorruptionError(error))
            throw;
        return QStringList {error.message()};
    }
}

Result checkAndRepair(const QString &libraryFile, const QString &backupFolder, const QDateTime &now,
    const QTimeZone &zone, const std::atomic<bool> &cancel)
{
    Result result;
    const std::optional<QStringList> found = faults(libraryFile, cancel);
    if (!found) {
        result.outcome = Outcome::cancelled;
        return result;
    }
    result.faults = *found;
    if (found->isEmpty())
        return result;
    result.outcome = Outcome::damaged;
    std::optional<IndexRepair> repair;
    {
        Database db(libraryFile, Database::OpenMode::readOnly);
        repair = indexRepair(*found, indexesByRoot(db));
    }
    if (!repair || cancel.load())
        return result;
    repairIndexes(libraryFile, *repair, backupFolder,
        beforeRepairPrefix.toString() + Backups::stamp(now, zone), result.aside);
    const std::optional<QStringList> after = faults(libraryFile, cancel);
    if (after && after->isEmpty())
        result.outcome = Outcome::repaired;
    return result;
}

} // namespace LibraryCheck
