/*
 * Checks that a ModuleLoad runs its loader off the caller's thread, starts no second one during a
 * load or after a success, and keeps the reason of a failure. Each test starts a load and then
 * pumps events through waitUntil until isLoading turns false; only then does it read the outcome
 * and what the loader recorded.
 */
#include "ui/pdf/ModuleLoad.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Only its address matters: it is what a successful load hands back.
void found() { }

// Runs the event loop until `done` or 10 s passed; says whether it was done.
template<class Done>
bool waitUntil(Done done)
{
    const QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition met during the last round counts even past the deadline.
    return done();
}

TEST(ModuleLoad, loads_on_a_thread_of_its_own_while_the_caller_goes_on)
{
    ModuleLoad load;
    // Has no permits at first, so the load stays blocked until the release below.
    QSemaphore held;
    std::atomic<QThread *> loadingThread = nullptr;
    bool callerWentOn = false;

    load.start([&]() -> ModuleLoad::Outcome {
        loadingThread = QThread::currentThread();
        // A load on the caller's thread would hold it here: it gives up rather than hang.
        if (!held.tryAcquire(1, 5'000))
            return {nullptr, QStringLiteral("held")};
        return {&found, QString()};
    });
    // Fires only from the event loop, so the flag shows that events ran while the load was held.
    QTimer::singleShot(0, [&] { callerWentOn = true; });
    const bool wentOn = waitUntil([&] { return callerWentOn; });
    EXPECT_TRUE(load.isLoading());
    held.release();

    EXPECT_TRUE(wentOn) << "the caller's events waited for the load";
    ASSERT_TRUE(waitUntil([&] { return !load.isLoading(); }));
    EXPECT_NE(loadingThread.load(), QThread::currentThread());
    EXPECT_EQ(load.function(), &found);
}

TEST(ModuleLoad, a_failed_load_is_tried_again_and_a_found_function_kept)
{
    ModuleLoad load;
    int loads = 0;
    bool finds = false;
    auto attempt = [&]() -> ModuleLoad::Outcome {
        ++loads;
        if (!finds)
            return {nullptr, QStringLiteral("not there")};
        return {&found, QString()};
    };

    load.start(attempt);
    load.start(attempt);
    ASSERT_TRUE(waitUntil([&] { return !load.isLoading(); }));
    ASSERT_TRUE(load.outcome());
    EXPECT_EQ(load.outcome()->failure, u"not there");
    EXPECT_EQ(loads, 1) << "a second start while one loads loads again";

    finds = true;
    load.start(attempt);
    ASSERT_TRUE(waitUntil([&] { return !load.isLoading(); }));
    // The function is already found, so this start runs nothing: isLoading is false without a wait
    // and the count stays at 2.
    load.start(attempt);

    EXPECT_FALSE(load.isLoading());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(load.function(), &found);
}

TEST(ModuleLoad, a_missing_library_says_why)
{
    ModuleLoad load;

    load.start(ModuleLoad::library(QStringLiteral("/nonexistent/engine.so"), "create"));

    ASSERT_TRUE(waitUntil([&] { return !load.isLoading(); }));
    EXPECT_EQ(load.function(), nullptr);
    ASSERT_TRUE(load.outcome());
    EXPECT_TRUE(load.outcome()->failure.contains(u"/nonexistent/engine.so"))
        << load.outcome()->failure.toStdString();
}

} // namespace
