/*
 * Runs the real notification poster against a fake server over a private D-Bus daemon, so
 * requests, replies and signals cross an actual bus. The fixture opens two named connections, one
 * for the server side and one for the app side, and collects clicks through the shared
 * NotificationService::clicked() hook. A test calls serve() when it wants a server to be present,
 * then posts and inspects the recorded calls. The last two tests use the same bus to listen for
 * the launcher entry's badge signals.
 */
#include "ui/models/notify/DesktopNotifications.h"

#include "tests/support/PrivateBus.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/LauncherBadge.h"
#include "ui/models/notify/NotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = PlannedNotification::Kind;

const QUuid kInvoice(QStringLiteral("{6f1c6f0e-2d4b-4a63-9a8e-0f6c1b2d3e4f}"));

// One Notify call as the server received it.
struct NotifyCall
{
    QString app;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// A notification server that records what it is asked, refuses when told to and numbers the
// notifications it shows from 1.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Without "body-markup" here, the poster is expected to send the body unescaped; a test
    // appends it to see the other case.
    QStringList capabilities {QStringLiteral("actions"), QStringLiteral("body")};
    bool refuses = false;
    QList<NotifyCall> calls;

public slots:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        // The call is recorded before the refusal. sendErrorReply marks the reply as already
        // handled, so the 0 returned after it never goes out as an id.
        if (refuses) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
            return 0;
        }
        // A replacing call keeps the id it names. Otherwise the id is the number of calls so far,
        // refused and replacing ones included, so it matches the place in calls.
        return replaces != 0 ? replaces : uint(calls.size());
    }
};

// The poster and a fake server on a private bus of the test's own.
class DesktopNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, but TearDown still runs.
        if (!PrivateBus::isAvailable())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.start());
        server = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("server"));
        app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("app"));
        ASSERT_TRUE(server.isConnected() && app.isConnected());
        // The hook outlives the fixture and captures this, so TearDown has to clear it.
        NotificationService::clicked() = [this](std::optional<QUuid> recordID,
                                              std::optional<Kind> kind) {
            clicks.append({recordID, kind});
        };
    }

    void TearDown() override
    {
        NotificationService::clicked() = {};
        // Dropping the names matters for the next test: connectToBus hands back an existing
        // connection of the same name, which would still point at this test's bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_bus.stop();
    }

    // The object is exported before the name is claimed, so whoever sees the name can already call
    // it. Kept out of SetUp so that a test can post while no server owns the name. A failed assert
    // leaves only this helper, not the calling test.
    void serve()
    {
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
            &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // Posts and waits for the answer.
    std::optional<bool> post(DesktopNotifications &poster, const PlannedNotification &notification)
    {
        // Stays empty if no answer comes within the wait, which matches neither true nor false in
        // the callers' comparisons. The wait has to run the event loop, because the fake server
        // answers on this same thread.
        std::optional<bool> accepted;
        poster.post(notification, [&accepted](bool answer) { accepted = answer; });
        waitUntil([&accepted] { return accepted.has_value(); });
        return accepted;
    }

    void signalFromServer(const QString &member, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), member);
        signal.setArguments(arguments);
        ASSERT_TRUE(server.send(signal));
    }

    FakeNotificationServer fake;
    // QDBusConnection has no default constructor; the empty name gives a placeholder until SetUp
    // assigns the real connection.
    QDBusConnection server {QString()};
    QDBusConnection app {QString()};
    QList<std::pair<std::optional<QUuid>, std::optional<Kind>>> clicks;

private:
    PrivateBus m_bus;
};

// Title and body both carry angle brackets, and the body an ampersand, so a test can tell from the
// received text whether either was escaped.
PlannedNotification overdueNotice(const QString &key = u"overdue-6F1C"_qs)
{
    return PlannedNotification(key, Kind::overdue, u"Invoice <b>INV-7</b> is overdue"_qs,
        u"Smith <img src=x> & Co: €100.00 was due on Mar 1, 2026."_qs, kInvoice);
}

