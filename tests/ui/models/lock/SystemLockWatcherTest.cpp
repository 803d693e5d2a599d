/*
 * Runs the watcher on a private message bus where a fake logind names its session. Each row sends
 * one signal, follows it with one that is known to lock, and counts the lock requests and resumes
 * that arrive. The fake service and the watcher use separate connections, so messages cross the
 * bus as they would between two programs. The signal may only be sent once the watcher has learnt
 * its session path, as session signals are told apart by it.
 */
#include "ui/models/lock/SystemLockWatcher.h"

#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The session the fake logind reports. Rows with this path concern the watcher's own session; the
// one ending in _7 belongs to another and must be ignored.
const QString kSession = QStringLiteral("/org/freedesktop/login1/session/_31");

// Answers the watcher's question for its session, as logind would.
class FakeLogin1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // The slot's name and uint parameter form the D-Bus method that callers look up, so neither
    // can change freely. The process number is ignored: every caller gets the same session.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSession); }
};

struct SystemLockWatcherRow
{
    const char *name;
    const char *path;
    const char *interface;
    const char *member;
    QVariantList arguments;
    bool locks;
    bool resumes = false;
};

const QVariantMap kInactive {{QStringLiteral("Active"), false}};
const QVariantMap kActive {{QStringLiteral("Active"), true}};

// The member alone does not decide. PrepareForSleep comes with true before sleep and false after
// waking, so only the first locks and only the second resumes; a session's property change locks
// only when Active turns false.
const SystemLockWatcherRow kSystemLockWatcherRows[] = {
    {"going_to_sleep", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "PrepareForSleep", {true}, true},
    {"waking_up", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        {false}, false, true},
    {"screen_saver_on", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
        "ActiveChanged", {true}, true},
    {"screen_saver_off", "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false},
        false},
    {"gnome_screen_saver_on", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
        {true}, true},
    {"session_locked", "/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session",
        "Lock", {}, true},
    {"another_session_locked", "/org/freedesktop/login1/session/_7",
        "org.freedesktop.login1.Session", "Lock", {}, false},
    {"session_switched_away", "/org/freedesktop/login1/session/_31",
        "org.freedesktop.DBus.Properties", "PropertiesChanged",
        {QStringLiteral("org.freedesktop.login1.Session"), kInactive, QStringList()}, true},
    {"session_switched_back", "/org/freedesktop/login1/session/_31",
        "org.freedesktop.DBus.Properties", "PropertiesChanged",
        {QStringLiteral("org.freedesktop.login1.Session"), kActive, QStringList()}, false},
};

// A private message bus stands for both the system and the session bus.
class SystemLockWatcherSignals : public ::testing::TestWithParam<SystemLockWatcherRow>
{
protected:
    // A skip or a failed assertion here keeps the test body from running, so the body can rely on
    // a started bus and a valid address.
    void SetUp() override
    {
        if (!PrivateBus::isAvailable())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.start());
        m_address = m_bus.address();
    }

    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. If these stayed, the next row's
        // connectToBus() would get the old connection back instead of one to its own new bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_bus.stop();
    }

    PrivateBus m_bus;
    QString m_address;
};

TEST_P(SystemLockWatcherSignals, asks_to_lock_and_tells_of_waking_only_at_the_right_signals)
{
    const SystemLockWatcherRow &row = GetParam();
    QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("logind"));
    ASSERT_TRUE(logind.isConnected());
    FakeLogin1 manager;
    // The service and its object must be in place before the watcher is built, or its question
    // about the session would find nobody to answer.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(logind.registerObject(
        QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots));
    const QDBusConnection app = QDBusConnection::connectToBus(m_address, QStringLiteral("app"));
    SystemLockWatcher watcher(app, app);
    QSignalSpy requested(&watcher, &SystemLockWatcher::lockRequested);
    QSignalSpy resumed(&watcher, &SystemLockWatcher::resumed);
    ASSERT_TRUE(waitUntil([&] { return watcher.sessionPath() == kSession; }));
    // A round trip after the watcher's match rules, so the bus has them all.
    (void)app.interface()->registeredServiceNames();

    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(row.path),
        QString::fromLatin1(row.interface), QString::fromLatin1(row.member));
    signal.setArguments(row.arguments);
    ASSERT_TRUE(logind.send(signal));
    // A signal known to lock follows; nothing may have locked before it.
    ASSERT_TRUE(logind.send(
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"))
        << true));
    // The trailing signal always adds one request: session_locked expects 1 + 1 = 2,
    // screen_saver_off 0 + 1 = 1. The bus keeps the order of one sender's messages, so by the time
    // the last request arrives, the row's own signal has been dealt with.
    const int expected = row.locks ? 2 : 1;
    ASSERT_TRUE(waitUntil([&] { return requested.count() >= expected; }));

    // The wait accepts more requests than expected, so a surplus one is reported here as a wrong
    // count.
    EXPECT_EQ(requested.count(), expected);
    EXPECT_EQ(resumed.count(), row.resumes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SystemLockWatcherSignals, ::testing::ValuesIn(kSystemLockWatcherRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "SystemLockWatcherTest.moc"
