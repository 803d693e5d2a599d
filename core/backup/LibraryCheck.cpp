#include "core/backup/LibraryCheck.h"

#include "core/backup/Backups.h"
#include "core/store/DataMigration.h"
#include "core/store/Database.h"
#include "core/store/StoreError.h"
#include "core/values/SystemZone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <limits>
#include <memory>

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

// The root of the index tree every page of an index belongs to, as SQLite's own walk of the
// trees (dbstat) finds them through `db`, the log's pages included. The file's bytes are never
// read beside SQLite: closing a file of the library would drop every lock the process's
// connections hold on it. A page that can't be read ends its branch.
QHash<qint64, qint64> indexPages(Database &db, const QHash<qint64, LibraryIndex> &indexes)
{
    QHash<qint64, qint64> rootOf;
    for (auto index = indexes.cbegin(); index != indexes.cend(); ++index) {
        try {
            Statement pages
                = db.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ?1"));
            pages.bindText(1, index->name);
            while (pages.step())
                rootOf.insert(pages.int64(0), index.key());
        } catch (const StoreError &) {
            // What was found before the walk stopped still places its pages.
        }
    }
    return rootOf;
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
std::optional<IndexRepair> indexRepair(const QStringList &faults,
    const QHash<qint64, LibraryIndex> &indexes, const QHash<qint64, qint64> &pages)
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
    bool stopped = false;
    for (const QString &fault : faults) {
        // A check stopped by a broken index is mended with the rest; the copy must then pass
        // the whole check before it counts.
        if (fault.startsWith(LibraryCheck::stoppedPrefix)) {
            stopped = true;
            continue;
        }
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
        // A page below an index root stands for its index; an index made by a constraint has
        // no SQL to make it again.
        root = pages.value(root, root);
        const auto index = indexes.constFind(root);
        if (index == indexes.constEnd() || index->sql.isEmpty())
            return std::nullopt;
        if (!remade.contains(root)) {
            remade.insert(root);
            repair.remake.append(*index);
        }
    }
    if (stopped && repair.remake.isEmpty() && repair.reindex.isEmpty())
        return std::nullopt;
    for (const LibraryIndex &index : std::as_const(repair.remake))
        repair.reindex.remove(index.name);
    return repair;
}

QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A value exactly as SQLite holds it: numbers compare by value, everything else by its storage
// class and bytes.
struct StoredValue
{
    Statement::Storage storage = Statement::Storage::null;
    QByteArray bytes;
    double number = 0;

    bool operator==(const StoredValue &other) const
    {
        const auto numeric = [](Statement::Storage storage) {
            return storage == Statement::Storage::integer || storage == Statement::Storage::real;
        };
        if (numeric(storage) && numeric(other.storage))
            return storage == other.storage ? bytes == other.bytes : number == other.number;
        return storage == other.storage && bytes == other.bytes;
    }
};

using StoredRow = QList<StoredValue>;

// The first `count` columns of the statement's row.
StoredRow storedRow(const Statement &statement, qsizetype count)
{
    StoredRow row;
    for (int column = 0; column < int(count); ++column) {
        StoredValue value {statement.storage(column), {}, 0};
        switch (value.storage) {
        case Statement::Storage::integer:
            value.bytes = QByteArray::number(statement.int64(column));
            value.number = double(statement.int64(column));
            break;
        case Statement::Storage::real:
            value.number = statement.real(column);
            value.bytes = QByteArray(reinterpret_cast<const char *>(&value.number), sizeof(double));
            break;
        case Statement::Storage::text:
            value.bytes = statement.textView(column).toByteArray();
            break;
        case Statement::Storage::blob:
            value.bytes = statement.blobView(column).toByteArray();
            break;
        case Statement::Storage::null:
            break;
        }
        row.append(value);
    }
    return row;
}

void bindStored(Statement &statement, int index, const StoredValue &value)
{
    switch (value.storage) {
    case Statement::Storage::integer:
        statement.bindInteger(index, value.bytes.toLongLong());
        break;
    case Statement::Storage::real:
        statement.bindReal(index, value.number);
        break;
    case Statement::Storage::text:
        statement.bindText(index, QString::fromUtf8(value.bytes));
        break;
    case Statement::Storage::blob:
        statement.bindBlob(index, value.bytes);
        break;
    case Statement::Storage::null:
        statement.bindNull(index);
        break;
    }
}

