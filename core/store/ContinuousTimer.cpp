/*
 * Calls a function once after a delay, timed by a Linux timerfd whose clock keeps running through
 * system suspend, or by a single-shot QTimer when no descriptor can be made.
 */
#include "core/store/ContinuousTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

ContinuousTimer::ContinuousTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ContinuousTimer::fired);
    } else {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        connect(m_fallback, &QTimer::timeout, this, &ContinuousTimer::fired);
    }
}

ContinuousTimer::~ContinuousTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ContinuousTimer::start(std::chrono::milliseconds delay, std::function<void()> elapsed)
{
    m_elapsed = std::move(elapsed);
    if (m_fallback) {
        m_fallback->start(delay);
        return;
    }
    itimerspec spec {};
    // A zero it_value would disarm the timer, so delays below 1 ms become 1 ms; 1500 ms gives 1 s
    // and 500000000 ns.
    const auto count = std::max<std::chrono::milliseconds::rep>(delay.count(), 1);
    spec.it_value.tv_sec = count / 1000;
    spec.it_value.tv_nsec = (count % 1000) * 1000000;
    timerfd_settime(m_fd, 0, &spec, nullptr);
}

void ContinuousTimer::cancel()
{
    m_elapsed = nullptr;
    if (m_fallback)
        m_fallback->stop();
    if (m_fd >= 0) {
        itimerspec spec {};
        timerfd_settime(m_fd, 0, &spec, nullptr);
    }
}

void ContinuousTimer::fired()
{
    if (m_fd >= 0) {
        quint64 expirations = 0;
        // Setting the timer resets its expiry count, so a wakeup left over from before cancel()
        // finds nothing to read and ends here.
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
    }
    // Moved out before the call, so the function can itself call start() without its new callback
    // being cleared.
    auto elapsed = std::move(m_elapsed);
    m_elapsed = nullptr;
    if (elapsed)
        elapsed();
}

#include "moc_ContinuousTimer.cpp"
