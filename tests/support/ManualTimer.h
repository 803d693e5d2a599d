/*
 * start() only stores the callback and notes the delay asked for; nothing runs until fire() is
 * called, and cancel() drops it.
 */
#pragma once

#include "core/store/DelayTimer.h"

#include <chrono>
#include <functional>
#include <utility>

// A wait that ends only when the test says so.
class ManualTimer : public DelayTimer
{
public:
    void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override
    {
        lastDelay = delay;
        ++starts;
        m_elapsed = std::move(elapsed);
    }
    void cancel() override { m_elapsed = nullptr; }

    [[nodiscard]] bool isWaiting() const { return bool(m_elapsed); }
    void fire()
    {
        // Emptied before the call, so a callback that starts the timer again keeps its new wait.
        if (auto elapsed = std::exchange(m_elapsed, nullptr))
            elapsed();
    }

    int starts = 0;
    std::chrono::milliseconds lastDelay {0};

private:
    std::function<void()> m_elapsed;
};
