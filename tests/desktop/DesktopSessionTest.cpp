// The app's desktop layer on a desktop of its own (run-in-desktop-session): Debian's dunst
// answers as the notification server and status-notifier-watcher as the tray's watcher, on the
// private session bus. Only the app's side is driven by the test; the servers are real.
#include "app/start/AppDelegate.h"
#include "app/start/AppEnvironment.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/app/start/StartTesting.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScreenGrab.h"
#include "core/documents/DocumentSession.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/notify/LauncherBadge.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/notify/NotificationSettings.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/GeneralSettings.h"
#include "ui/views/time/StatusNotifierItem.h"
#include "ui/views/time/TimerMenu.h"
#include "ui/views/time/TrayTimer.h"
#include "ui/views/time/TrayTimerScene.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// An interface that dunst serves beside the standard one, under the same service name and object
// path.
const QString kDunst = QStringLiteral("org.dunstproject.cmd0");
// Serves as both the service name and the interface name in the calls below.
const QString kTrayWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// sessionBus() returns the one connection that the whole process shares, so its unique name also
// leads to objects that the app registers on it.
QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// A program of Debian's that serves a name on the session bus; stopped when this goes.
class BusServer
{
public:
    BusServer() = default;
    BusServer(const BusServer &) = delete;
    BusServer &operator=(const BusServer &) = delete;
    ~BusServer()
    {
        // Covers a program that failed to start or has already ended, where there is nothing to
        // stop.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // Waiting for the exit frees the bus name, which the next test's server has to claim
        // again. A program that ignores the request for 5 seconds is killed.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Starts `program` and waits until it owns `name`.
    [[nodiscard]] bool start(const QString &program, const QStringList &arguments, const QString &name)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only the server's error output reaches the test's log; its ordinary output is thrown
        // away.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        // A program that can't be started gives false at once, without waiting for a name that
        // nobody would claim.
        return m_process.waitForStarted()
            && waitUntil([&name] { return bus().interface()->isServiceRegistered(name).value(); });
    }

private:
    QProcess m_process;
};

// dbus-monitor's record of every Notify call on the bus.
class NotifyMonitor
{
public:
    NotifyMonitor()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The match rule lets only Notify calls through, which is what allows calls() to count by
        // a plain text search. The constructor returns once the monitor is listening, so a Notify
        // sent after that is recorded.
        m_process.start(QStringLiteral("dbus-monitor"),
            {QStringLiteral("--session"),
                QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',"
                               "member='Notify'")});
        m_process.waitForStarted();
        // It has become a monitor once the bus took its name away.
        waitUntil([this] { return text().contains(QStringLiteral("NameLost")); });
    }
    ~NotifyMonitor()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    QString text()
    {
        // readAll() hands out each byte once and only what has arrived by now, so the pieces are
        // collected in m_text and the caller gets the whole record so far.
        m_text += QString::fromUtf8(m_process.readAll());
        return m_text;
    }
    // Counts the header line that dbus-monitor prints for each message, not the arguments below
    // it.
    qsizetype calls() { return text().count(QStringLiteral("member=Notify")); }

private:
    QProcess m_process;
    QString m_text;
};

// Asks through the standard Properties interface, so dunst's own interface travels as the first
// argument and the property's name as the second. The call blocks until the server replies.
QVariant dunstProperty(const QString &name)
{
    const QDBusReply<QVariant> reply = bus().call(QDBusMessage::createMethodCall(kNotifications,
        kNotificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"))
        << kDunst << name);
    return reply.value();
}

// Blocks for the reply and returns it as it is, so a caller that cares has to tell a ReplyMessage
// from an error by its type.
QDBusMessage dunstCall(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kDunst, method);
    call.setArguments(arguments);
    return bus().call(call);
}

// Invokes the default action of the server's only notification, as a click on it does.
bool clickTheNotification()
{
    // Waits for exactly one notification on display, so index 0 below can mean no other. A caller
    // that posted one earlier has to close it first.
    if (!waitUntil([] { return dunstProperty(QStringLiteral("displayedLength")).toUInt() == 1; }))
        return false;
    // The u suffix matters: D-Bus calls are typed, and this argument goes out as an unsigned
    // integer. A reply shows only that dunst took the call; what the app does in answer has to be
    // awaited separately.
    return dunstCall(QStringLiteral("NotificationAction"), {0u}).type()
        == QDBusMessage::ReplyMessage;
}

