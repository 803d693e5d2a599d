#include "app/start/InstanceActivation.h"

#include "tests/support/PrivateBus.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A minimised window comes back when its library is asked for, however the folder is spelt;
// another library's name finds nobody.
TEST(InstanceActivation, a_start_on_the_same_library_brings_the_window_back)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    // Read by the process's session bus on first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QTemporaryDir library;
    QTemporaryDir other;
    QWidget window;
    window.showMinimized();

    InstanceActivation activation(library.path(), &window);

    ASSERT_TRUE(activation.isListening());
    EXPECT_EQ(InstanceActivation::serviceName(library.path() + QStringLiteral("/../")
                  + QDir(library.path()).dirName() + u'/'),
        InstanceActivation::serviceName(library.path()));
    EXPECT_NE(InstanceActivation::serviceName(other.path()),
        InstanceActivation::serviceName(library.path()));
    EXPECT_FALSE(InstanceActivation::activateRunning(other.path()));
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(InstanceActivation::activateRunning(library.path()));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
