#pragma once

#include <QObject>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>

// Ticks while the event loop runs and keeps the most CPU time the main thread spent between
// two ticks: how long work kept the loop from answering, whatever else the machine runs. And
// the longest time between two ticks by the clock, as a ping from outside would wait: it counts
// the thread's waits too (a library's call that blocks on another process), and a busy
// machine's.
class LoopGaps : public QObject
{
public:
    LoopGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const std::chrono::nanoseconds now = threadTime();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            const auto wallNow = std::chrono::steady_clock::now();
            m_longestWall = std::max(m_longestWall, wallNow - m_lastWall);
            m_lastWall = wallNow;
        });
        m_last = threadTime();
        m_lastWall = std::chrono::steady_clock::now();
        m_timer.start();
    }

    // The gap still open counts too.
    [[nodiscard]] std::chrono::milliseconds longest() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(m_longest, threadTime() - m_last));
    }

    [[nodiscard]] std::chrono::milliseconds longestWall() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(m_longestWall, std::chrono::steady_clock::now() - m_lastWall));
    }

private:
    static std::chrono::nanoseconds threadTime()
    {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    QTimer m_timer;
    std::chrono::nanoseconds m_last {};
    std::chrono::nanoseconds m_longest {};
    std::chrono::steady_clock::time_point m_lastWall;
    std::chrono::steady_clock::duration m_longestWall {};
};