// Tells damage to index entries from damage to the rows they stand for, before anything is
// rebuilt from the rows: the check's "row N missing from index X" reads the same either way,
// and a rebuild from a changed row would make the change permanent.
class RowWitness
{
public:
    explicit RowWitness(Database &db)
        : m_db(db)
    {
        Statement query = m_db.prepare(
            QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"));
        while (query.step())
            m_tableOf.insert(query.text(0), query.text(1));
    }

    // Whether every fault naming index entries can be blamed on the entries alone. Rows the
    // check reported missing from an index in `broken` (a tree made anew) are taken as that
    // tree's damage. `faults` must be every fault of the check, not the first of them.
    [[nodiscard]] bool entriesAlone(const QStringList &faults, const QSet<QString> &broken)
    {
        static const QRegularExpression missing(
            QStringLiteral("^row (\\d+) missing from index (\\S+)$"));
        static const QRegularExpression miscounted(
            QStringLiteral("^wrong # of entries in index (\\S+)$"));
        QHash<std::pair<QString, qint64>, QStringList> reported;
        QHash<QString, int> miscountedIndexes;
        for (const QString &fault : faults) {
            if (const QRegularExpressionMatch match = missing.match(fault); match.hasMatch()) {
                const QString index = match.captured(2);
                reported[{m_tableOf.value(index), match.captured(1).toLongLong()}].append(index);
            } else if (const QRegularExpressionMatch count = miscounted.match(fault);
                       count.hasMatch()) {
                ++miscountedIndexes[m_tableOf.value(count.captured(1))];
            }
        }
        // Every index of a table counting other than the table: rows came or went.
        for (const int indexes : std::as_const(miscountedIndexes)) {
            if (indexes > 1)
                return false;
        }
        // The check counts rows in the table's order: "row 3" is the third row, not rowid 3.
        QHash<QString, QSet<qint64>> positionsByTable;
        for (auto row = reported.cbegin(); row != reported.cend(); ++row)
            positionsByTable[row.key().first].insert(row.key().second);
        QHash<std::pair<QString, qint64>, qint64> rowids;
        for (auto table = positionsByTable.cbegin(); table != positionsByTable.cend(); ++table) {
            Statement scan = m_db.prepare(
                QStringLiteral("SELECT rowid FROM %1 NOT INDEXED").arg(quotedName(table.key())));
            for (qint64 position = 1; scan.step(); ++position) {
                if (table.value().contains(position))
                    rowids.insert({table.key(), position}, scan.int64(0));
            }
        }
        QHash<QString, QSet<qint64>> rowsByIndex;
        for (auto row = reported.cbegin(); row != reported.cend(); ++row) {
            // A row that two indexes miss is the row itself changed.
            if (row.value().size() > 1 || !rowids.contains(row.key()))
                return false;
            if (!broken.contains(row.value().first()))
                rowsByIndex[row.value().first()].insert(rowids.value(row.key()));
        }
        for (auto index = rowsByIndex.cbegin(); index != rowsByIndex.cend(); ++index) {
            const QString table = m_tableOf.value(index.key());
            if (table == u"Meta" && metaRowsAreTheAppsOwn())
                continue;
            if (!entriesDamaged(table, index.key(), index.value(), broken))
                return false;
        }
        return true;
    }

private:
    // Meta's keys are the app's own fixed words, one row each: rows that hold them are the
    // sound side of any disagreement with the index. Any other key is a changed row.
    bool metaRowsAreTheAppsOwn()
    {
        static const QSet<QString> words {QStringLiteral("application"),
            QStringLiteral("modelVersion"), QStringLiteral("storeIdentifier"),
            // ClientImportMark's, while an import of clients is under way.
            QStringLiteral("clientImportUnderWay")};
        QSet<QString> keys;
        Statement scan = m_db.prepare(QStringLiteral("SELECT key FROM Meta NOT INDEXED"));
        while (scan.step()) {
            if (scan.storage(0) != Statement::Storage::text)
                return false;
            const QString key = scan.text(0);
            if (!words.contains(key) || keys.contains(key))
                return false;
            keys.insert(key);
        }
        return keys.contains(QStringLiteral("storeIdentifier"))
            && keys.contains(QStringLiteral("modelVersion"));
    }

    // The key columns of `index`; nothing when one is an expression.
    std::optional<QStringList> columnsOf(const QString &index)
    {
        QStringList columns;
        Statement info = m_db.prepare(
            QStringLiteral("SELECT cid, name FROM pragma_index_info(?1) ORDER BY seqno"));
        info.bindText(1, index);
        while (info.step()) {
            if (info.int64(0) < 0)
                return std::nullopt;
            columns.append(info.text(1));
        }
        return columns;
    }

    static QString columnList(const QStringList &columns)
    {
        QStringList quoted;
        for (const QString &column : columns)
            quoted.append(quotedName(column));
        return quoted.join(u", ");
    }

    // Whether, for each of `rows` (rowids) of `table`, the entries of `index` are what is wrong
    // rather than the row: none points at the row any more (unless the row's own key may have
    // changed, below), or each one that does is out of its place in the index's order, or
    // differs from the row only in columns another index vouches for. An entry in its place
    // that alone disagrees with its row can't be told from the row having changed, and is
    // taken as the row having changed.
    bool entriesDamaged(const QString &table, const QString &index, const QSet<qint64> &rows,
        const QSet<QString> &broken)
    {
        const std::optional<QStringList> columns = columnsOf(index);
        if (!columns || columns->isEmpty())
            return false;
        const QString tableName = quotedName(table);
        const QString indexName = quotedName(index);
        // Every entry pointing at a reported row, in one pass over the index.
        QHash<qint64, QList<StoredRow>> entries;
        {
            Statement scan = m_db.prepare(QStringLiteral("SELECT %1, rowid FROM %2 INDEXED BY %3")
                                              .arg(columnList(*columns), tableName, indexName));
            while (scan.step()) {
                const qint64 row = scan.int64(int(columns->size()));
                if (rows.contains(row))
                    entries[row].append(storedRow(scan, columns->size()));
            }
        }
        const QSet<QString> vouched = columnsOfOtherIndexes(table, index, broken);
        QStringList conditions;
        for (qsizetype i = 0; i < columns->size(); ++i) {
            conditions.append(
                QStringLiteral("%1 IS ?%2").arg(quotedName(columns->at(i))).arg(i + 1));
        }
        for (const qint64 row : rows) {
            Statement scanned
                = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 NOT INDEXED WHERE rowid = ?1")
                                   .arg(columnList(*columns), tableName));
            scanned.bindInteger(1, row);
            if (!scanned.step())
                return false;
            const StoredRow values = storedRow(scanned, columns->size());
            // No entry points at the row: its entry went or points elsewhere. Or the row's own
            // key changed, which leaves its entry, with the row's values, pointing at a row
            // that isn't there; where the key is the record's (other tables refer to it) and
            // no other index vouches for it, the two can't be told apart.
            if (!entries.contains(row) && !hasOtherIndex(table, index, broken) && rowidIsKey(table)
                && pointsAtNoRow(tableName, indexName, conditions, values, row))
                return false;
            for (const StoredRow &entry : entries.value(row)) {
                bool othersVouch = true;
                for (qsizetype i = 0; i < columns->size(); ++i) {
                    if (!(entry.at(i) == values.at(i)) && !vouched.contains(columns->at(i)))
                        othersVouch = false;
                }
                if (othersVouch)
                    continue;
                // A seek through the index reaches an entry only where the index's order
                // puts it.
                Statement seek = m_db.prepare(
                    QStringLiteral("SELECT COUNT(*) FROM %1 INDEXED BY %2 WHERE %3 AND rowid = ?%4")
                        .arg(tableName, indexName, conditions.join(u" AND "))
                        .arg(columns->size() + 1));
                for (qsizetype i = 0; i < columns->size(); ++i)
                    bindStored(seek, int(i + 1), entry.at(i));
                seek.bindInteger(int(columns->size() + 1), row);
                if (seek.step() && seek.int64(0) > 0)
                    return false;
            }
        }
        return true;
    }