TEST_F(DesktopNotificationsTest, posts_with_the_apps_name_icon_actions_and_entry)
{
    serve();
    DesktopNotifications poster(app);

    EXPECT_EQ(post(poster, overdueNotice()), true);

    ASSERT_EQ(fake.calls.size(), 1);
    const NotifyCall &call = fake.calls.first();
    EXPECT_EQ(call.app, u"Quillmoor");
    // In the notification protocol 0 asks for a new notification, and a timeout of -1 leaves the
    // duration to the server.
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.icon, u"com.brell.brindle");
    EXPECT_EQ(call.summary, u"Invoice <b>INV-7</b> is overdue");
    EXPECT_EQ(call.body, u"Smith <img src=x> & Co: €100.00 was due on Mar 1, 2026.");
    // Actions travel as a flat list of pairs, an action's key followed by its label.
    EXPECT_EQ(call.actions, (QStringList {u"default"_qs, u"Open"_qs}));
    EXPECT_EQ(call.hints.value(u"desktop-entry"_qs).toString(), u"com.brell.brindle");
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(DesktopNotificationsTest, escapes_the_body_only_for_a_server_that_reads_markup)
{
    fake.capabilities.append(u"body-markup"_qs);
    serve();
    DesktopNotifications poster(app);

    EXPECT_EQ(post(poster, overdueNotice()), true);

    ASSERT_EQ(fake.calls.size(), 1);
    // Only the body is subject to markup, so the summary keeps its brackets even for this server.
    EXPECT_EQ(fake.calls.first().summary, u"Invoice <b>INV-7</b> is overdue");
    EXPECT_EQ(fake.calls.first().body,
        u"Smith &lt;img src=x&gt; &amp; Co: €100.00 was due on Mar 1, 2026.");
}

TEST_F(DesktopNotificationsTest, refuses_without_bus_server_or_success)
{
    // No connection was ever made under this name, so the object is disconnected from the start.
    DesktopNotifications nowhere(QDBusConnection(u"none"_qs));
    EXPECT_EQ(post(nowhere, overdueNotice()), false) << "no bus";

    DesktopNotifications poster(app);
    EXPECT_EQ(post(poster, overdueNotice()), false) << "no server";

    // The same poster goes on after the failed attempt, so this third refusal comes from the
    // server's error reply and not from a missing name.
    serve();
    fake.refuses = true;
    EXPECT_EQ(post(poster, overdueNotice()), false) << "an error";
}

TEST_F(DesktopNotificationsTest, shows_a_key_again_in_place_of_the_earlier_one)
{
    serve();
    DesktopNotifications poster(app);

    ASSERT_EQ(post(poster, overdueNotice(u"overdue-summary-1"_qs)), true);
    // A different key in between shows that the replaced id is looked up by key: the third call
    // must name id 1, not the latest id 2.
    ASSERT_EQ(post(poster, overdueNotice(u"overdue-other"_qs)), true);
    ASSERT_EQ(post(poster, overdueNotice(u"overdue-summary-1"_qs)), true);

    ASSERT_EQ(fake.calls.size(), 3);
    EXPECT_EQ(fake.calls[1].replaces, 0u);
    EXPECT_EQ(fake.calls[2].replaces, 1u);
}

TEST_F(DesktopNotificationsTest, a_click_names_the_record_and_kind_of_a_shown_notification)
{
    serve();
    DesktopNotifications poster(app);
    ASSERT_EQ(post(poster, overdueNotice()), true); // id 1
    ASSERT_EQ(post(poster,
                  PlannedNotification(u"timer-A"_qs, Kind::timerRunning, u"Your timer"_qs,
                      u"Stop it."_qs, std::nullopt)),
        true); // id 2
    ASSERT_EQ(post(poster, overdueNotice(u"overdue-closed"_qs)), true); // id 3
    ASSERT_EQ(post(poster,
                  PlannedNotification(u"quote-B"_qs, Kind::quoteExpiring, u"A quote"_qs,
                      u"Expires today."_qs, std::nullopt)),
        true); // id 4
    signalFromServer(u"NotificationClosed"_qs, {3u, 2u}); // dismissed
    signalFromServer(u"NotificationClosed"_qs, {4u, 1u}); // expired, still in the history

    // Signals arrive in order: the closed and the unknown id have been dealt with once the
    // three shown ones have.
    for (uint id : {3u, 9u, 1u, 2u, 4u})
        signalFromServer(u"ActionInvoked"_qs, {id, u"default"_qs});
    ASSERT_TRUE(waitUntil([this] { return clicks.size() >= 3; }));

    using Click = std::pair<std::optional<QUuid>, std::optional<Kind>>;
    // Ids 3 and 9 were invoked ahead of the others, so a click wrongly reported for either would
    // stand at the front of this list. A notification without a record still passes on its kind.
    EXPECT_EQ(clicks,
        (QList<Click> {{kInvoice, Kind::overdue}, {std::nullopt, Kind::timerRunning},
            {std::nullopt, Kind::quoteExpiring}}));
}

