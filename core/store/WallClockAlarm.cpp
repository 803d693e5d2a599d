/*
 * Waits for a moment on the wall clock and emits dayChanged when the local date differs from the
 * remembered one. arm and armAt store the date and set the timerfd or the fallback timer, and both
 * of these end in wake. Nothing is waited for until arm or armAt is called.
 */
#include "core/store/WallClockAlarm.h"

#include "core/values/SystemZone.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

WallClockAlarm::WallClockAlarm(QObject *parent)
    : WallClockAlarm([] { return QDateTime::currentDateTimeUtc(); }, QTimeZone(), parent)
{ }

WallClockAlarm::WallClockAlarm(Clock clock, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_zone(std::move(zone))
{
    // Cancelling on a set clock, as armAt asks, needs the realtime clock. Non-blocking reads
    // return EAGAIN instead of holding up the event loop.
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // ECANCELED says the clock was set; that is a reason to look as well.
            if (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
                return;
            wake();
        });
    } else {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        connect(m_fallback, &QTimer::timeout, this, &WallClockAlarm::wake);
    }
}

WallClockAlarm::~WallClockAlarm()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QDateTime WallClockAlarm::nextMidnight(const QDateTime &now, const QTimeZone &zone)
{
    // startOfDay steps past a midnight that a zone's change skips.
    return now.toTimeZone(zone).date().addDays(1).startOfDay(zone).toUTC();
}

QTimeZone WallClockAlarm::zone() const
{
    return m_zone.isValid() ? m_zone : SystemZone::current();
}

QDate WallClockAlarm::today() const
{
    return m_clock().toTimeZone(zone()).date();
}

void WallClockAlarm::arm()
{
    armAt(nextMidnight(m_clock(), zone()));
}

void WallClockAlarm::armAt(const QDateTime &moment)
{
    m_day = today();
    if (m_fallback) {
        const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(moment);
        m_fallback->start(int(std::clamp<qint64>(wait, 0, 24 * 3600 * 1000)));
        return;
    }
    // A zero expiry would disarm the timerfd, hence at least 1 ms. 1500 ms becomes 1 s and
    // 500000000 ns.
    const qint64 msecs = std::max<qint64>(moment.toMSecsSinceEpoch(), 1);
    itimerspec spec {};
    spec.it_value.tv_sec = msecs / 1000;
    spec.it_value.tv_nsec = (msecs % 1000) * 1000000;
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void WallClockAlarm::wake()
{
    // Compared before arm, which overwrites m_day. The signal comes last, so a slot may call armAt
    // without arm undoing it.
    const bool changed = today() != m_day;
    arm();
    if (changed)
        emit dayChanged();
}

#include "moc_WallClockAlarm.cpp"
