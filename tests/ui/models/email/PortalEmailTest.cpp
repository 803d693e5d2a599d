/*
 * Checks the hand-off through the desktop portal's Email interface against a fake portal on a
 * private message bus. The test's thread is the app and talks over the "app" connection; the fake
 * lives in a second thread behind the "portal" connection, so calls really cross the bus and one
 * side can wait while the other runs. A call to ComposeEmail is recorded under a mutex, answered
 * with a request handle, and settled by a later Response signal that carries the chosen code.
 * TearDown has to let go of a held portal before it waits for that thread.
 */
#include "ui/models/email/PortalEmail.h"

#include "ui/models/email/MailHandoff.h"
#include "ui/models/email/PortalEmailWatch.h"
#include "ui/pdf/TemporaryPDFs.h"

#include "tests/support/PrivateBus.h"
#include "tests/ui/models/email/HandoffTesting.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop portal's Email interface as a portal would answer it, on a thread of its own so
// that it can be slow to answer.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
    Q_PROPERTY(uint version READ version)

public:
    FakePortal(QDBusConnection bus, uint version, uint response)
        : m_bus(std::move(bus))
        , m_version(version)
        , m_response(response)
    { }

    // A held portal answers the version only once let go, like one that is still starting.
    uint version() const
    {
        // Blocks the portal's thread only, in the middle of a property read; the app's thread is
        // free to run its event loop.
        if (m_held)
            m_letGo.acquire();
        return m_version;
    }
    void hold() { m_held = true; }
    void letGo()
    {
        // The exchange allows one release for each hold, so TearDown may call this again after a
        // test already has. Reads that come later find the flag cleared and don't wait.
        if (m_held.exchange(false))
            m_letGo.release();
    }

    // What the last call carried; the attachments as the bytes read from their descriptors.
    struct Call
    {
        QVariantMap options;
        QList<QByteArray> files;
    };
    // Returns a copy made under the lock, since the portal's thread writes the record while the
    // test's thread reads it.
    Call lastCall() const
    {
        QMutexLocker locker(&m_mutex);
        return m_call;
    }