// Receives the launcher-entry signal as a taskbar would.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    QList<std::pair<QString, QVariantMap>> updates;

public slots:
    // Connected by signature text, so these parameter types have to match the arguments of the
    // signal.
    void update(const QString &uri, const QVariantMap &properties)
    {
        updates.append({uri, properties});
    }
};

TEST_F(DesktopNotificationsTest, the_taskbar_entry_follows_the_badge)
{
    LauncherListener listener;
    // Empty service and path match the signal from whichever sender and object it comes.
    ASSERT_TRUE(server.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_qs,
        u"Update"_qs, &listener, SLOT(update(QString, QVariantMap))));
    server.interface()->registeredServiceNames();
    DockBadge badge;
    // The badge is still empty here, and the first update expected below is the one for 3, so
    // making the entry must not send one by itself.
    LauncherBadge launcher(&badge, app);

    badge.setText(u"3"_qs);
    badge.setText(QString());
    ASSERT_TRUE(waitUntil([&listener] { return listener.updates.size() >= 2; }));

    const QString uri = u"application://com.brell.brindle.desktop"_qs;
    EXPECT_EQ(listener.updates[0].first, uri);
    EXPECT_EQ(listener.updates[0].second.value(u"count"_qs).toLongLong(), 3);
    EXPECT_EQ(listener.updates[0].second.value(u"count-visible"_qs).toBool(), true);
    // An emptied badge is announced by hiding the count; the number sent along with it is not
    // checked.
    EXPECT_EQ(listener.updates[1].second.value(u"count-visible"_qs).toBool(), false);
}

TEST_F(DesktopNotificationsTest, a_dock_that_starts_later_learns_the_count)
{
    LauncherListener listener;
    ASSERT_TRUE(server.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_qs,
        u"Update"_qs, &listener, SLOT(update(QString, QVariantMap))));
    // A round trip on the listener's connection: the bus has its match rule before the
    // entry speaks, or a busy machine loses the first update.
    server.interface()->registeredServiceNames();
    DockBadge badge;
    // Set before the entry exists, so there is no change for it to hear: the first update has to
    // come from its construction.
    badge.setText(u"12"_qs);
    LauncherBadge launcher(&badge, app);
    ASSERT_TRUE(waitUntil([&listener] { return listener.updates.size() >= 1; }));

    // Asked by the entry's path; answered by this thread's event loop.
    QDBusPendingCall query = server.asyncCall(QDBusMessage::createMethodCall(app.baseService(),
        LauncherBadge::objectPath(), u"com.canonical.Unity.LauncherEntry"_qs, u"Query"_qs));
    ASSERT_TRUE(waitUntil([&query] { return query.isFinished(); }));
    const QDBusMessage reply = query.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.arguments().size(), 2);
    EXPECT_EQ(reply.arguments()[0].toString(), LauncherBadge::applicationURI());
    // A map inside a reply arrives still marshalled as a QDBusArgument, so it is cast before its
    // values can be read.
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments()[1]);
    EXPECT_EQ(properties.value(u"count"_qs).toLongLong(), 12);
    EXPECT_EQ(properties.value(u"count-visible"_qs).toBool(), true);

    // Told again once a dock takes the launcher's name.
    ASSERT_TRUE(server.registerService(u"com.canonical.Unity"_qs));
    ASSERT_TRUE(waitUntil([&listener] { return listener.updates.size() >= 2; }));
    EXPECT_EQ(listener.updates[1].second.value(u"count"_qs).toLongLong(), 12);
}

} // namespace

#include "DesktopNotificationsTest.moc"
