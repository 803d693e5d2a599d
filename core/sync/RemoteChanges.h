#pragma once

#include "core/store/Context.h"
#include "core/store/History.h"
#include "core/store/ObjectID.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

class Store;

// Reads what other writers (another computer's sync, another process on the same library)
// saved since the position it last reached, merges it into the store's main context and hands
// it on as one batch. The app's own saves (author "app") only move the position on. The
// position survives restarts in "Sync History.json" in the data directory; without a data
// directory it lives in memory only.
//
// Following the store's notices (start()), a large history (an import that added a whole
// library) is read a part per event-loop turn, so that the window stays answering; the main
// context takes it in, and the batch is handed on, in the turn after the last part, as a
// single merge would. A notice arriving meanwhile is processed once that pass ended.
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
    // Whether a pass started by a notice is still reading the history.
    [[nodiscard]] bool isReading() const { return m_pass.has_value(); }
    // History changes read per event-loop turn while following notices.
    void setChangesPerTurn(qsizetype changes) { m_changesPerTurn = std::max<qsizetype>(changes, 1); }

    // Watches the store's remote-change notice and processes once; does nothing while
    // started.
    void start();
    void stop();
    // Reads and merges the new history now, after ending a pass still reading; calls
    // onChanges when the batch isn't empty.
    Batch process();

    std::function<void(const Batch &)> onChanges;

private:
    // One reading of the history: from the position when it began to the end of the history
    // then, its changes gathered part by part and merged at the end.
    struct Pass
    {
        HistoryToken from;
        HistoryToken last;
        qint64 afterChange = 0;
        // Each transaction's changes, in the history's order.
        QList<std::pair<qint64, ChangeSet>> merges;
        Batch batch;
    };

    // A pass over what is new, or nothing when there is nothing to merge (the app's own saves
    // only move the position) or the history can't be read.
    [[nodiscard]] std::optional<Pass> begin();
    // Reads up to `changes` further changes into the pass; answers whether it has all.
    // A failed read throws StoreError.
    bool readPart(Pass &pass, qsizetype changes) const;
    // Merges the pass into the main context, moves the position and hands the batch on.
    Batch finish(Pass pass);
    // The notice's processing: a part now, the rest a part per turn.
    void follow();
    void readOnePart();

    [[nodiscard]] std::optional<HistoryToken> readToken() const;
    void writeToken() const;
    // The end of the history, or nothing when it can't be read.
    [[nodiscard]] std::optional<HistoryToken> currentToken() const;

    const QPointer<Store> m_store;
    std::optional<QString> m_tokenPath;
    std::optional<HistoryToken> m_token;
    QMetaObject::Connection m_observer;
    std::optional<Pass> m_pass;
    bool m_noticedMeanwhile = false;
    qsizetype m_changesPerTurn = 4000;
};
