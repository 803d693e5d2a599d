#include "core/backup/Backups.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Store.h"
#include "core/sync/CloudAccess.h"
#include "core/sync/SyncEngine.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "tests/ui/models/lock/PamTesting.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/lock/PasswordPrompt.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/views/sync/SyncSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace {

// Set for the process the test starts: the folder its run works in.
constexpr char kRunFolder[] = "QUILLMOOR_HUNG_FOLDER_RUN";

// Every call into the sync folder hangs for good, as on a share whose server went away.
std::atomic<int> g_folderLooks = 0;

void hangForGood(QStringView call, const QString &)
{
    if (call == u"look")
        ++g_folderLooks;
    for (;;)
        QThread::sleep(1);
}

class TypedSecret final : public PasswordPrompt
{
public:
    QCoro::Task<std::optional<QByteArray>> askPassword(QString) override
    {
        co_return QByteArray("secret");
    }
};

bool turnLoopUntil(const std::function<bool()> &done, int ms = 20000)
{
    const QDeadlineTimer until(ms);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QCoro::Task<> backUpInto(BackupsModel &backups, std::optional<QString> &made, bool &done)
{
    made = co_await backups.backUpNow(false, QDateTime::currentDateTimeUtc());
    done = true;
}

qsizetype clientsInLibrary(const QString &data)
{
    Store::Options options = BackupsTesting::quietStore();
    Store store(DataModel::model(), Store::Location::directory(data), options);
    FetchRequest request;
    request.entityName = QStringLiteral("Client");
    return store.viewContext()->count(request);
}

// The app's side, in a process of its own that the test below starts: the sync model and the
// engine look at a folder that hangs, the Sync pane shows ten times (more than Qt's shared pool
// has threads), a backup is made and the lock is opened with the password, and then everything
// closes as at quitting and the process ends.
TEST(HungSyncFolder, run_in_a_process_of_its_own)
{
    const QString root = qEnvironmentVariable(kRunFolder);
    if (root.isEmpty())
        GTEST_SKIP() << "Started by the test below, in a process of its own.";
    const QString data = root + QStringLiteral("/data");
    const QString shared = root + QStringLiteral("/shared");
    QDir().mkpath(data);
    QDir().mkpath(shared);
    auto settings
        = std::make_unique<QSettings>(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings->setValue(SyncModel::Keys::enabled.toString(), true);
    settings->setValue(SyncModel::Keys::folder.toString(), shared);
    settings->setValue(AppLock::Keys::enabled(), true);
    auto store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(data), BackupsTesting::quietStore());
    store->viewContext()->insertNewObject(u"Client");
    store->save();
    BackupsTesting::FakePanels panels;
    BackupsTesting::FakeFileManager files;
    auto backups
        = std::make_unique<BackupsModel>(store.get(), data, settings.get(), &panels, &files);
    SyncModel::checkAvailability = [](std::optional<QString> folder) {
        return CloudAccess::availability(std::move(folder), &hangForGood);
    };
    // Its first check starts at once, as at launch.
    auto sync = std::make_unique<SyncModel>(
        store.get(), settings.get(), backups.get(), nullptr, true, true);
    auto engine = std::make_unique<SyncEngine>(store.get(), data, shared);
    engine->fileSystem.status = [](const QString &path, quint64 &) {
        hangForGood(u"status", path);
        return 0;
    };
    engine->fileSystem.access = &hangForGood;
    engine->start();
    auto pane = std::make_unique<SyncSettings>(sync.get(), nullptr);
    const int showings = std::max(10, QThreadPool::globalInstance()->maxThreadCount() + 1);
    for (int shown = 0; shown < showings; ++shown) {
        pane->show();
        QCoreApplication::processEvents();
        pane->hide();
    }

    std::optional<QString> made;
    bool backedUp = false;
    (void)backUpInto(*backups, made, backedUp);
    // Expectations from here on: the run goes on to quitting whatever failed.
    EXPECT_TRUE(turnLoopUntil([&] { return backedUp; }));
    EXPECT_TRUE(made && QFileInfo::exists(*made));
    const std::optional<BackupInfo> info = made ? Backups::describedInfo(*made) : std::nullopt;
    EXPECT_EQ(info ? info->counts.value(QStringLiteral("Client")) : 0, 1);

    const PamTesting::PamConfig pam(PamTesting::kChecker);
    TypedSecret password;
    auto lock = std::make_unique<AppLock>(settings.get(), false);
    lock->setPasswordPrompt(&password);
    lock->setPamAuthenticator(pam.authenticator());
    lock->lock();
    EXPECT_TRUE(lock->isLocked());
    (void)lock->unlock();
    EXPECT_TRUE(turnLoopUntil([&] { return !lock->isLocked(); })) << lock->failure().toStdString();

    // However often the pane asked, one check of the folder hangs.
    EXPECT_EQ(g_folderLooks, 1);

    std::puts("quitting");
    std::fflush(stdout);
    // In the order the app closes them; the library is closed last.
    lock.reset();
    pane.reset();
    engine.reset();
    sync.reset();
    backups.reset();
    store.reset();
    settings.reset();
}

// The whole run in a real process: however many folder calls hang, the backup is made, the
// password is checked, and the process ends within a few seconds of quitting with the library
// whole.
TEST(HungSyncFolder, backups_unlocking_and_quitting_wait_for_no_folder_call)
{
    if (!qEnvironmentVariableIsEmpty(kRunFolder))
        GTEST_SKIP() << "This is the process the test starts.";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRunFolder), root.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=HungSyncFolder.run_in_a_process_of_its_own")});
    ASSERT_TRUE(run.waitForStarted());
    QByteArray output;
    const QDeadlineTimer until(120000);
    while (
        !output.contains("quitting\n") && run.state() == QProcess::Running && !until.hasExpired()) {
        run.waitForReadyRead(100);
        output += run.readAllStandardOutput();
    }
    if (!output.contains("quitting\n")) {
        run.kill();
        run.waitForFinished();
        FAIL() << "The run never came to quitting: " << output.toStdString();
    }

    const bool ended = run.waitForFinished(5000);
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    output += run.readAllStandardOutput();

    EXPECT_TRUE(ended);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(clientsInLibrary(root.filePath(QStringLiteral("data"))), 1);
}

} // namespace
