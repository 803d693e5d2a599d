#pragma once

#include "core/store/History.h"
#include "core/store/ObjectID.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class Store;

// Reads what other writers (another computer's sync, another process on the same library)
// saved since the position it last reached, merges it into the store's main context and hands
// it on as one batch. The app's own saves (author "app") only move the position on. The
// position survives restarts in "Sync History.json" in the data directory; without a data
// directory it lives in memory only.
//
// Main thread only. Nothing here reports a failure: a history read that fails keeps the
// position, so the next notice tries again.
class RemoteChanges : public QObject
{
    Q_OBJECT

public:
    // Changes that others made, already merged into the main context: what the screens
    // holding records of their own need to look at. No ID of `deleted` is in `updated` or
    // `inserted`.
    struct Batch
    {
        // Entity name to the objects inserted; no entry holds an empty set.
        QHash<QString, QSet<ObjectID>> inserted;
        QSet<ObjectID> updated;
        QSet<ObjectID> deleted;

        [[nodiscard]] bool isEmpty() const
        {
            return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty();
        }
        bool operator==(const Batch &) const = default;
    };

    // Establishes the starting position: the token file's when it is usable (never after the
    // store was upgraded while opening), else the current end of the history, which is then
    // written. `store` must outlive this object or go first.
    RemoteChanges(
        Store *store, const std::optional<QString> &dataDirectory, QObject *parent = nullptr);
    ~RemoteChanges() override;

    [[nodiscard]] const std::optional<HistoryToken> &token() const { return m_token; }
    [[nodiscard]] const std::optional<QString> &tokenPath() const { return m_tokenPath; }
    [[nodiscard]] bool isStarted() const { return bool(m_observer); }

    // Watches the store's remote-change notice and processes once; does nothing while
    // started.
    void start();
    void stop();
    // Reads and merges the new history; calls onChanges when the batch isn't empty.
    Batch process();

    std::function<void(const Batch &)> onChanges;

private:
    [[nodiscard]] std::optional<HistoryToken> readToken() const;
    void writeToken() const;
    // The end of the history, or nothing when it can't be read.
    [[nodiscard]] std::optional<HistoryToken> currentToken() const;

    const QPointer<Store> m_store;
    std::optional<QString> m_tokenPath;
    std::optional<HistoryToken> m_token;
    QMetaObject::Connection m_observer;
};
