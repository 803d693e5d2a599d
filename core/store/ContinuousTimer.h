#pragma once

#include "core/store/DelayTimer.h"

#include <QObject>

class QSocketNotifier;
class QTimer;

// A DelayTimer on the clock that keeps counting while the computer sleeps
// (CLOCK_BOOTTIME through a timerfd), so that a wait that spans a suspend ends
// on time after resuming.
class ContinuousTimer : public QObject, public DelayTimer
{
    Q_OBJECT

public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override;
    void cancel() override;

private:
    void fired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Without a timerfd: the monotonic clock, cancellable like the timerfd.
    QTimer *m_fallback = nullptr;
    std::function<void()> m_elapsed;
};