public slots:
    // Qt fills in the trailing QDBusMessage itself; it is not part of the D-Bus signature and is
    // used here to learn who called.
    QDBusObjectPath ComposeEmail(
        const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        Call call {options, {}};
        QList<QDBusUnixFileDescriptor> descriptors;
        if (options.contains(QStringLiteral("attachment_fds"))) {
            // A list of descriptors inside the options map arrives still marshalled, as a
            // QDBusArgument, and has to be unpacked by hand. It is then taken out of the recorded
            // options, where only plain values remain.
            options.value(QStringLiteral("attachment_fds")).value<QDBusArgument>() >> descriptors;
            call.options.remove(QStringLiteral("attachment_fds"));
        }
        for (const QDBusUnixFileDescriptor &descriptor : std::as_const(descriptors)) {
            QByteArray bytes(64, '\0');
            // Reads at offset 0 whatever the descriptor's own position is, and at most 64 bytes,
            // which is enough for the short test files. A failed read is recorded as empty bytes.
            const ssize_t read = ::pread(descriptor.fileDescriptor(), bytes.data(), bytes.size(), 0);
            bytes.resize(read < 0 ? 0 : read);
            call.files.append(bytes);
        }
        {
            QMutexLocker locker(&m_mutex);
            m_call = call;
        }
        // The request path is built from the caller's unique name without its colon and with dots
        // as underscores, followed by the caller's token: ":1.5" gives ".../request/1_5/<token>".
        // The app can thus know the path before the reply arrives.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = QStringLiteral("%1/request/%2/%3")
                                   .arg(kPortalPath, sender,
                                       options.value(QStringLiteral("handle_token")).toString());
        // The answer follows the reply, as with a portal that asks the mail app first.
        QTimer::singleShot(0, this, [this, handle] {
            QDBusMessage response = QDBusMessage::createSignal(handle,
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The response code comes first, 0 for success, then a map of results, which is empty
            // here.
            response << m_response << QVariantMap();
            m_bus.send(response);
        });
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
    uint m_version;
    uint m_response;
    // Set from the test's thread and read in the portal's, hence atomic.
    std::atomic<bool> m_held = false;
    // Mutable because version() is const and still has to wait on it.
    mutable QSemaphore m_letGo;
    mutable QMutex m_mutex;
    Call m_call;
};

// A private message bus with, on request, a fake portal served from its own thread.
class PortalEmailTest : public ::testing::Test
{
protected:
    // Without dbus-daemon the test is skipped, but TearDown still runs, so it has to cope with a
    // missing portal.
    void SetUp() override
    {
        if (!PrivateBus::isAvailable())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.start());
        m_address = m_bus.address();
        m_app = QDBusConnection::connectToBus(m_address, QStringLiteral("app"));
        ASSERT_TRUE(m_app.isConnected());
        // Qt can only put a list of descriptors into a message once its type is registered.
        qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    }

    void TearDown() override
    {
        if (m_portal) {
            // Comes first: a thread still blocked in version() would never reach its event loop
            // again, and the wait below would not end.
            m_portal->letGo();
            QDBusConnection(QStringLiteral("portal")).unregisterObject(kPortalPath);
            // The object belongs to the other thread, so it is deleted there; a deletion still
            // pending when the thread finishes is carried out then.
            m_portal->deleteLater();
            m_thread.quit();
            // A QThread must not be destroyed while it is running.
            m_thread.wait();
        }
        // Connection names are shared by the whole process. Left in place, the next test's
        // connectToBus would get this old connection back instead of one to its own bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_bus.stop();
    }

    // Call it at most once per test. A failed ASSERT in here returns to the test, which then goes
    // on.
    void startPortal(uint version, uint response)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
        ASSERT_TRUE(bus.isConnected());
        // Created without a parent, as moveToThread refuses an object that has one.
        m_portal = new FakePortal(bus, version, response);
        m_thread.start();
        m_portal->moveToThread(&m_thread);
        ASSERT_TRUE(bus.registerObject(kPortalPath, m_portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // The name is claimed last, so whoever sees it appear finds the object already registered.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    PrivateBus m_bus;
    QString m_address;
    // QDBusConnection has no default constructor; SetUp replaces this placeholder.
    QDBusConnection m_app {QString()};
    QThread m_thread;
    FakePortal *m_portal = nullptr;
};

} // namespace

// The machine's own portal, had it one installed, would answer in the fake's place.
TEST_F(PortalEmailTest, the_bus_starts_none_of_the_machines_services)
{
    const QDBusReply<QStringList> names = m_app.interface()->activatableServiceNames();

    ASSERT_TRUE(names.isValid()) << names.error().message().toStdString();
    EXPECT_EQ(names.value(), QStringList {QStringLiteral("org.freedesktop.DBus")});
}

// Neither a bus without the portal nor a portal of version 2 counts as available; the tests that
// expect success use version 4.
TEST_F(PortalEmailTest, is_used_from_version_three)
{
    EXPECT_FALSE(QCoro::waitFor(PortalEmail::available(m_app))) << "no portal";

    startPortal(2, 0);

    EXPECT_FALSE(QCoro::waitFor(PortalEmail::available(m_app)));
}

TEST_F(PortalEmailTest, a_portal_slow_to_answer_never_holds_up_the_app)
{
    startPortal(4, 0);
    m_portal->hold();
    QTemporaryDir home;
    TemporaryPDFs folders(home.filePath(QStringLiteral("root")));

    // The task starts running at once and has to come back at its first wait for the portal. Were
    // the version read with a blocking call, this line would hang, since letGo() comes only after
    // it.
    QCoro::Task<> handOff = MailHandoff::composeInEmailApp({}, {}, m_app, folders);
    EXPECT_FALSE(handOff.isReady()) << "back in the event loop while the portal thinks";
    m_portal->letGo();

    EXPECT_EQ(failureOf(std::move(handOff)), QString()) << "the portal took it";
}

TEST_F(PortalEmailTest, the_watch_follows_the_portal_onto_and_off_the_bus)
{
    PortalEmailWatch watch(m_app);
    // The spy is attached before the event loop runs again, so the watch's first answer is not
    // missed.
    QSignalSpy answered(&watch, &PortalEmailWatch::answered);
    // Each answer is a bus round trip through two threads; a loaded machine can take seconds.
    constexpr int kAnswerWithin = 20000;
    ASSERT_TRUE(answered.wait(kAnswerWithin));
    EXPECT_FALSE(watch.isAvailable());

    startPortal(4, 0);
    ASSERT_TRUE(answered.wait(kAnswerWithin));
    EXPECT_TRUE(watch.isAvailable());
    EXPECT_TRUE(MailHandoff::canCompose({}, {}, &watch));

    // Gives up only the name; the object and its thread stay, so the watch has to react to the
    // name's owner going away.
    ASSERT_TRUE(QDBusConnection(QStringLiteral("portal"))
                    .unregisterService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(answered.wait(kAnswerWithin));
    EXPECT_FALSE(watch.isAvailable());
}

TEST_F(PortalEmailTest, carries_addresses_texts_and_open_files)
{
    startPortal(4, 0);
    QTemporaryDir home;
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    TemporaryPDFs folders(home.filePath(QStringLiteral("root")));
    const QString file = QDir(folders.makeFolder()).filePath(QStringLiteral("O'Neil INV-9.pdf"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.7 nine");
    pdf.close();
    const EmailMessage message {{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")},
        QStringLiteral("Invoice INV-9"), QStringLiteral("Hello\n")};

    ASSERT_TRUE(QCoro::waitFor(PortalEmail::available(m_app)));
    EXPECT_EQ(failureOf(MailHandoff::composeInEmailApp(message, {file}, m_app, folders)), QString());

    const FakePortal::Call call = m_portal->lastCall();
    EXPECT_EQ(call.options.value(QStringLiteral("addresses")).toStringList(), message.recipients);
    EXPECT_EQ(call.options.value(QStringLiteral("subject")).toString(), message.subject);
    EXPECT_EQ(call.options.value(QStringLiteral("body")).toString(), message.body);
    // The recipients go into the list option alone, not into the one for a single address as well.
    EXPECT_FALSE(call.options.contains(QStringLiteral("address")));
    // The fake read these bytes from the passed descriptor, so the file arrived open and from its
    // start, whatever its name holds.
    EXPECT_EQ(call.files, QList<QByteArray> {"%PDF-1.7 nine"});
}

TEST_F(PortalEmailTest, a_response_other_than_zero_is_a_failure)
{
    // The call itself succeeds and only the later Response reports code 1, so the hand-off must
    // wait for the signal and not settle for the reply.
    startPortal(4, 1);
    QTemporaryDir home;
    TemporaryPDFs folders(home.filePath(QStringLiteral("root")));

    EXPECT_EQ(failureOf(MailHandoff::composeInEmailApp({}, {}, m_app, folders)),
        QStringLiteral("Quillmoor couldn't open the email in your email app."));
}

#include "PortalEmailTest.moc"
