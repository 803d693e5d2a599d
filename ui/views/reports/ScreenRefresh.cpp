/*
 * Collects refresh requests into one queued rebuild and keeps a timer for the change of day.
 * rebuildNow() clears both flags, runs the callback and restarts the timer, so one day's rebuild
 * arranges the next. A rebuild made directly leaves m_pending false, and a request still queued
 * then does nothing.
 */
#include "ui/views/reports/ScreenRefresh.h"

#include <QEvent>

#include <algorithm>

ScreenRefresh::ScreenRefresh(QWidget *screen, Clock clock, DayCalendar calendar,
    std::function<void(const QDateTime &)> rebuild)
    : QObject(screen)
    , m_screen(screen)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_calendar(std::move(calendar))
    , m_rebuild(std::move(rebuild))
{
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &ScreenRefresh::request);
    screen->installEventFilter(this);
}

void ScreenRefresh::request()
{
    if (!m_screen->isVisible()) {
        m_stale = true;
        return;
    }
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_pending)
                rebuildNow();
        },
        Qt::QueuedConnection);
}

void ScreenRefresh::rebuildNow()
{
    m_pending = false;
    m_stale = false;
    const QDateTime now = m_clock();
    m_rebuild(now);
    // A second past the next midnight, so that the rebuild sees the new day.
    if (const auto tomorrow = m_calendar.addingDays(1, now)) {
        const QDateTime next = m_calendar.startOfDay(*tomorrow);
        // At 23:59:30 the wait is 30000 + 1000 ms. On a 25-hour day it may be cut to 24 hours; the
        // early rebuild then sets the timer again.
        const qint64 wait = std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 24 * 3600 * 1000);
        m_midnight.start(int(wait));
    }
}

bool ScreenRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Before the first paint, so a stale screen never shows.
    if (watched == m_screen && event->type() == QEvent::Show && m_stale)
        rebuildNow();
    return QObject::eventFilter(watched, event);
}

#include "moc_ScreenRefresh.cpp"
