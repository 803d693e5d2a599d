#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

class TimeEntry;

// The time entries the time screen lists, for screens that sum them up (the Overview's
// unbilled time), and the way to that screen's unbilled entries.
class TimeEntriesSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The entries listed now, the screen's filters applied; none when the store can't be read.
    [[nodiscard]] virtual std::optional<QList<TimeEntry *>> entries(const QDateTime &today) const = 0;
    // Lists only entries not yet billed.
    virtual void showUnbilled() = 0;

signals:
    // What entries() answers may have changed.
    void changed();
};

class TimeTracker;

// The time tracker's listed entries and its billed filter.
class TrackerTimeEntries final : public TimeEntriesSource
{
    Q_OBJECT

public:
    // `tracker` must outlive the source.
    explicit TrackerTimeEntries(TimeTracker *tracker, QObject *parent = nullptr);

    [[nodiscard]] std::optional<QList<TimeEntry *>> entries(const QDateTime &today) const override;
    void showUnbilled() override;

private:
    TimeTracker *const m_tracker;
};
