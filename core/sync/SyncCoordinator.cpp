#include "core/sync/SyncCoordinator.h"

#include "core/store/ContinuousTimer.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <algorithm>

SyncCoordinator::SyncCoordinator(Store *store, const std::optional<QString> &dataDirectory,
    std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_remoteChanges(std::make_unique<RemoteChanges>(store, dataDirectory))
    , m_timer(timer ? std::move(timer) : std::make_unique<ContinuousTimer>())
{
    // The remote changes and the timer are owned here, so neither calls back after this goes.
    m_remoteChanges->onChanges = [this](const RemoteChanges::Batch &batch) {
        received(batch);
    };
}

SyncCoordinator::~SyncCoordinator()
{
    m_timer->cancel();
}

void SyncCoordinator::start()
{
    startWatching();
    (void)cleanUpNow();
}

void SyncCoordinator::startWatching()
{
    m_remoteChanges->start();
}

Deduplicator::Report SyncCoordinator::cleanUpNow()
{
    m_timer->cancel();
    m_cleanupPending = false;
    if (!m_store)
        return {};
    Store *const store = m_store;
    Deduplicator::Report report;
    try {
        report = Deduplicator::run(
            *store->viewContext(), [store](const ObjectID &id) { return store->recordName(id); });
    } catch (const StoreError &) {
        // Runs from a timer: nothing may escape. The next batch with new records tries again.
        return {};
    }
    if (report.total() == 0)
        return report;
    // Told before the save announces the deletions: a screen showing a merged copy moves to
    // the survivor first, instead of closing the copy as deleted.
    if (onCleanup)
        onCleanup(report);
    try {
        store->save();
    } catch (const StoreError &) {
        // The merge stays in the main context; the autosaver tries again and shows a failure.
    }
    return report;
}

void SyncCoordinator::received(const RemoteChanges::Batch &batch)
{
    if (onRemoteChanges)
        onRemoteChanges(batch);
    const QStringList &roots = Deduplicator::rootEntities();
    const auto keys = batch.inserted.keys();
    if (std::any_of(keys.cbegin(), keys.cend(),
            [&roots](const QString &entity) { return roots.contains(entity); }))
        scheduleCleanup();
}

void SyncCoordinator::scheduleCleanup()
{
    m_timer->cancel();
    m_cleanupPending = true;
    m_timer->start(cleanupDelay, [this] { (void)cleanUpNow(); });
}

#include "moc_SyncCoordinator.cpp"
