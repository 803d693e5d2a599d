#pragma once

#include "tests/support/LoopGaps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

// One step a user takes in the window, as the window benchmarks time it.
struct LoopStep
{
    // The most processor time the main thread spent without going back to its event loop.
    double longestMs = 0;
    // The longest time by the clock the loop didn't answer: a ping from outside's wait, which
    // counts the thread's waits (and a busy machine's) too.
    double longestWallMs = 0;
    // Until the step was done.
    double wallMs = 0;
    bool finished = false;

    // Runs `act` from the event loop and lets the loop run until `done`, or `limit` passed.
    static LoopStep measure(const std::function<void()> &act, const std::function<bool()> &done,
        std::chrono::milliseconds limit = std::chrono::minutes(30))
    {
        LoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, act);
        const QDeadlineTimer deadline(limit);
        QCoreApplication::processEvents();
        while (!done() && !deadline.hasExpired()) {
            // Waits for events instead of spinning: a renderer or reader beside it needs the
            // processor.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return {std::chrono::duration<double, std::milli>(gaps.longest()).count(),
            std::chrono::duration<double, std::milli>(gaps.longestWall()).count(),
            double(clock.elapsed()), done()};
    }
};
