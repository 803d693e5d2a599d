/*
 * Folds start and end events into one state: apply() updates the running ids, backlog, date and
 * problem, and state() ranks them on each call.
 */
#include "core/sync/SyncStatusTracker.h"

SyncStatusTracker::SyncStatusTracker(const std::optional<QDateTime> &lastSynced)
    : m_lastSynced(lastSynced)
{ }

SyncState SyncStatusTracker::state() const
{
    // Comes first, so a failure stays visible while a retry runs, until some event succeeds.
    if (m_problem)
        return *m_problem;
    if (!m_running.isEmpty() || m_behind)
        return SyncState::syncing();
    return m_lastSynced ? SyncState::upToDate(m_lastSynced) : SyncState::starting();
}

void SyncStatusTracker::apply(const SyncEvent &event)
{
    m_hasStarted = true;
    if (!event.endDate) {
        m_running.insert(event.id);
        return;
    }
    m_running.remove(event.id);
    if (event.kind == SyncEvent::Kind::importChanges)
        m_behind = event.more;
    if (event.succeeded) {
        if (event.kind != SyncEvent::Kind::setup)
            m_lastSynced = event.endDate;
        // A success counts whatever error it carries.
        m_problem.reset();
    } else if (event.error) {
        m_problem = SyncState::describing(*event.error);
    }
}
