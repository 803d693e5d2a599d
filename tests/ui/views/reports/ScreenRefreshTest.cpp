/*
 * Checks that ScreenRefresh folds repeated requests into one rebuild per turn of the event loop
 * and holds them back while its widget is hidden.
 */
#include "ui/views/reports/ScreenRefresh.h"

#include "tests/core/documents/DocumentTesting.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenRefresh, rebuilds_once_per_turn_and_a_hidden_screen_only_when_shown)
{
    QWidget screen;
    QList<QDateTime> rebuilds;
    QDateTime now = DocumentTesting::at(2025, 5, 15, 23, 59);
    ScreenRefresh refresh(&screen, [&] { return now; }, DocumentTesting::berlinCalendar(),
        [&](const QDateTime &at) { rebuilds.append(at); });

    refresh.request();
    refresh.request();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rebuilds.isEmpty());

    screen.show();
    // Showing the screen rebuilds at once, before the event loop runs again.
    ASSERT_EQ(rebuilds.size(), 1);
    refresh.request();
    refresh.request();
    EXPECT_TRUE(refresh.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds.size(), 2);

    screen.hide();
    refresh.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds.size(), 2);
    // 23:59 plus 120 seconds is 00:01 on 16 May: the rebuild must read the clock anew.
    now = now.addSecs(120);
    screen.show();
    ASSERT_EQ(rebuilds.size(), 3);
    EXPECT_EQ(rebuilds.last(), now);
}

} // namespace
