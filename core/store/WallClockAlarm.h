#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimeZone>

#include <functional>

class QSocketNotifier;
class QTimer;

// Tells when the local day has changed. Linux announces no new day, so this waits on a
// timerfd for the next local midnight on the wall clock; the timerfd also wakes when the
// clock is set, since a set clock may cross midnight. Either way it tells only when the day
// really differs from the one it was last armed on, then arms itself again.
class WallClockAlarm : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit WallClockAlarm(QObject *parent = nullptr);
    // `clock` gives now; `zone` the zone whose days count (the system's when it is invalid,
    // read again at each arming so that a changed zone is followed).
    WallClockAlarm(Clock clock, QTimeZone zone, QObject *parent = nullptr);
    ~WallClockAlarm() override;

    // The first instant of the day after `now`'s day in `zone`.
    [[nodiscard]] static QDateTime nextMidnight(const QDateTime &now, const QTimeZone &zone);

    // Remembers today and waits for the next midnight.
    void arm();
    // Remembers today and waits for `moment` on the wall clock instead.
    void armAt(const QDateTime &moment);
    // What the wait does when it ends or the clock is set.
    void wake();

signals:
    void dayChanged();

private:
    [[nodiscard]] QTimeZone zone() const;
    [[nodiscard]] QDate today() const;

    const Clock m_clock;
    const QTimeZone m_zone;
    QDate m_day;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Without a timerfd: a plain timer to midnight, which misses a set clock.
    QTimer *m_fallback = nullptr;
};
