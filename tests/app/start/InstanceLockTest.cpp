/*
 * Checks that one data folder serves one running app at a time, and what a start does when the
 * folder is taken: it is refused, hands over to the running app, or waits with --relaunch. Some
 * starts are AppEnvironment objects inside the test, others are the real program run through
 * QProcess in the same sandbox, so both compete for one folder. The last test follows a staged
 * restore through three successive starts.
 */
#include "app/start/AppEnvironment.h"
#include "app/start/InstanceActivation.h"
#include "app/start/InstanceLock.h"
#include "StartTesting.h"
#include "core/backup/Backups.h"
#include "core/store/Store.h"
#include "tests/support/PrivateBus.h"
#include "ui/models/sync/SyncModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Whether some process holds the data folder, asked without keeping it.
bool heldElsewhere(const QString &directory)
{
    // A probe that does get the folder gives it up on return, so asking leaves it free. A holder
    // in this same process counts as well.
    InstanceLock probe;
    return !probe.acquire(directory);
}

// Looks at the condition before the clock, so one that already holds succeeds even with a timeout
// of 0. It sleeps between looks and runs no event loop, so it suits conditions that other
// processes bring about.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TEST(InstanceLock, one_app_per_data_folder_and_a_second_start_is_refused)
{
    StartSandbox sandbox;
    // Optional, so that reset() can end this run midway while the sandbox and its folder stay.
    std::optional<AppEnvironment> first(std::in_place, sandbox.inputs({}));
    ASSERT_NE(first->store(), nullptr);
    const QString directory = *first->dataDirectory();
    EXPECT_TRUE(heldElsewhere(directory));

    AppEnvironment second(sandbox.inputs({}));
    // A refused environment can still be asked: it has no store, and its error is the text the
    // program prints after "quillmoor: ".
    EXPECT_FALSE(second.holdDataFolder());
    EXPECT_EQ(second.store(), nullptr);
    EXPECT_EQ(second.storeError(), "Quillmoor is already running with this data folder.");

    // The real program says so and opens nothing.
    QProcess program;
    program.setProcessEnvironment(sandbox.programEnvironment());
    program.start(QStringLiteral(QUILLMOOR_BINARY), {});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray said;
    // Output may arrive in pieces, so it is gathered up to the first line end, for at most 200
    // waits of 100 ms, about 20 seconds.
    for (int waited = 0; waited < 200 && !said.contains('\n'); ++waited) {
        program.waitForReadyRead(100);
        said += program.readAllStandardError();
    }
    EXPECT_TRUE(said.contains("quillmoor: Quillmoor is already running with this data folder."))
        << said.constData();
    program.kill();
    program.waitForFinished();

    // A start in the background has no one to ask: it ends at once.
    QProcess background;
    background.setProcessEnvironment(sandbox.programEnvironment());
    background.start(QStringLiteral(QUILLMOOR_BINARY), {QStringLiteral("--background")});
    EXPECT_TRUE(background.waitForFinished(30000));
    EXPECT_EQ(background.exitCode(), 0);

    first.reset();
    EXPECT_FALSE(heldElsewhere(directory)) << "released when the run ends";
}

// The real program: a start on a library that an app started in the background holds hands
// over to it and ends at once, where it would otherwise wait on its message.
TEST(InstanceLock, a_second_start_hands_over_to_the_running_app)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    StartSandbox sandbox;
    // The temporary environment ends with this statement, so this process no longer holds the
    // folder when the program starts.
    const QString directory = *AppEnvironment(sandbox.inputs({})).dataDirectory();
    QProcessEnvironment environment = sandbox.programEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // A connection of the test's own to the private bus, used only to see when the app's name
    // appears there.
    QDBusConnection watcher
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("instance-watcher"));
    ASSERT_TRUE(watcher.isConnected());

    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(QStringLiteral(QUILLMOOR_BINARY), {QStringLiteral("--background")});
    ASSERT_TRUE(running.waitForStarted());
    // The second start must come after the name is registered; before that it would find nobody to
    // hand over to.
    EXPECT_TRUE(waitUntil(
        [&] {
            return watcher.interface()->isServiceRegistered(
                InstanceActivation::serviceName(directory));
        },
        30000))
        << running.readAllStandardError().constData();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(QUILLMOOR_BINARY), {});
    EXPECT_TRUE(second.waitForFinished(30000)) << "no message left waiting";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);

    // Reached even when the expectations above failed, so a second start that still hangs is ended
    // here.
    second.kill();
    second.waitForFinished();
    running.terminate();
    EXPECT_TRUE(running.waitForFinished(30000));
    QDBusConnection::disconnectFromBus(QStringLiteral("instance-watcher"));
}

TEST(InstanceLock, a_relaunch_starts_once_the_app_before_it_has_ended)
{
    StartSandbox sandbox;
    std::optional<AppEnvironment> first(std::in_place, sandbox.inputs({}));
    ASSERT_NE(first->store(), nullptr);
    const QString directory = *first->dataDirectory();

    QProcess relaunched;
    relaunched.setProcessEnvironment(sandbox.programEnvironment());
    relaunched.start(QStringLiteral(QUILLMOOR_BINARY), {QStringLiteral("--relaunch")});
    ASSERT_TRUE(relaunched.waitForStarted());
    // Here false is the wanted answer: after 1.5 seconds the program is still running, as first
    // holds the folder.
    EXPECT_FALSE(relaunched.waitForFinished(1500)) << "it waits for the folder";

    first.reset();
    // With first gone, a held folder can only mean that the relaunched program took it.
    EXPECT_TRUE(waitUntil([&] { return heldElsewhere(directory); }, 30000))
        << "the new run takes the folder";
    EXPECT_EQ(relaunched.state(), QProcess::Running);
    relaunched.terminate();
    EXPECT_TRUE(relaunched.waitForFinished(30000));
    EXPECT_FALSE(heldElsewhere(directory));
}

TEST(InstanceLock, a_restore_applied_at_launch_leaves_its_message_once)
{
    StartSandbox sandbox;
    QString zip;
    QString directory;
    {
        // The scope ends this run before the next begins, since a staged restore is applied at a
        // start.
        AppEnvironment first(sandbox.inputs({}));
        ASSERT_NE(first.store(), nullptr);
        directory = *first.dataDirectory();
        // The counts are handed in, not read from the library, and the message below repeats them:
        // Document 2 and Client 1 become "2 documents, 1 client."
        zip = Backups::create(first.store()->filePath(), sandbox.path("chosen"), false, "1.0",
            {{"Document", 2}, {"Client", 1}}, QDateTime::currentDateTimeUtc());
        (void)Backups::stageRestore(zip, directory);
        SyncModel::turnOffForRestore(*first.settings());
        first.settings()->sync();
    }
    {
        AppEnvironment second(sandbox.inputs({}));
        const std::optional<BackupsModel::Message> message = second.restoreMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, "Backup Restored");
        EXPECT_TRUE(message->text.contains("2 documents, 1 client."));
        EXPECT_TRUE(message->text.contains("“Before Restore” backup in Settings › Backups."));
        EXPECT_TRUE(message->text.endsWith(
            "Turn it on again in Settings › Sync when you're ready."));
        // The marker is gone once the message was made, yet sync stays off until the user turns it
        // on.
        EXPECT_FALSE(second.settings()->contains("iCloudSyncOffForRestore"));
        EXPECT_FALSE(SyncModel::wantsSync(*second.settings()));
    }
    AppEnvironment third(sandbox.inputs({}));
    EXPECT_EQ(third.restoreMessage(), std::nullopt);
}

} // namespace