// Receives the launcher-entry signal as a dock would.
class DockListener : public QObject
{
    Q_OBJECT

public:
    // In order of arrival, so the last one is what a dock would show now.
    QList<QVariantMap> updates;

public slots:
    void update(const QString &uri, const QVariantMap &properties)
    {
        // The signal is a broadcast and the test subscribes without naming a sender, so entries of
        // other applications are dropped here.
        if (uri == LauncherBadge::applicationURI())
            updates.append(properties);
    }
};

// The app launched in a sandbox on the desktop's session bus, with dunst serving.
class DesktopSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus().isConnected()) << "runs in run-in-desktop-session";
        // dunst owns its name before the app launches, so the app finds a notification server from
        // the start. A failed assertion here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(dunst.start(QStringLiteral("dunst"),
            {QStringLiteral("-config"), QStringLiteral(QUILLMOOR_DUNSTRC)}, kNotifications));
        environment.emplace(sandbox.inputs({}));
        // The delegate keeps to the environment it is given by pointer, so the environment is made
        // first and must outlive it.
        delegate.emplace(&*environment, [](int) { });
        delegate->launch();
        ASSERT_NE(environment->notifications(), nullptr);
    }

    void TearDown() override
    {
        // The reverse of SetUp, since the delegate was given a pointer to the environment. After a
        // SetUp that failed early both are empty and the resets do nothing.
        delegate.reset();
        environment.reset();
        // post() returns a reference, so this assignment replaces the poster for the whole
        // process. The new one captures nothing of the app just destroyed and answers false at
        // once.
        NotificationService::post() = [](const PlannedNotification &,
                                          const NotificationService::Answer &answer) {
            answer(false);
        };
    }

    [[nodiscard]] Context *context() { return environment->store()->viewContext(); }

    // A sent invoice, due a week ago and owing 100.00.
    Document *overdueInvoice(const QString &number, const QString &clientName)
    {
        auto *client = context()->insertNew<Client>();
        client->setName(clientName);
        auto *invoice = context()->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setStatus(DocumentStatus::sent);
        invoice->setNumber(number);
        invoice->setClient(client);
        invoice->setCurrencyCode(QStringLiteral("EUR"));
        // Counted in cents: 10'000 / 100 = 100.00 EUR.
        invoice->setCachedTotalMinorUnits(10'000);
        invoice->setDueDate(QDateTime::currentDateTimeUtc().addDays(-7));
        context()->save();
        return invoice;
    }

    // A half-hour run of the scheduler, waited for until the server has answered.
    void checkAndWait(const QString &key)
    {
        environment->notifications()->check(QDateTime::currentDateTimeUtc());
        // A fatal failure leaves only this helper, not the test that called it, so the test's next
        // steps still run and may fail as well.
        ASSERT_TRUE(waitUntil(
            [this, &key] { return environment->notifications()->shown().contains(key); }));
    }

    // Members are destroyed in reverse order, so the sandbox outlives the environment and dunst is
    // stopped last.
    BusServer dunst;
    StartSandbox sandbox;
    std::optional<AppEnvironment> environment;
    std::optional<AppDelegate> delegate;
};

QString overdueKey(const Document *invoice)
{
    // Has to match the scheduler's key letter for letter: a uuid printed as {ab12...} becomes
    // overdue-AB12..., without braces and in capitals.
    return QStringLiteral("overdue-") + invoice->uuid().toString(QUuid::WithoutBraces).toUpper();
}

