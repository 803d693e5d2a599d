/*
 * Hands the tracker's filtered entries to screens that sum them up, and merges the signals that
 * can alter that list into one changed(). It keeps no copy, so a listener calls entries() again
 * after each changed().
 */
#include "ui/models/time/TimeEntriesSource.h"

#include "ui/models/time/TimeTracker.h"

TrackerTimeEntries::TrackerTimeEntries(TimeTracker *tracker, QObject *parent)
    : TimeEntriesSource(parent)
    , m_tracker(tracker)
{
    // Not the running clock's ticks: a running entry counts for nothing until it stops.
    for (auto signal : {&TimeTracker::revisionChanged, &TimeTracker::runningChanged,
             &TimeTracker::clientFilterChanged, &TimeTracker::billedFilterChanged,
             &TimeTracker::periodChanged})
        connect(tracker, signal, this, &TimeEntriesSource::changed);
}

std::optional<QList<TimeEntry *>> TrackerTimeEntries::entries(const QDateTime &today) const
{
    return m_tracker->readEntries(today);
}

void TrackerTimeEntries::showUnbilled()
{
    // This is the tracker's own filter, so its other users see it change too.
    m_tracker->setBilledFilter(TimeTracker::BilledFilter::unbilled);
}

#include "moc_TimeEntriesSource.cpp"
