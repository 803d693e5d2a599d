/*
 * Restarts a cancelled one-shot timer, then runs the Qt event loop until the second callback fires
 * and 20 ms longer, so a repeat or the cancelled callback would be counted.
 */
#include "core/store/ContinuousTimer.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ContinuousTimerTest, calls_once_when_the_wait_ends_and_never_after_cancel)
{
    ContinuousTimer timer;
    int fired = 0;
    int cancelled = 0;

    timer.start(1ms, [&] { ++cancelled; });
    timer.cancel();
    timer.start(5ms, [&] { ++fired; });
    QDeadlineTimer patience(10s);
    while (fired == 0 && !patience.hasExpired())
        QTest::qWait(5);
    QTest::qWait(20);

    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
}

} // namespace