    bool hasOtherIndex(const QString &table, const QString &index, const QSet<QString> &broken)
    {
        for (auto other = m_tableOf.cbegin(); other != m_tableOf.cend(); ++other) {
            if (other.value() == table && other.key() != index && !broken.contains(other.key()))
                return true;
        }
        return false;
    }

    // Whether the table's rowid is its INTEGER PRIMARY KEY, which other rows refer to.
    bool rowidIsKey(const QString &table)
    {
        Statement info
            = m_db.prepare(QStringLiteral("SELECT COUNT(*), MAX(upper(type) = 'INTEGER') FROM "
                                          "pragma_table_info(?1) WHERE pk > 0"));
        info.bindText(1, table);
        return info.step() && info.int64(0) == 1 && info.int64(1) == 1;
    }

    // Whether an entry of the index with `values` points at a rowid other than `row` that no
    // row of the table has.
    bool pointsAtNoRow(const QString &tableName, const QString &indexName,
        const QStringList &conditions, const StoredRow &values, qint64 row)
    {
        QList<qint64> pointed;
        {
            Statement seek
                = m_db.prepare(QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 WHERE %3")
                                   .arg(tableName, indexName, conditions.join(u" AND ")));
            for (qsizetype i = 0; i < values.size(); ++i)
                bindStored(seek, int(i + 1), values.at(i));
            while (seek.step())
                pointed.append(seek.int64(0));
        }
        for (const qint64 rowid : std::as_const(pointed)) {
            if (rowid == row)
                continue;
            Statement exists = m_db.prepare(
                QStringLiteral("SELECT COUNT(*) FROM %1 NOT INDEXED WHERE rowid = ?1")
                    .arg(tableName));
            exists.bindInteger(1, rowid);
            if (exists.step() && exists.int64(0) == 0)
                return true;
        }
        return false;
    }

