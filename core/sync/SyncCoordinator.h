#pragma once

#include "core/sync/Deduplicator.h"
#include "core/sync/RemoteChanges.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DelayTimer;
class Store;

// Hands every batch of other writers' changes on, and merges the records that two computers
// made twice once those changes have settled: a batch that inserted records standing on their
// own restarts a one-second wait for the clean-up, so a burst of batches leads to one.
//
// Main thread only.
class SyncCoordinator : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultCleanupDelay {1000};

    // `timer` waits for the clean-up; a ContinuousTimer by default. `store` must outlive this
    // object or go first.
    SyncCoordinator(Store *store, const std::optional<QString> &dataDirectory,
        std::unique_ptr<DelayTimer> timer = nullptr, QObject *parent = nullptr);
    ~SyncCoordinator() override;

    [[nodiscard]] RemoteChanges &remoteChanges() { return *m_remoteChanges; }
    [[nodiscard]] bool isCleanupPending() const { return m_cleanupPending; }

    // Starts the remote changes, then cleans up once.
    void start();
    // Starts the remote changes only; the caller runs the first clean-up (cleanUpNow) later.
    void startWatching();
    // Cancels a pending clean-up and runs one now. Only when something was merged, tells
    // onCleanup and saves (a failed save is left to the autosaver).
    Deduplicator::Report cleanUpNow();

    std::function<void(const RemoteChanges::Batch &)> onRemoteChanges;
    std::function<void(const Deduplicator::Report &)> onCleanup;
    std::chrono::milliseconds cleanupDelay = defaultCleanupDelay;

private:
    void received(const RemoteChanges::Batch &batch);
    void scheduleCleanup();

    const QPointer<Store> m_store;
    const std::unique_ptr<RemoteChanges> m_remoteChanges;
    const std::unique_ptr<DelayTimer> m_timer;
    bool m_cleanupPending = false;
};
