/*
 * Keeps the sync bookkeeping in three tables, reached through the store's own connection with a
 * statement prepared for each call. Lookups answer nothing when no row matches, and both entry
 * lookups turn their row into an Entry through one shared helper. The setters open no transaction
 * themselves, so changes that must land together are made inside write(), which also asks the
 * store first whether it still takes writes.
 */
#include "core/store/SyncTables.h"

#include "core/store/Database.h"
#include "core/store/Store.h"

namespace {

// Columns are read by position, so a SELECT passed here must list entity, pk, recordName, stamp,
// deleted and imported in that order.
std::optional<SyncTables::Entry> entryFrom(Statement &statement)
{
    if (!statement.step())
        return std::nullopt;
    return SyncTables::Entry {statement.text(0), statement.int64(1), statement.text(2),
        statement.text(3), statement.int64(4) != 0, statement.int64(5) != 0};
}

} // namespace

QStringList SyncTables::createStatements()
{
    // A pk is unique only within its entity, hence the two-column primary key, while a recordName
    // is unique across all entities. IF NOT EXISTS leaves a table already there as it is, so a
    // column added to this text would not reach it.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS SyncRecord (entity TEXT NOT NULL, pk INTEGER "
                       "NOT NULL, recordName TEXT NOT NULL UNIQUE, stamp TEXT NOT NULL DEFAULT '', "
                       "deleted INTEGER NOT NULL DEFAULT 0, imported INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (entity, pk))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SyncPeer (device TEXT PRIMARY KEY, "
                       "lastSequence INTEGER NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS SyncState (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    };
}

bool SyncTables::isSyncTable(QStringView table)
{
    // These names repeat those in createStatements() and have to change with them. The comparison
    // is case-sensitive.
    return table == u"SyncRecord" || table == u"SyncPeer" || table == u"SyncState";
}

SyncTables::SyncTables(Store &store)
    : m_store(store)
{ }

// An entry marked deleted is returned like any other; the caller has to look at the flag.
std::optional<SyncTables::Entry> SyncTables::entry(const QString &entity, qint64 pk) const
{
    Statement statement = m_store.database().prepare(
        QStringLiteral("SELECT entity, pk, recordName, stamp, deleted, imported FROM SyncRecord "
                       "WHERE entity = ? AND pk = ?"));
    statement.bind(1, entity);
    statement.bind(2, QVariant(pk));
    return entryFrom(statement);
}

std::optional<SyncTables::Entry> SyncTables::entryNamed(const QString &recordName) const
{
    Statement statement = m_store.database().prepare(
        QStringLiteral("SELECT entity, pk, recordName, stamp, deleted, imported FROM SyncRecord "
                       "WHERE recordName = ?"));
    statement.bind(1, recordName);
    return entryFrom(statement);
}

void SyncTables::setEntry(const Entry &entry)
{
    // An upsert on the row, not REPLACE: a name another row holds must fail, never take that
    // row's entry away.
    Statement statement = m_store.database().prepare(
        QStringLiteral("INSERT INTO SyncRecord (entity, pk, recordName, stamp, deleted, imported) "
                       "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (entity, pk) DO UPDATE SET "
                       "recordName = excluded.recordName, stamp = excluded.stamp, "
                       "deleted = excluded.deleted, imported = excluded.imported"));
    statement.bind(1, entry.entity);
    statement.bind(2, QVariant(entry.pk));
    statement.bind(3, entry.recordName);
    statement.bind(4, entry.stamp);
    // Flags are stored as 0 or 1, which entryFrom() turns back by comparing with 0.
    statement.bind(5, QVariant(qint64(entry.deleted)));
    statement.bind(6, QVariant(qint64(entry.imported)));
    statement.run();
}

std::optional<QString> SyncTables::value(const QString &key) const
{
    Statement statement
        = m_store.database().prepare(QStringLiteral("SELECT value FROM SyncState WHERE key = ?"));
    statement.bind(1, key);
    // A key stored with an empty text still gives a value, unlike a key that was never stored.
    return statement.step() ? std::optional(statement.text(0)) : std::nullopt;
}

void SyncTables::setValue(const QString &key, const QString &value)
{
    // REPLACE is enough here: key is the table's only unique column, so no row but the one of the
    // same key can be displaced.
    Statement statement = m_store.database().prepare(
        QStringLiteral("INSERT OR REPLACE INTO SyncState (key, value) VALUES (?, ?)"));
    statement.bind(1, key);
    statement.bind(2, value);
    statement.run();
}

qint64 SyncTables::tombstoneKey(const QString &entity) const
{
    Statement statement = m_store.database().prepare(
        QStringLiteral("SELECT MIN(pk) FROM SyncRecord WHERE entity = ?"));
    statement.bind(1, entity);
    // Capping at 0 before subtracting keeps the key negative: a smallest pk of 5 gives -1, and one
    // of -3 gives -4. Nothing is reserved, so a second call before setEntry() stores the key
    // returns the same one.
    return std::min<qint64>(statement.step() ? statement.int64(0) : 0, 0) - 1;
}

QMap<QString, qint64> SyncTables::lastSequences() const
{
    Statement statement
        = m_store.database().prepare(QStringLiteral("SELECT device, lastSequence FROM SyncPeer"));
    QMap<QString, qint64> sequences;
    while (statement.step())
        sequences.insert(statement.text(0), statement.int64(1));
    return sequences;
}

std::optional<qint64> SyncTables::lastSequence(const QString &device) const
{
    Statement statement = m_store.database().prepare(
        QStringLiteral("SELECT lastSequence FROM SyncPeer WHERE device = ?"));
    statement.bind(1, device);
    // A device without a row gives nothing, which differs from a stored sequence of 0.
    return statement.step() ? std::optional(statement.int64(0)) : std::nullopt;
}

void SyncTables::setLastSequence(const QString &device, qint64 sequence)
{
    // The new number is stored without comparing it with the old one, so a position can also move
    // back.
    Statement statement = m_store.database().prepare(
        QStringLiteral("INSERT OR REPLACE INTO SyncPeer (device, lastSequence) VALUES (?, ?)"));
    statement.bind(1, device);
    statement.bind(2, QVariant(sequence));
    statement.run();
}

void SyncTables::clearLastSequences()
{
    m_store.database().prepare(QStringLiteral("DELETE FROM SyncPeer")).run();
}

void SyncTables::write(const std::function<void()> &work)
{
    // Asked before the transaction opens, so a refusal throws before `work` has run. If `work`
    // throws, commit() is not reached and the exception goes on to the caller.
    m_store.refuseWritesIfDamaged();
    WriteTransaction transaction(m_store.database());
    work();
    transaction.commit();
}
