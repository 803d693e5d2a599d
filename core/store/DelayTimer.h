#pragma once

#include <chrono>
#include <functional>

// A one-shot wait that can be cancelled; the autosaver waits on one, and tests
// hand in their own so that nothing sleeps.
class DelayTimer
{
public:
    virtual ~DelayTimer() = default;

    // Calls `elapsed` once after `delay`, replacing any wait in progress.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> elapsed) = 0;
    // A cancelled wait never calls its function.
    virtual void cancel() = 0;
};