TEST_F(DesktopSession, a_due_invoice_is_posted_once_and_its_click_opens_it)
{
    // Listens before the invoice exists, so that not even the first Notify call can slip past the
    // count.
    NotifyMonitor monitor;
    Document *invoice = overdueInvoice(QStringLiteral("INV-7"), QStringLiteral("Smith <b>&</b> Co"));
    const QUuid id = invoice->uuid();

    checkAndWait(overdueKey(invoice));
    // The invoice is still overdue, yet a second run must plan nothing, because it has already
    // been shown.
    EXPECT_TRUE(environment->notifications()->check(QDateTime::currentDateTimeUtc()).isEmpty());
    // That no second call comes can't be waited for as a condition, so a late one gets 300 ms to
    // reach the monitor before the count.
    QTest::qWait(300);
    ASSERT_EQ(monitor.calls(), 1) << monitor.text().toStdString();
    const QString call = monitor.text();
    EXPECT_TRUE(call.contains(QStringLiteral("string \"Quillmoor\"")));
    EXPECT_TRUE(call.contains(QStringLiteral("string \"Invoice INV-7 is overdue\"")));
    // dunst reads bodies as markup: the client's name is escaped, never bold.
    EXPECT_TRUE(call.contains(QStringLiteral("string \"Smith &lt;b&gt;&amp;&lt;/b&gt; Co: ")))
        << call.toStdString();
    // The line break and the runs of spaces are dbus-monitor's own layout of a hint's name and
    // value, so they have to stay exactly as they are.
    EXPECT_TRUE(call.contains(QStringLiteral("string \"desktop-entry\"\n"
                                             "         variant             string \"com.brell.brindle\"")))
        << call.toStdString();

    // Moves away from the invoices first, so that ending up there proves the click did it.
    environment->navigator()->setSection(SidebarSection::clients);
    ASSERT_TRUE(clickTheNotification());
    DocumentsModel *documents = environment->documentsModel();
    ASSERT_TRUE(waitUntil([&] {
        // No session is open until the click has been handled, so the null check comes first on
        // each poll.
        return documents->session() && documents->session()->document()->uuid() == id;
    }));
    EXPECT_EQ(environment->navigator()->section(), SidebarSection::invoices);

    // One whose invoice was deleted meanwhile opens the overdue invoices.
    dunstCall(QStringLiteral("NotificationCloseAll"));
    Document *gone = overdueInvoice(QStringLiteral("INV-8"), QStringLiteral("Jones"));
    checkAndWait(overdueKey(gone));
    // Deleted only after its notification is up, so the click arrives with an invoice that can no
    // longer be found.
    context()->deleteObject(gone);
    context()->save();
    environment->navigator()->setSection(SidebarSection::clients);
    ASSERT_TRUE(clickTheNotification());
    ASSERT_TRUE(waitUntil([&] {
        return environment->navigator()->section() == SidebarSection::invoices
            && documents->invoiceFilter().status == DocumentFilter::Status::overdue;
    }));
    // One call each for INV-7 and INV-8. INV-7 was still overdue during the second run, so posting
    // it again would make 3.
    EXPECT_EQ(monitor.calls(), 2);
}

TEST_F(DesktopSession, the_taskbar_entry_carries_the_count_and_follows_the_switch)
{
    DockListener dock;
    // The empty service and path match any sender and object, and connecting before the invoices
    // exist catches their first update.
    ASSERT_TRUE(bus().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"), &dock, SLOT(update(QString, QVariantMap))));
    overdueInvoice(QStringLiteral("INV-1"), QStringLiteral("Acme"));
    overdueInvoice(QStringLiteral("INV-2"), QStringLiteral("Acme"));
    // -1 means nothing heard yet and 0 a hidden badge, so waiting for 0 can't succeed merely
    // because no signal has come.
    const auto lastCount = [&dock] {
        return dock.updates.isEmpty() ? -1
            : dock.updates.last().value(QStringLiteral("count-visible")).toBool()
            ? dock.updates.last().value(QStringLiteral("count")).toLongLong()
            : 0;
    };
    // No scheduler run is started here: saving the two invoices has to be enough to bring the
    // count to 2.
    ASSERT_TRUE(waitUntil([&] { return lastCount() == 2; }));

    // The General pane's switch.
    QWidget window;
    DialogPresenter presenter(&window);
    GeneralSettings pane(environment->business(), environment->settings(), &presenter);
    pane.show();
    QCheckBox *badgeSwitch = pane.switchBox(NotificationSettings::dockBadgeKey);
    // The switch has to start on, or the first click below would turn the badge on instead of off.
    ASSERT_TRUE(badgeSwitch->isChecked());
    QTest::mouseClick(badgeSwitch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lastCount() == 0; }));
    QTest::mouseClick(badgeSwitch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lastCount() == 2; }));

    // A dock that starts now asks the entry.
    QDBusPendingCall query = bus().asyncCall(QDBusMessage::createMethodCall(bus().baseService(),
        LauncherBadge::objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Query")));
    ASSERT_TRUE(waitUntil([&query] { return query.isFinished(); }));
    const QDBusMessage answer = query.reply();
    // The answer has the shape of the Update signal, first the URI and then the properties, so the
    // size is checked before the second argument is read.
    ASSERT_EQ(answer.arguments().size(), 2) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QVariantMap>(answer.arguments()[1]).value(QStringLiteral("count")), 2);
}

