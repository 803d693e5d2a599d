#include "app/start/StartupTrace.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The watch is the one child the call adds to the window.
QPointer<QObject> watchOf(const QWidget &window)
{
    return window.children().isEmpty() ? nullptr : window.children().last();
}

} // namespace

TEST(StartupTrace, runs_its_work_once_when_the_window_first_paints)
{
    QWidget window;
    window.resize(200, 100);
    int runs = 0;
    StartupTrace::whenFirstPainted(&window, [&runs] { ++runs; }, 60'000);
    const QPointer<QObject> watch = watchOf(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }));
    EXPECT_EQ(runs, 1);
}

// The deferred work at start may run the event loop for as long as the app runs (an automated
// mode does): the watch ends meanwhile, by its own later call, and must not be touched after.
TEST(StartupTrace, work_that_runs_the_event_loop_outlives_the_watch)
{
    QWidget window;
    window.resize(200, 100);
    int runs = 0;
    QPointer<QObject> watch;
    bool ended = false;
    StartupTrace::whenFirstPainted(&window, [&] {
        ++runs;
        // The first paint comes while this runs, and with it the watch's second call.
        window.show();
        ended = QTest::qWaitFor([&] { return watch.isNull(); });
    }, 0);
    watch = watchOf(window);
    ASSERT_FALSE(watch.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1 && window.isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
    EXPECT_EQ(runs, 1);
}
