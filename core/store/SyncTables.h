#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Store;

// The sync engine's bookkeeping inside the library file, beside the records and outside their
// history: each synced row's record name and stamp (`SyncRecord`), the last change file read
// from each other device (`SyncPeer`) and small named values such as the clock and the export
// position (`SyncState`). Every library has the tables: new ones get them when made, older
// ones at their first opening.
//
// Throws StoreError. On the store's thread only.
class SyncTables
{
public:
    struct Entry
    {
        QString entity;
        qint64 pk = 0;
        QString recordName;
        // HybridClock::Stamp text of the last change.
        QString stamp;
        bool deleted = false;
        // The last change came from another device.
        bool imported = false;

        bool operator==(const Entry &) const = default;
    };

    // The statements that make the tables; they run again harmlessly.
    [[nodiscard]] static QStringList createStatements();
    [[nodiscard]] static bool isSyncTable(QStringView table);

    explicit SyncTables(Store &store);

    [[nodiscard]] std::optional<Entry> entry(const QString &entity, qint64 pk) const;
    [[nodiscard]] std::optional<Entry> entryNamed(const QString &recordName) const;
    // Adds the row's entry or replaces it.
    void setEntry(const Entry &entry);

    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    // A key for the entry of a record that was deleted before it ever came here: below every
    // row's key and every earlier such entry's.
    [[nodiscard]] qint64 tombstoneKey(const QString &entity) const;

    [[nodiscard]] std::optional<qint64> lastSequence(const QString &device) const;
    // Every device's last sequence read, by device.
    [[nodiscard]] QMap<QString, qint64> lastSequences() const;
    void setLastSequence(const QString &device, qint64 sequence);
    // Forgets every device's position: their files are read again from the first.
    void clearLastSequences();

    // Runs `work` in one write transaction: all of its changes or none.
    void write(const std::function<void()> &work);

private:
    Store &m_store;
};