TEST_F(DesktopSession, a_tray_watcher_started_after_the_app_gets_the_timer)
{
    // Gives the tooltip its text further down: 1 overdue invoice.
    overdueInvoice(QStringLiteral("INV-3"), QStringLiteral("Acme"));
    MenuBarTimer timer(environment->timeTracker());
    // Whether there is a tray is passed as a function, not as a value, because the answer changes
    // while the scene lives.
    TrayTimerScene scene(&timer, environment->settings(), nullptr,
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, environment->dockBadge());
    scene.watchTrayHosts();
    ASSERT_EQ(scene.tray(), nullptr) << "no tray on this desktop yet";
    EXPECT_FALSE(scene.hasTray());

    // Declared after the scene, so the watcher is stopped while the scene still exists.
    BusServer watcher;
    ASSERT_TRUE(watcher.start(QStringLiteral("status-notifier-watcher"), {}, kTrayWatcher));
    ASSERT_TRUE(waitUntil([&scene] { return scene.statusNotifierItem() != nullptr; }));
    const QString service = scene.statusNotifierItem()->serviceName();
    // The watcher lists the item.
    ASSERT_TRUE(waitUntil([&service] {
        const QDBusMessage reply = bus().call(QDBusMessage::createMethodCall(kTrayWatcher,
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
            << kTrayWatcher << QStringLiteral("RegisteredStatusNotifierItems"));
        // The property comes wrapped in a D-Bus variant. A reply without one casts to an empty
        // list, so the loop simply asks again.
        const QStringList items
            = qdbus_cast<QStringList>(reply.arguments().value(0).value<QDBusVariant>().variant());
        // Searches for the service name inside each entry, since an entry may hold more than the
        // name. Exactly one match means the item was registered once.
        return items.filter(service).size() == 1;
    }));
    EXPECT_TRUE(scene.hasTray());

    // What a host reads and does, over the bus.
    const auto itemCall = [&service](const QString &interface, const QString &method,
                              const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, StatusNotifierItem::objectPath(), interface, method);
        call.setArguments(arguments);
        // Caller and item are in the same process, so the call is sent without blocking and its
        // reply is polled for. Errors come back as a message too, so a caller that needs the
        // answer checks its type.
        QDBusPendingCall pending = bus().asyncCall(call);
        waitUntil([&pending] { return pending.isFinished(); });
        return pending.reply();
    };
    const QDBusMessage tip = itemCall(QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")});
    ASSERT_EQ(tip.type(), QDBusMessage::ReplyMessage) << tip.errorMessage().toStdString();
    StatusNotifierToolTip shown;
    // Unwraps in layers: the reply holds a variant, the variant holds a raw D-Bus structure, and
    // the stream operator reads that into the tooltip's fields.
    tip.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>() >> shown;
    EXPECT_EQ(shown.title, QStringLiteral("Quillmoor"));
    EXPECT_EQ(shown.text, QStringLiteral("1 overdue invoice"));

    // A click at x = 1200, y = 30, close enough to the right edge for the popup's placement to
    // matter.
    itemCall(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {1200, 30});
    TimerMenu *popup = scene.tray()->popup();
    ASSERT_TRUE(waitUntil([popup] { return popup->isVisible(); }));
    ScreenGrab::grab(*popup, QStringLiteral("tray-item-popup.png"));
    popup->findChild<QPushButton *>(QStringLiteral("startTimer"))->click();
    ASSERT_TRUE(waitUntil([this] { return environment->timeTracker()->running() != nullptr; }));
    // Waits until the popup has switched to its running state, because its width is measured right
    // after.
    ASSERT_TRUE(waitUntil([popup] {
        return popup->findChild<QPushButton *>(QStringLiteral("stopTimer"))->isVisible();
    }));
    // right() is left + width - 1, so 1279 is the last column of a screen 1280 wide: a popup 280
    // wide may start at 1000 at most.
    EXPECT_LE(popup->geometry().right(), 1279) << "placed again as it changed its size";
    popup->findChild<QPushButton *>(QStringLiteral("stopTimer"))->click();
    ASSERT_TRUE(waitUntil([this] { return environment->timeTracker()->running() == nullptr; }));

    itemCall(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"), {600, 30});
    EXPECT_TRUE(waitUntil([&scene] { return scene.tray()->contextMenu()->isVisible(); }));
    // Closes the menu so that none is left open when the scene goes.
    scene.tray()->contextMenu()->hide();
}

} // namespace

#include "DesktopSessionTest.moc"