    // The columns of `table`'s indexes other than `index` whose trees are whole: a row that
    // none of them reported holds in those columns what their entries hold.
    QSet<QString> columnsOfOtherIndexes(
        const QString &table, const QString &index, const QSet<QString> &broken)
    {
        QSet<QString> columns;
        for (auto other = m_tableOf.cbegin(); other != m_tableOf.cend(); ++other) {
            if (other.value() != table || other.key() == index || broken.contains(other.key()))
                continue;
            for (const QString &column : columnsOf(other.key()).value_or(QStringList()))
                columns.insert(column);
        }
        return columns;
    }

    Database &m_db;
    QHash<QString, QString> m_tableOf;
};

void reached(const LibraryFiles::StepHook &step, QStringView name)
{
    if (step)
        step(name);
}

// Tells the step hook once that a vacuum runs, from inside it.
struct VacuumProbe
{
    const LibraryFiles::StepHook *step = nullptr;
    bool told = false;
};

int tellVacuum(void *context)
{
    auto *probe = static_cast<VacuumProbe *>(context);
    if (!probe->told) {
        probe->told = true;
        reached(*probe->step, u"vacuum");
    }
    return 0;
}

// Copies every page of `from` into `to` in one transaction of `to`. With `unchanged`, gives up
// (nothing written) when that connection saw another commit once the write lock is held, so
// that no save made since the copy was taken is lost. False when it gave up. `locked` runs
// once the lock is held and the copy goes on, before anything is written.
bool copyPages(Database &from, Database &to, Database *unchanged, qint64 version,
    const std::function<void()> &locked = {})
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.fail(sqlite3_errcode(to.handle()));
    int rc = SQLITE_OK;
    // The first page takes the write lock on `to`, held until the copy ends.
    for (int attempt = 0; attempt < 50; ++attempt) {
        rc = sqlite3_backup_step(backup, 1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    if (rc == SQLITE_OK && unchanged
        && unchanged->scalar(QStringLiteral("PRAGMA data_version")).toLongLong() != version) {
        sqlite3_backup_finish(backup);
        return false;
    }
    if (rc == SQLITE_OK && locked) {
        try {
            locked();
        } catch (...) {
            sqlite3_backup_finish(backup);
            throw;
        }
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        to.fail(rc == SQLITE_OK ? finished : rc);
    if (finished != SQLITE_OK)
        to.fail(finished);
    return true;
}

// Mends the indexes of the working copy and checks it whole. Throws StoreError.
void mendCopy(const QString &working, const IndexRepair &repair, const std::atomic<bool> &cancel,
    const LibraryFiles::StepHook &step)
{
    {
        Database copy(working, Database::OpenMode::readWrite);
        WriteTransaction transaction(copy);
        for (const QString &name : repair.reindex)
            copy.execute(QStringLiteral("REINDEX ") + quotedName(name));
        if (!repair.remake.isEmpty()) {
            // A tree that can't be read can't be cleared either: the index is forgotten,
            // its pages left to the vacuum below.
            copy.execute(QStringLiteral("PRAGMA writable_schema = ON"));
            for (const LibraryIndex &index : repair.remake) {
                Statement forget = copy.prepare(QStringLiteral(
                    "DELETE FROM sqlite_master WHERE type = 'index' AND name = ?1"));
                forget.bind(1, index.name);
                forget.run();
            }
            copy.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
        }
        transaction.commit();
    }
    reached(step, u"schema changed");
    if (!repair.remake.isEmpty()) {
        // A fresh connection reads the schema without the forgotten indexes.
        Database copy(working, Database::OpenMode::readWrite);
        for (const LibraryIndex &index : repair.remake)
            copy.execute(index.sql);
        VacuumProbe probe {&step, false};
        if (step)
            sqlite3_progress_handler(copy.handle(), 1000, &tellVacuum, &probe);
        copy.execute(QStringLiteral("VACUUM"));
        sqlite3_progress_handler(copy.handle(), 0, nullptr, nullptr);
    }
    // Only a copy that checks whole goes into the library.
    const std::optional<QStringList> faults = LibraryCheck::faults(working, cancel);
    if (!faults)
        throw StoreError(QStringLiteral("The repair was cancelled."));
    if (!faults->isEmpty()) {
        throw StoreError(
            QStringLiteral("The repaired copy is still damaged: %1").arg(faults->join(u"; ")));
    }
}

// Mends the indexes on a copy of the library and writes the copy back in one transaction.
// The copy put aside gets its name only once nothing stands between it and that write:
// when another connection committed since the copy was taken (false), or the repair fails or
// is cancelled (StoreError), nothing is written and the copy goes again; the library is then
// as it was.
bool repairIndexes(const QString &libraryFile, const IndexRepair &repair,
    const QString &backupFolder, const QString &asideName, std::optional<QString> &aside,
    const std::atomic<bool> &cancel, const LibraryFiles::StepHook &step)
{
    const QString folder = QFileInfo(libraryFile).absolutePath();
    const QString working = QDir(folder).filePath(LibraryCheck::repairingFileName.toString());
    LibraryCheck::removeLeftovers(libraryFile);
    struct Cleanup
    {
        QString libraryFile;
        ~Cleanup() { LibraryCheck::removeLeftovers(libraryFile); }
    } cleanup {libraryFile};

    Database live(libraryFile, Database::OpenMode::readWrite);
    // The library is written only by the copy below; its log is folded in by its own store.
    sqlite3_db_config(live.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    live.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // Sees every commit of another connection after the copy was taken.
    Database watch(libraryFile, Database::OpenMode::readOnly);
    watch.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    qint64 version = 0;
    std::unique_ptr<Database> mended;
    // The write lock keeps the app's saves out from the copy until the mended copy is ready
    // to go in: a save landing between the two would make the repair give way, and a library
    // saved into every moment would never be mended. The saves wait the few seconds and land
    // on the repaired library.
    std::optional<Backups::AsideCopy> copyAside;
    live.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        reached(step, u"started");
        copyAside.emplace(libraryFile, backupFolder, cancel, step);
        LibraryFiles::createPrivateFile(working);
        {
            Database copy(working, Database::OpenMode::readWrite);
            // The copy reads through a connection of its own (SQLite copies from none that is
            // writing); the write lock above keeps what it reads still.
            Database source(libraryFile, Database::OpenMode::readOnly);
            (void)copyPages(source, copy, nullptr, 0);
        }
        version = watch.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
        reached(step, u"working");
        mendCopy(working, repair, cancel, step);
        // Opened before the lock is let go, so that the swap follows at once.
        mended = std::make_unique<Database>(working, Database::OpenMode::readOnly);
        live.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        sqlite3_exec(live.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // A save may still slip in before the copy below takes the lock again: it gives way then.
    reached(step, u"unlocked");
    if (!copyPages(*mended, live, &watch, version, [&] { aside = copyAside->claim(asideName); }))
        return false;
    reached(step, u"swapped");
    return true;
}

// The repair the faults call for, or nothing when they aren't confined to index entries.
std::optional<IndexRepair> plannedRepair(const QString &libraryFile, const QStringList &faults)
{
    Database db(libraryFile, Database::OpenMode::readOnly);
    const QHash<qint64, LibraryIndex> indexes = indexesByRoot(db);
    std::optional<IndexRepair> repair = indexRepair(faults, indexes, indexPages(db, indexes));
    if (!repair)
        return std::nullopt;
    try {
        QSet<QString> broken;
        for (const LibraryIndex &index : std::as_const(repair->remake))
            broken.insert(index.name);
        if (!RowWitness(db).entriesAlone(faults, broken))
            return std::nullopt;
    } catch (const StoreError &error) {
        // Rows or entries that can't be read can't vouch for a rebuild.
        if (!isCorruptionError(error))
            throw;
        return std::nullopt;
    }
    return repair;
}

// How often a repair that gave way to a save is tried again on the state the save left.
constexpr int repairAttempts = 3;

// How many faults the check lists for the log. Damage to one index entry can hide hundreds of
// rows from it, each a fault: a repair is planned from all of them.
constexpr int listedFaults = 100;
constexpr int everyFault = std::numeric_limits<int>::max();

std::optional<QStringList> checkFaults(
    const QString &libraryFile, const std::atomic<bool> &cancel, int limit)
{
    Database db(libraryFile, Database::OpenMode::readOnly);
    // Every thousand steps of the virtual machine look at the flag; set, it interrupts.
    sqlite3_progress_handler(db.handle(), 1000, &isCheckCancelled,
        const_cast<void *>(static_cast<const void *>(&cancel)));
    QString stopped;
    try {
        return pragmaFaults(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(limit));
    } catch (const StoreError &error) {
        if (cancel.load())
            return std::nullopt;
        if (!isCorruptionError(error))
            throw;
        stopped = LibraryCheck::stoppedPrefix.toString() + error.message();
    }
    // The comparison of an index with its table stops at an unreadable page: what quick_check
    // finds tells what the damage is, and the stop itself is a fault even when it finds
    // nothing, since the check never reached the end.
    QStringList found;
    try {
        found = pragmaFaults(db, QStringLiteral("PRAGMA quick_check"));
    } catch (const StoreError &error) {
        if (cancel.load())
            return std::nullopt;
        if (!isCorruptionError(error))
            throw;
        found = QStringList {error.message()};
    }
    found.append(stopped);
    return found;
}

} // namespace

namespace LibraryCheck {

std::optional<QStringList> faults(const QString &libraryFile, const std::atomic<bool> &cancel)
{
    return checkFaults(libraryFile, cancel, listedFaults);
}

Result checkAndRepair(const QString &libraryFile, const QString &backupFolder, const QDateTime &now,
    const QTimeZone &zone, const std::atomic<bool> &cancel, const LibraryFiles::StepHook &step)
{
    for (int attempt = 1;; ++attempt) {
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
        std::optional<QStringList> every = found;
        if (found->size() >= listedFaults)
            every = checkFaults(libraryFile, cancel, everyFault);
        if (!every) {
            result.outcome = Outcome::cancelled;
            return result;
        }
        const std::optional<IndexRepair> repair = plannedRepair(libraryFile, *every);
        if (!repair || cancel.load())
            return result;
        if (!repairIndexes(libraryFile, *repair, backupFolder,
                beforeRepairPrefix.toString() + Backups::stamp(now, zone), result.aside, cancel,
                step)) {
            // A save landed meanwhile: the damage it left is checked and mended anew.
            if (attempt < repairAttempts)
                continue;
            // Busy, not damaged: the library is checked again at the next start.
            result.outcome = Outcome::unfinished;
            return result;
        }
        const std::optional<QStringList> after = faults(libraryFile, cancel);
        if (after && after->isEmpty())
            result.outcome = Outcome::repaired;
        return result;
    }
}

std::function<bool(const QString &)> repairAtOpening(
    const QString &backupFolder, std::function<void(const QString &aside)> repaired)
{
    return [backupFolder, repaired](const QString &libraryFile) {
        const std::atomic<bool> never = false;
        const Result result = checkAndRepair(libraryFile, backupFolder,
            QDateTime::currentDateTimeUtc(), SystemZone::current(), never);
        if (result.outcome != Outcome::repaired)
            return false;
        if (repaired)
            repaired(result.aside.value_or(QString()));
        return true;
    };
}

void removeLeftovers(const QString &libraryFile)
{
    DataMigration::removeStoreFiles(
        QDir(QFileInfo(libraryFile).absolutePath()).filePath(repairingFileName.toString()));
}

} // namespace LibraryCheck
