#include "core/sync/SyncEngine.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/SyncTables.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncStatusTracker.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the event loop until `done` or `ms` passed; whether it got done.
bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

Store::Options engineStoreOptions()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// How many clients the library's file holds.
qsizetype storedClients(Store &store)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Client");
    return store.newContext()->fetch(request).size();
}

// A safety backup that takes a while, as one into a busy backup folder does; notes what the
// library held when it ended.
QCoro::Task<> slowBackup(Store &store, qsizetype &clientsAtBackup)
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(300);
    co_await qCoro(&wait, &QTimer::timeout);
    clientsAtBackup = storedClients(store);
}

// One computer's library with its engine on the shared folder.
struct Computer
{
    Computer(const QString &data, const QString &shared)
        : store(DataModel::model(), Store::Location::directory(data), engineStoreOptions())
    {
        auto timer = std::make_unique<ManualTimer>();
        saveTimer = timer.get();
        engine = std::make_unique<SyncEngine>(&store, data, shared, std::move(timer));
        QObject::connect(engine.get(), &SyncEngine::syncEvent,
            [this](const SyncEvent &event) { events.push_back(event); });
        QObject::connect(engine.get(), &SyncEngine::accountChanged, [this] { ++accountChanges; });
    }

    // Starts, or asks for a run, and waits for it.
    bool run(int ms = 5000)
    {
        const int before = engine->runs();
        if (engine->isStarted())
            engine->syncNow();
        else
            engine->start();
        return waitUntil([&] { return engine->runs() > before && !engine->isRunning(); }, ms);
    }
    // The error of the last ended event of `kind`.
    [[nodiscard]] std::optional<SyncError> lastError(SyncEvent::Kind kind) const
    {
        for (auto event = events.crbegin(); event != events.crend(); ++event) {
            if (event->kind == kind && event->endDate)
                return event->error;
        }
        return std::nullopt;
    }
    [[nodiscard]] QString device()
    {
        return SyncTables(store).value(QStringLiteral("export.device")).value_or(QString());
    }

    Store store;
    ManualTimer *saveTimer = nullptr;
    std::unique_ptr<SyncEngine> engine;
    std::vector<SyncEvent> events;
    int accountChanges = 0;
};

class SyncEngineTest : public ::testing::Test
{
protected:
    SyncEngineTest() { QDir().mkpath(shared()); }

    [[nodiscard]] QString path(const char *name) const
    {
        return m_root.filePath(QString::fromLatin1(name));
    }
    [[nodiscard]] QString shared() const { return path("shared"); }

    QTemporaryDir m_root;
};

struct ErrnoRow
{
    int error;
    SyncError::Kind kind;
};

TEST_F(SyncEngineTest, failures_of_the_folder_read_as_the_status_words)
{
    const ErrnoRow rows[] = {
        {ENOENT, SyncError::Kind::folderUnavailable},
        {ENOTCONN, SyncError::Kind::folderUnavailable},
        {ESTALE, SyncError::Kind::folderUnavailable},
        {EIO, SyncError::Kind::folderUnavailable},
        {EAGAIN, SyncError::Kind::folderBusy},
        {EACCES, SyncError::Kind::permissionDenied},
        {EPERM, SyncError::Kind::permissionDenied},
        {EROFS, SyncError::Kind::permissionDenied},
        {ENOSPC, SyncError::Kind::diskFull},
        {EDQUOT, SyncError::Kind::diskFull},
    };
    Computer computer(path("data"), shared());
    int current = 0;
    computer.engine->fileSystem.status = [&](const QString &, quint64 &) { return current; };
    for (const ErrnoRow &row : rows) {
        SCOPED_TRACE(row.error);
        current = row.error;
        ASSERT_TRUE(computer.run());
        const std::optional<SyncError> error = computer.lastError(SyncEvent::Kind::setup);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.kind);
    }

    // The real calls: a missing folder, and a file in its place.
    Computer missing(path("other"), path("nowhere"));
    ASSERT_TRUE(missing.run());
    EXPECT_EQ(missing.lastError(SyncEvent::Kind::setup)->kind(), SyncError::Kind::folderUnavailable);
    QFile file(path("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Computer plain(path("third"), path("plain"));
    ASSERT_TRUE(plain.run());
    EXPECT_EQ(plain.lastError(SyncEvent::Kind::setup)->kind(), SyncError::Kind::folderUnavailable);
}

TEST_F(SyncEngineTest, a_run_reports_each_phase_twice_and_a_good_run_clears_a_failure)
{
    Computer computer(path("data"), shared());
    computer.store.viewContext()->insertNewObject(u"Client");
    computer.store.save();
    bool full = true;
    const SyncEngine::FileSystem real = SyncEngine::systemFileSystem();
    computer.engine->fileSystem.status = [&](const QString &folder, quint64 &device) {
        return full ? ENOSPC : real.status(folder, device);
    };
    SyncStatusTracker tracker;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent,
        [&](const SyncEvent &event) { tracker.apply(event); });

    ASSERT_TRUE(computer.run());
    EXPECT_EQ(tracker.state().title(), SyncState::describing(SyncError(SyncError::Kind::diskFull)).title());
    EXPECT_TRUE(tracker.state().needsAttention());

    full = false;
    computer.events.clear();
    ASSERT_TRUE(computer.run());

    ASSERT_EQ(computer.events.size(), 6u);
    const SyncEvent::Kind order[] = {
        SyncEvent::Kind::setup, SyncEvent::Kind::exportChanges, SyncEvent::Kind::importChanges};
    for (int phase = 0; phase < 3; ++phase) {
        const SyncEvent &started = computer.events[size_t(phase * 2)];
        const SyncEvent &ended = computer.events[size_t(phase * 2 + 1)];
        EXPECT_EQ(started.kind, order[phase]);
        EXPECT_FALSE(started.endDate);
        EXPECT_EQ(ended.id, started.id);
        EXPECT_TRUE(ended.endDate);
        EXPECT_TRUE(ended.succeeded);
    }
    EXPECT_FALSE(tracker.state().needsAttention());
    EXPECT_TRUE(tracker.lastSynced());
    EXPECT_EQ(SyncFolder(shared()).sequences(QUuid(computer.device())).size(), 1);
}

TEST_F(SyncEngineTest, another_folder_identity_changes_the_account_once_and_enrols_anew)
{
    Computer computer(path("data"), shared());
    ASSERT_TRUE(computer.run());
    const QString first = computer.device();
    ASSERT_FALSE(first.isEmpty());

    ASSERT_TRUE(QDir(SyncFolder(shared()).root()).removeRecursively());
    QDir().mkpath(SyncFolder(shared()).root());
    QFile identity(SyncFolder(shared()).root() + QStringLiteral("/Folder.json"));
    ASSERT_TRUE(identity.open(QIODevice::WriteOnly));
    identity.write(R"({"format":"Quillmoor Sync","version":1,"folder":")"
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + "\"}");
    identity.close();
    ASSERT_TRUE(computer.run());
    ASSERT_TRUE(computer.run());

    EXPECT_EQ(computer.accountChanges, 1);
    EXPECT_NE(computer.device(), first);
    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::exportChanges));
}

TEST_F(SyncEngineTest, another_chosen_folder_is_set_up_at_the_next_run_even_on_another_disk)
{
    auto computer = std::make_unique<Computer>(path("data"), shared());
    computer->store.viewContext()->insertNewObject(u"Client");
    computer->store.save();
    ASSERT_TRUE(computer->run());
    const QString first = computer->device();
    ASSERT_FALSE(first.isEmpty());
    computer.reset();

    // An empty folder on another file system: neither an unmounted share nor a wipe.
    const QString moved = path("moved");
    QDir().mkpath(moved);
    computer = std::make_unique<Computer>(path("data"), moved);
    const SyncEngine::FileSystem real = SyncEngine::systemFileSystem();
    computer->engine->fileSystem.status = [&](const QString &folder, quint64 &device) {
        const int status = real.status(folder, device);
        device += 1;
        return status;
    };
    ASSERT_TRUE(computer->run());

    for (const SyncEvent::Kind kind : {SyncEvent::Kind::setup, SyncEvent::Kind::exportChanges,
             SyncEvent::Kind::importChanges})
        EXPECT_FALSE(computer->lastError(kind));
    EXPECT_NE(computer->device(), first);
    EXPECT_EQ(SyncFolder(moved).sequences(QUuid(computer->device())), QList<qint64>({1}));
    EXPECT_EQ(computer->accountChanges, 1);
    // And it stays set up: the next run neither waits nor enrols again.
    const QString second = computer->device();
    ASSERT_TRUE(computer->run());
    EXPECT_FALSE(computer->lastError(SyncEvent::Kind::setup));
    EXPECT_EQ(computer->device(), second);
}

// A run of the library in `data` on `moved`, another folder than the one it synced with last
// and holding one client: the safety backup is asked for once and made before the client came.
void expectBackupFirst(const QString &data, const QString &moved)
{
    Computer computer(data, moved);
    qsizetype clientsAtBackup = -1;
    Store &store = computer.store;
    computer.engine->safetyBackup = [&] { return slowBackup(store, clientsAtBackup); };

    ASSERT_TRUE(computer.run());

    EXPECT_EQ(computer.accountChanges, 1);
    EXPECT_EQ(clientsAtBackup, 0);
    EXPECT_EQ(storedClients(computer.store), 1);
}

TEST_F(SyncEngineTest, another_account_waits_for_the_safety_backup_before_anything_comes_in)
{
    const QString moved = path("moved");
    QDir().mkpath(moved);
    {
        Store other(DataModel::model(), Store::Location::directory(path("other")),
            engineStoreOptions());
        other.viewContext()->insertNewObject(u"Client");
        other.save();
        (void)ChangeExporter(other, SyncFolder(moved)).run();
    }
    auto computer = std::make_unique<Computer>(path("data"), shared());
    ASSERT_TRUE(computer->run());
    computer.reset();

    expectBackupFirst(path("data"), moved);
}

TEST_F(SyncEngineTest, a_wiped_folder_is_reported_then_filled_again_with_a_snapshot)
{
    Computer computer(path("data"), shared());
    computer.store.viewContext()->insertNewObject(u"Client");
    computer.store.save();
    ASSERT_TRUE(computer.run());
    const QString first = computer.device();
    ASSERT_TRUE(QDir(SyncFolder(shared()).root()).removeRecursively());

    ASSERT_TRUE(computer.run());
    EXPECT_EQ(computer.lastError(SyncEvent::Kind::setup)->kind(), SyncError::Kind::folderWiped);

    ASSERT_TRUE(computer.run());
    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::setup));
    EXPECT_NE(computer.device(), first);
    EXPECT_EQ(SyncFolder(shared()).sequences(QUuid(computer.device())), QList<qint64>({1}));
    EXPECT_EQ(computer.accountChanges, 0);

    // An empty folder on another disk is a share that isn't mounted.
    const SyncEngine::FileSystem real = SyncEngine::systemFileSystem();
    computer.engine->fileSystem.status = [&](const QString &folder, quint64 &device) {
        const int status = real.status(folder, device);
        device += 1;
        return status;
    };
    ASSERT_TRUE(QDir(SyncFolder(shared()).root()).removeRecursively());
    ASSERT_TRUE(computer.run());
    EXPECT_EQ(
        computer.lastError(SyncEvent::Kind::setup)->kind(), SyncError::Kind::folderUnavailable);
}

TEST_F(SyncEngineTest, runs_follow_saves_the_folder_and_requests_without_piling_up)
{
    Computer a(path("a"), shared());
    Computer b(path("b"), shared());
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(b.run());

    // A burst of saves waits for one run.
    const int before = a.engine->runs();
    for (int n = 0; n < 3; ++n) {
        a.store.viewContext()->insertNewObject(u"Client");
        a.store.save();
    }
    EXPECT_EQ(a.saveTimer->starts, 3);
    a.saveTimer->fire();
    ASSERT_TRUE(waitUntil([&] { return a.engine->runs() > before && !a.engine->isRunning(); }));
    EXPECT_EQ(a.engine->runs(), before + 1);

    // B sees A's file in the folder by itself.
    QElapsedTimer timer;
    timer.start();
    FetchRequest clients;
    clients.entityName = QStringLiteral("Client");
    ASSERT_TRUE(waitUntil(
        [&] {
            std::unique_ptr<Context> context = b.store.newContext();
            return context->count(clients) == 3;
        },
        5000));
    EXPECT_LT(timer.elapsed(), 2500);

    // Asked three times during a run: one more run.
    const int running = a.engine->runs();
    a.engine->syncNow();
    a.engine->syncNow();
    a.engine->syncNow();
    ASSERT_TRUE(waitUntil([&] { return !a.engine->isRunning(); }));
    EXPECT_EQ(a.engine->runs(), running + 2);
}

TEST_F(SyncEngineTest, a_folder_that_hangs_is_unavailable_after_the_time_out)
{
    Computer computer(path("data"), shared());
    computer.engine->timeout = std::chrono::milliseconds(300);
    std::atomic<bool> release = false;
    computer.engine->fileSystem.status = [&](const QString &, quint64 &) {
        while (!release)
            QThread::msleep(5);
        return 0;
    };
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(10);

    ASSERT_TRUE(computer.run());
    release = true;

    EXPECT_EQ(
        computer.lastError(SyncEvent::Kind::setup)->kind(), SyncError::Kind::folderUnavailable);
    EXPECT_GT(ticks, 10);
}

// A share whose change files take 3 s to read: the export's look at this computer's last file
// and the import's read of the other's both run on folder threads, so the event loop keeps
// turning, and the run completes.
TEST_F(SyncEngineTest, a_slow_folder_never_holds_the_event_loop)
{
    Computer a(path("a"), shared());
    Computer b(path("b"), shared());
    QThread *const mainThread = QThread::currentThread();
    std::atomic<bool> slow = false;
    std::atomic<int> slowReads = 0;
    std::atomic<int> callsHere = 0;
    a.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (!slow)
            return;
        if (QThread::currentThread() == mainThread)
            ++callsHere;
        if (call == u"read" && !path.endsWith(SyncFolder::identityFileName)) {
            ++slowReads;
            QThread::sleep(3);
        }
    };
    a.store.viewContext()->insertNewObject(u"Client");
    a.store.save();
    ASSERT_TRUE(a.run());
    b.store.viewContext()->insertNewObject(u"Client");
    b.store.save();
    ASSERT_TRUE(b.run());
    a.store.viewContext()->insertNewObject(u"Client");
    a.store.save();
    slow = true;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    sinceTick.start();
    ticking.start(50);

    ASSERT_TRUE(a.run(30000));
    ticking.stop();

    // This computer's last file, the other's file, and more when the watch asks again.
    EXPECT_GE(slowReads, 2);
    EXPECT_EQ(callsHere, 0);
    // Generous for two busy cores; a read on this thread would hold it for 3 s.
    EXPECT_LT(longestGap, 1500);
    EXPECT_FALSE(a.lastError(SyncEvent::Kind::exportChanges));
    EXPECT_FALSE(a.lastError(SyncEvent::Kind::importChanges));
    EXPECT_EQ(SyncFolder(shared()).sequences(QUuid(a.device())), QList<qint64>({1, 2}));
    EXPECT_EQ(storedClients(a.store), 3);
}

// A share that hangs as soon as a watch is added: the runs still complete, since no watch is
// added on this thread; once the share answers, the watch notices the other computer's file.
TEST_F(SyncEngineTest, a_hung_watch_never_holds_the_event_loop)
{
    Computer a(path("a"), shared());
    Computer b(path("b"), shared());
    QThread *const mainThread = QThread::currentThread();
    std::atomic<bool> release = false;
    std::atomic<int> watches = 0;
    std::atomic<int> callsHere = 0;
    const QString root = SyncFolder(shared()).root();
    std::atomic<bool> rootWatched = false;
    a.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (call != u"watch")
            return;
        ++watches;
        if (path == root)
            rootWatched = true;
        // Here it would hang the test instead of failing it.
        if (QThread::currentThread() == mainThread) {
            ++callsHere;
            return;
        }
        while (!release)
            QThread::msleep(5);
    };
    ASSERT_TRUE(b.run());

    ASSERT_TRUE(a.run());
    ASSERT_TRUE(waitUntil([&] { return watches > 0; }));
    ASSERT_TRUE(a.run());
    release = true;
    // The sync root, watched last, is watched a moment after it is looked at; a file landing
    // before that would come only with the poll.
    ASSERT_TRUE(waitUntil([&] { return rootWatched.load(); }));
    QElapsedTimer settling;
    settling.start();
    (void)waitUntil([&] { return settling.elapsed() > 300; });

    EXPECT_EQ(callsHere, 0);
    EXPECT_FALSE(a.lastError(SyncEvent::Kind::importChanges));
    const int runs = a.engine->runs();
    b.store.viewContext()->insertNewObject(u"Client");
    b.store.save();
    ASSERT_TRUE(b.run());
    EXPECT_TRUE(waitUntil([&] { return a.engine->runs() > runs && !a.engine->isRunning(); }));
    EXPECT_EQ(storedClients(a.store), 1);
}

// A write that hangs past the time-out: the run ends with the folder unavailable, no other
// run writes beside it while it hangs, and once it lands the next run adopts the file.
TEST_F(SyncEngineTest, a_hung_write_times_out_and_nothing_writes_beside_it)
{
    Computer computer(path("data"), shared());
    std::atomic<bool> hang = false;
    std::atomic<bool> release = false;
    std::atomic<int> writes = 0;
    computer.engine->fileSystem.access = [&](QStringView call, const QString &) {
        if (!hang || call != u"write")
            return;
        ++writes;
        while (!release)
            QThread::msleep(5);
    };
    computer.store.viewContext()->insertNewObject(u"Client");
    computer.store.save();
    ASSERT_TRUE(computer.run());
    computer.store.viewContext()->insertNewObject(u"Client");
    computer.store.save();
    computer.engine->timeout = std::chrono::milliseconds(300);
    hang = true;

    ASSERT_TRUE(computer.run());
    EXPECT_EQ(computer.lastError(SyncEvent::Kind::exportChanges)->kind(),
        SyncError::Kind::folderUnavailable);
    ASSERT_TRUE(computer.run());
    EXPECT_EQ(computer.lastError(SyncEvent::Kind::setup)->kind(),
        SyncError::Kind::folderUnavailable);
    EXPECT_EQ(writes, 1);

    release = true;
    ASSERT_TRUE(waitUntil(
        [&] { return computer.run() && !computer.lastError(SyncEvent::Kind::setup); }, 10000));
    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::exportChanges));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(SyncFolder(shared()).sequences(QUuid(computer.device())), QList<qint64>({1, 2}));
}

// Another computer's library that wrote `files` change files into `shared`, a client each;
// its device.
QString writeBacklog(const QString &data, const QString &shared, int files)
{
    Store other(DataModel::model(), Store::Location::directory(data), engineStoreOptions());
    for (int file = 0; file < files; ++file) {
        other.viewContext()->insertNewObject(u"Client");
        other.save();
        (void)ChangeExporter(other, SyncFolder(shared)).run();
    }
    return SyncTables(other).value(QStringLiteral("export.device")).value_or(QString());
}

// The last file of `device` this computer applied.
qint64 appliedOf(Store &store, const QString &device)
{
    return SyncTables(store).lastSequences().value(device, 0);
}

// A safety backup that ends after a while, without the library.
QCoro::Task<> backupEnding(bool &ended)
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(300);
    co_await qCoro(&wait, &QTimer::timeout);
    ended = true;
}

// The app quits while the safety backup for another chosen folder is made: the next start asks
// for it again, and nothing of that folder comes in before it.
TEST_F(SyncEngineTest, a_safety_backup_cut_off_by_quitting_is_asked_for_at_the_next_start)
{
    const QString moved = path("moved");
    QDir().mkpath(moved);
    (void)writeBacklog(path("other"), moved, 1);
    auto computer = std::make_unique<Computer>(path("data"), shared());
    ASSERT_TRUE(computer->run());
    computer = std::make_unique<Computer>(path("data"), moved);
    bool cutOffEnded = false;
    computer->engine->safetyBackup = [&cutOffEnded] { return backupEnding(cutOffEnded); };
    computer->engine->start();
    ASSERT_TRUE(waitUntil([&] { return computer->accountChanges == 1; }));
    computer.reset();
    ASSERT_TRUE(waitUntil([&] { return cutOffEnded; }));

    expectBackupFirst(path("data"), moved);
}

// A share where every call takes a twentieth of the time-out, and 40 files of another computer
// wait there: reading them all takes twice the time-out, yet every run applies some and records
// how far it got, says "Syncing…" while files are left, and the runs follow one another.
TEST_F(SyncEngineTest, a_slow_folder_takes_a_backlog_in_steps_and_every_run_gets_further)
{
    const QString peer = writeBacklog(path("peer"), shared(), 40);
    ASSERT_EQ(SyncFolder(shared()).sequences(QUuid(peer)).size(), 40);
    Computer computer(path("data"), shared());
    computer.engine->timeout = std::chrono::milliseconds(400);
    computer.engine->fileSystem.access = [](QStringView call, const QString &) {
        if (call != u"watch")
            QThread::msleep(20);
    };
    SyncStatusTracker tracker;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent,
        [&](const SyncEvent &event) { tracker.apply(event); });
    std::vector<std::pair<qint64, SyncState::Kind>> afterRuns;
    QObject::connect(computer.engine.get(), &SyncEngine::runFinished,
        [&] { afterRuns.emplace_back(appliedOf(computer.store, peer), tracker.state().kind()); });

    for (int asked = 0; asked < 12 && appliedOf(computer.store, peer) < 40; ++asked)
        ASSERT_TRUE(computer.run(20000));

    ASSERT_FALSE(afterRuns.empty());
    EXPECT_LE(afterRuns.size(), 12u);
    qint64 before = 0;
    for (const auto &[applied, state] : afterRuns) {
        EXPECT_GT(applied, before);
        EXPECT_EQ(state, applied < 40 ? SyncState::Kind::syncing : SyncState::Kind::upToDate);
        before = applied;
    }
    EXPECT_EQ(appliedOf(computer.store, peer), 40);
    EXPECT_EQ(storedClients(computer.store), 40);
}

// A change file whose read outlives the time-out: no run reads it again while that read goes
// on, and once it ends the next run applies what it read.
TEST_F(SyncEngineTest, a_read_past_the_time_out_is_taken_by_the_next_run_never_made_again)
{
    const QString peer = writeBacklog(path("peer"), shared(), 1);
    Computer computer(path("data"), shared());
    computer.engine->timeout = std::chrono::milliseconds(300);
    std::atomic<int> reads = 0;
    std::atomic<bool> release = false;
    computer.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (call != u"read" || !path.contains(peer))
            return;
        ++reads;
        while (!release)
            QThread::msleep(5);
    };

    ASSERT_TRUE(computer.run());
    EXPECT_EQ(computer.lastError(SyncEvent::Kind::importChanges)->kind(),
        SyncError::Kind::folderUnavailable);
    ASSERT_TRUE(computer.run());
    release = true;
    ASSERT_TRUE(waitUntil(
        [&] { return computer.run() && !computer.lastError(SyncEvent::Kind::setup); }, 10000));

    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::importChanges));
    EXPECT_EQ(appliedOf(computer.store, peer), 1);
    EXPECT_EQ(reads, 1);
}

// A pipe in the identity's place is never read (it would hang): the folder is refused.
TEST_F(SyncEngineTest, a_pipe_for_the_identity_file_is_refused_without_waiting)
{
    Computer computer(path("data"), shared());
    QDir().mkpath(SyncFolder(shared()).root());
    const QByteArray fifo = QFile::encodeName(SyncFolder(shared()).root() + "/Folder.json");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    ASSERT_TRUE(computer.run());

    EXPECT_TRUE(computer.lastError(SyncEvent::Kind::setup));
}

// How a change file of another computer can look when the import meets it: a pipe or a folder
// in its place is no file at all.
enum class Unreadable { cutShort, newer, notJSON, pipe, folder };

struct UnreadableRow
{
    const char *name;
    Unreadable kind;
    // Which of the device's four files.
    qint64 sequence;
};

class UnreadableFile : public SyncEngineTest, public ::testing::WithParamInterface<UnreadableRow>
{
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void replace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The files before it come in, it stops its device with the status telling why (a file still
// being copied in is waited for), and once whole it comes in with the files after it.
TEST_P(UnreadableFile, stops_its_device_after_the_files_before_it_until_it_is_whole)
{
    const UnreadableRow row = GetParam();
    const QString peer = writeBacklog(path("peer"), shared(), 4);
    const QString file = SyncFolder(shared()).deviceFolder(QUuid(peer)) + u'/'
        + SyncChangeSet::fileName(row.sequence);
    const QByteArray whole = readAll(file);
    ASSERT_FALSE(whole.isEmpty());
    switch (row.kind) {
    case Unreadable::cutShort:
        replace(file, whole.left(whole.size() / 2));
        break;
    case Unreadable::newer:
        ASSERT_TRUE(whole.endsWith("\"version\":1}"));
        replace(file, whole.chopped(2) + "2}");
        break;
    case Unreadable::notJSON:
        replace(file, "Not a change file.\n");
        break;
    case Unreadable::pipe:
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        break;
    case Unreadable::folder:
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkdir(file));
        break;
    }
    Computer computer(path("data"), shared());
    SyncStatusTracker tracker;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent,
        [&](const SyncEvent &event) { tracker.apply(event); });

    ASSERT_TRUE(computer.run());

    EXPECT_EQ(appliedOf(computer.store, peer), row.sequence - 1);
    EXPECT_EQ(storedClients(computer.store), row.sequence - 1);
    const std::optional<SyncError> error = computer.lastError(SyncEvent::Kind::importChanges);
    switch (row.kind) {
    case Unreadable::cutShort:
        EXPECT_FALSE(error) << error->description().toStdString();
        EXPECT_EQ(tracker.state().title(), QStringLiteral("Syncing\u2026"));
        break;
    case Unreadable::newer:
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), SyncError::Kind::newerFormat);
        EXPECT_TRUE(tracker.state().text().contains(QStringLiteral("newer version")))
            << tracker.state().text().toStdString();
        break;
    case Unreadable::notJSON:
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(),
            QStringLiteral("A change file from another computer is damaged: %1/%2.")
                .arg(peer, SyncChangeSet::fileName(row.sequence)));
        EXPECT_TRUE(tracker.state().needsAttention());
        break;
    case Unreadable::pipe:
    case Unreadable::folder:
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(),
            SyncChangeSet::fileName(row.sequence) + QStringLiteral(" in the sync folder isn't a file."));
        EXPECT_TRUE(tracker.state().needsAttention());
        break;
    }

    if (row.kind == Unreadable::folder)
        ASSERT_TRUE(QDir().rmdir(file));
    else if (row.kind == Unreadable::pipe)
        ASSERT_TRUE(QFile::remove(file));
    replace(file, whole);
    ASSERT_TRUE(computer.run());

    EXPECT_EQ(appliedOf(computer.store, peer), 4);
    EXPECT_EQ(storedClients(computer.store), 4);
    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::importChanges));
    EXPECT_EQ(tracker.state().title(), QStringLiteral("Up to date"));
}

const UnreadableRow kUnreadableRows[] = {
    {"cut_short_first", Unreadable::cutShort, 1},
    {"cut_short_middle", Unreadable::cutShort, 3},
    {"cut_short_last", Unreadable::cutShort, 4},
    {"newer_first", Unreadable::newer, 1},
    {"newer_middle", Unreadable::newer, 3},
    {"newer_last", Unreadable::newer, 4},
    {"not_json_first", Unreadable::notJSON, 1},
    {"not_json_middle", Unreadable::notJSON, 3},
    {"not_json_last", Unreadable::notJSON, 4},
    {"pipe_first", Unreadable::pipe, 1},
    {"pipe_middle", Unreadable::pipe, 3},
    {"folder_middle", Unreadable::folder, 3},
    {"folder_last", Unreadable::folder, 4},
};
INSTANTIATE_TEST_SUITE_P(Table, UnreadableFile, ::testing::ValuesIn(kUnreadableRows),
    [](const auto &info) { return std::string(info.param.name); });

// Every read of the other computer's files outlives the time-out: each run applies what the
// last one's read brought before it reads on, so the files come in one a run, in order, each
// read once, and the status never says "Up to date" while any waits.
TEST_F(SyncEngineTest, reads_past_the_time_out_bring_every_file_in_order_each_read_once)
{
    const QString peer = writeBacklog(path("peer"), shared(), 4);
    Computer computer(path("data"), shared());
    computer.engine->timeout = std::chrono::milliseconds(300);
    QMutex mutex;
    QMap<QString, int> reads;
    computer.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (call != u"read" || !path.contains(peer))
            return;
        {
            const QMutexLocker lock(&mutex);
            ++reads[QFileInfo(path).fileName()];
        }
        QThread::msleep(450);
    };
    SyncStatusTracker tracker;
    int upToDateWhileWaiting = 0;
    const auto noteState = [&] {
        if (tracker.state().kind() == SyncState::Kind::upToDate
            && appliedOf(computer.store, peer) < 4)
            ++upToDateWhileWaiting;
    };
    // The position at the end of each import.
    QList<qint64> afterImports;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent, [&](const SyncEvent &event) {
        tracker.apply(event);
        if (event.kind == SyncEvent::Kind::importChanges && event.endDate) {
            afterImports.append(appliedOf(computer.store, peer));
            noteState();
        }
    });
    QObject::connect(computer.engine.get(), &SyncEngine::runFinished, noteState);

    for (int imports = 0; imports < 8 && appliedOf(computer.store, peer) < 4; ++imports) {
        // A run while a read goes on stops at its setup; one after it ends imports.
        const qsizetype before = afterImports.size();
        ASSERT_TRUE(waitUntil(
            [&] { return computer.run() && afterImports.size() > before; }, 10000));
    }

    EXPECT_EQ(appliedOf(computer.store, peer), 4);
    EXPECT_EQ(storedClients(computer.store), 4);
    // The first import's read timed out; every later one applied what the one before read, up
    // to the one that brought the last file (a run asked for after it finds nothing new).
    const qsizetype last = afterImports.indexOf(4);
    EXPECT_EQ(last, 4);
    for (qsizetype import = 1; import <= last; ++import)
        EXPECT_GT(afterImports[import], afterImports[import - 1]) << import;
    EXPECT_EQ(upToDateWhileWaiting, 0);
    const QMutexLocker lock(&mutex);
    for (qint64 sequence = 1; sequence <= 4; ++sequence)
        EXPECT_EQ(reads.value(SyncChangeSet::fileName(sequence)), 1) << sequence;
}

// How another computer's files can wait in the folder: not there (a file-sync tool copying out
// of order, or a file lost), cut short, made at full size with zeros still to be filled in, or
// a copy that goes on growing.
enum class Waits { missing, cutShort, zeros, halfZeros, growing };

struct WaitingRow
{
    const char *name;
    Waits kind;
    // Which of the device's five files.
    QList<qint64> files;
    // The files the report names, `%1` standing for the device.
    const char *named;
};

void PrintTo(const WaitingRow &row, std::ostream *out)
{
    *out << row.name;
}

class WaitingFiles : public SyncEngineTest, public ::testing::WithParamInterface<WaitingRow>
{
};

// A file of the folder's "<device>/<name>" form.
QString fileOf(const QString &shared, const QString &device, qint64 sequence)
{
    return SyncFolder(shared).deviceFolder(QUuid(device)) + u'/' + SyncChangeSet::fileName(sequence);
}

// While files wait the status says "Syncing…", never "Up to date"; after the set number of runs
// the status names them (a copy: only once it made no progress for those runs); once they are
// whole everything comes in.
TEST_P(WaitingFiles, say_syncing_then_name_what_waits_and_come_in_once_whole)
{
    const WaitingRow row = GetParam();
    const QString peer = writeBacklog(path("peer"), shared(), 5);
    QMap<qint64, QByteArray> whole;
    for (const qint64 sequence : row.files) {
        const QString file = fileOf(shared(), peer, sequence);
        whole.insert(sequence, readAll(file));
        ASSERT_FALSE(whole[sequence].isEmpty());
        const QByteArray &bytes = whole[sequence];
        switch (row.kind) {
        case Waits::missing:
            ASSERT_TRUE(QFile::remove(file));
            break;
        case Waits::cutShort:
        case Waits::growing:
            replace(file, bytes.left(bytes.size() / 4));
            break;
        case Waits::zeros:
            replace(file, QByteArray(bytes.size(), '\0'));
            break;
        case Waits::halfZeros:
            replace(file, bytes.left(bytes.size() / 2) + QByteArray(bytes.size() - bytes.size() / 2, '\0'));
            break;
        }
    }
    Computer computer(path("data"), shared());
    // An hour passes between imports: the report tells when the copy was first seen.
    const QDateTime firstImport(QDate(2030, 1, 15), QTime(9, 30), QTimeZone::utc());
    qint64 now = firstImport.toMSecsSinceEpoch();
    computer.engine->clock = [&now] { return now; };
    // A copy that grows at each read is under way.
    const QString growing = fileOf(shared(), peer, row.files.front());
    qsizetype grown = whole.first().size() / 4;
    std::atomic<bool> copying = row.kind == Waits::growing;
    computer.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (!copying || call != u"read" || path != growing)
            return;
        grown = std::min(grown + whole.first().size() / 8, whole.first().size() - 1);
        replace(path, whole.first().left(grown));
    };
    SyncStatusTracker tracker;
    int imports = 0;
    int upToDateWhileWaiting = 0;
    QList<std::optional<SyncError>> importErrors;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent, [&](const SyncEvent &event) {
        tracker.apply(event);
        if (event.kind != SyncEvent::Kind::importChanges || !event.endDate)
            return;
        ++imports;
        importErrors.append(event.error);
        now += 3600 * 1000;
        if (tracker.state().kind() == SyncState::Kind::upToDate)
            ++upToDateWhileWaiting;
    });
    const qint64 firstWaiting = row.files.front();
    const int runs = ChangeImporter::reportWaitingAfterRuns + (row.kind == Waits::growing ? 2 : 0);

    while (imports < runs)
        ASSERT_TRUE(computer.run());

    EXPECT_EQ(appliedOf(computer.store, peer), firstWaiting - 1);
    EXPECT_EQ(upToDateWhileWaiting, 0);
    const QString named = QString::fromLatin1(row.named).replace(QStringLiteral("%1"), peer);
    const QString sentence = row.kind == Waits::missing
        ? QStringLiteral("A change file from another computer waits for changes from %1 that "
                         "haven't arrived: %2.")
              .arg(peer, named)
        : QStringLiteral("A change file from another computer has been incomplete since Jan 15, "
                         "2030, 10:30 AM: %1.")
              .arg(named);
    for (int import = 1; import <= imports; ++import) {
        SCOPED_TRACE(import);
        const std::optional<SyncError> &error = importErrors[import - 1];
        const bool reported
            = row.kind != Waits::growing && import >= ChangeImporter::reportWaitingAfterRuns;
        ASSERT_EQ(error.has_value(), reported)
            << (error ? error->description().toStdString() : std::string());
        if (reported)
            EXPECT_EQ(error->description(), sentence);
    }
    if (row.kind == Waits::growing) {
        EXPECT_EQ(tracker.state().title(), QStringLiteral("Syncing\u2026"));
    } else {
        EXPECT_EQ(tracker.state().title(), QStringLiteral("Not syncing"));
        EXPECT_EQ(tracker.state().text(), QStringLiteral("Syncing stopped: ") + sentence);
    }

    copying = false;
    for (auto file = whole.cbegin(); file != whole.cend(); ++file)
        replace(fileOf(shared(), peer, file.key()), file.value());
    ASSERT_TRUE(computer.run());

    EXPECT_EQ(appliedOf(computer.store, peer), 5);
    EXPECT_EQ(storedClients(computer.store), 5);
    EXPECT_FALSE(computer.lastError(SyncEvent::Kind::importChanges));
    EXPECT_EQ(tracker.state().title(), QStringLiteral("Up to date"));
}

const WaitingRow kWaitingRows[] = {
    {"one_missing", Waits::missing, {3}, "%1/000000000003.json"},
    {"several_missing", Waits::missing, {2, 3, 4}, "%1/000000000002.json to 000000000004.json"},
    {"the_first_missing", Waits::missing, {1}, "%1/000000000001.json"},
    {"two_gaps", Waits::missing, {2, 4}, "%1/000000000002.json, %1/000000000004.json"},
    {"never_completes", Waits::cutShort, {3}, "%1/000000000003.json"},
    {"zero_filled", Waits::zeros, {3}, "%1/000000000003.json"},
    {"zero_filled_first", Waits::zeros, {1}, "%1/000000000001.json"},
    {"half_filled", Waits::halfZeros, {5}, "%1/000000000005.json"},
    {"growing", Waits::growing, {3}, ""},
};
INSTANTIATE_TEST_SUITE_P(Table, WaitingFiles, ::testing::ValuesIn(kWaitingRows),
    [](const auto &info) { return std::string(info.param.name); });

// A slow folder holds ten files before a gap: the runs that take them in one after another
// (a backlog, not a lost file) never report the gap; once the device waits there it is reported
// after the set number of runs.
TEST_F(SyncEngineTest, a_gap_behind_a_backlog_counts_its_runs_once_its_device_waits_there)
{
    const QString peer = writeBacklog(path("peer"), shared(), 12);
    ASSERT_TRUE(QFile::remove(fileOf(shared(), peer, 11)));
    Computer computer(path("data"), shared());
    // About four files a run: the backlog takes three runs at once.
    computer.engine->timeout = std::chrono::milliseconds(240);
    computer.engine->fileSystem.access = [](QStringView call, const QString &) {
        if (call == u"read")
            QThread::msleep(60);
    };
    // The position and whether the gap was reported, at each import's end.
    QList<std::pair<qint64, bool>> imports;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent, [&](const SyncEvent &event) {
        if (event.kind == SyncEvent::Kind::importChanges && event.endDate)
            imports.append({appliedOf(computer.store, peer), event.error.has_value()});
    });

    while (imports.isEmpty() || !imports.back().second) {
        ASSERT_LT(imports.size(), 12);
        ASSERT_TRUE(computer.run(20000));
    }

    const auto waitsThere
        = std::find_if(imports.cbegin(), imports.cend(), [](const auto &at) { return at.first == 10; });
    ASSERT_NE(waitsThere, imports.cend());
    EXPECT_GE(waitsThere - imports.cbegin(), 2) << "the backlog took a few runs";
    EXPECT_EQ(imports.cend() - waitsThere, ChangeImporter::reportWaitingAfterRuns);
    for (auto at = imports.cbegin(); at != imports.cend() - 1; ++at)
        EXPECT_FALSE(at->second) << at - imports.cbegin();
}

// Every read of the other computer's files outlives the time-out, and nothing else asks for a
// run (the poll is a minute away): the end of each late read starts the next run, which applies
// what it read and reads on, so the files come in at the pace of the reads.
TEST_F(SyncEngineTest, the_end_of_a_read_past_the_time_out_starts_the_next_run)
{
    const QString peer = writeBacklog(path("peer"), shared(), 4);
    Computer computer(path("data"), shared());
    computer.engine->timeout = std::chrono::milliseconds(300);
    computer.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (call == u"read" && path.contains(peer))
            QThread::msleep(450);
    };
    QElapsedTimer timer;
    timer.start();

    computer.engine->start();

    EXPECT_TRUE(waitUntil([&] { return appliedOf(computer.store, peer) == 4; }, 15000))
        << appliedOf(computer.store, peer) << " of 4 after " << computer.engine->runs() << " runs";
    // One run per late read, and the last that applies what it brought.
    EXPECT_TRUE(waitUntil([&] { return !computer.engine->isRunning(); }));
    EXPECT_LE(computer.engine->runs(), 6);
    EXPECT_LT(timer.elapsed(), 15000);
}

// A failed open says its own cause: a folder gone since the listing waits for the folder, and
// only a refusal reads as one.
struct OpenRow
{
    const char *name;
    // Done to the file (or its folder) as its read begins.
    std::function<void(const QString &file)> fault;
    // Needs permissions to hold (they don't for root).
    bool permissions;
    SyncState state;
};

void PrintTo(const OpenRow &row, std::ostream *out)
{
    *out << row.name;
}

class FailedOpen : public SyncEngineTest, public ::testing::WithParamInterface<OpenRow>
{
};

TEST_P(FailedOpen, says_what_the_error_means)
{
    const OpenRow &row = GetParam();
    if (row.permissions && ::geteuid() == 0)
        GTEST_SKIP() << "permissions don't hold for root";
    const QString peer = writeBacklog(path("peer"), shared(), 1);
    const QString file = fileOf(shared(), peer, 1);
    const QByteArray whole = readAll(file);
    const QString folder = QFileInfo(file).path();
    Computer computer(path("data"), shared());
    bool faulted = false;
    computer.engine->fileSystem.access = [&](QStringView call, const QString &path) {
        if (call == u"read" && path == file && !faulted) {
            faulted = true;
            row.fault(file);
        }
    };
    SyncStatusTracker tracker;
    QObject::connect(computer.engine.get(), &SyncEngine::syncEvent,
        [&](const SyncEvent &event) { tracker.apply(event); });

    ASSERT_TRUE(computer.run());

    ASSERT_TRUE(faulted);
    EXPECT_EQ(tracker.state().kind(), row.state.kind());
    EXPECT_EQ(tracker.state().text(), row.state.text());

    // Put back as it was: the file comes in.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    if (!QFileInfo(folder).isDir()) {
        (void)QFile::remove(folder);
        ASSERT_TRUE(QDir().rename(path("aside"), folder));
    }
    (void)QFile::remove(file);
    replace(file, whole);
    ASSERT_TRUE(computer.run());
    EXPECT_EQ(appliedOf(computer.store, peer), 1);
    EXPECT_EQ(tracker.state().title(), QStringLiteral("Up to date"));
}

// The device folder moved aside (its name then left free, or taken by a file).
void moveFolderAside(const QString &file, bool fileInItsPlace)
{
    // Beside the shared folder: the test's "aside".
    const QString folder = QFileInfo(file).path();
    ASSERT_TRUE(QDir().rename(folder, QDir::cleanPath(folder + QStringLiteral("/../../../aside"))));
    if (fileInItsPlace)
        replace(folder, "not a folder");
}

const SyncState kWaitsForTheFolder
    = SyncState::waiting(QStringLiteral("Waiting for the sync folder. Changes sync once it's back."));
const SyncState kCantReachSyncData
    = SyncState::failed(QStringLiteral("This copy of Quillmoor can't reach its sync data."));

const OpenRow kOpenRows[] = {
    {"folder_gone", [](const QString &file) { moveFolderAside(file, false); }, false,
        kWaitsForTheFolder},
    {"file_in_the_folders_place", [](const QString &file) { moveFolderAside(file, true); }, false,
        kWaitsForTheFolder},
    {"a_loop_of_links",
        [](const QString &file) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(file).fileName()).constData(),
                          QFile::encodeName(file).constData()),
                0);
        },
        false,
        SyncState::failed(
            QStringLiteral("Syncing stopped: Too many levels of symbolic links (000000000001.json)"))},
    {"file_not_readable",
        [](const QString &file) { ::chmod(QFile::encodeName(file).constData(), 0); }, true,
        kCantReachSyncData},
    {"folder_not_searchable",
        [](const QString &file) {
            ::chmod(QFile::encodeName(QFileInfo(file).path()).constData(), 0);
        },
        true, kCantReachSyncData},
};
INSTANTIATE_TEST_SUITE_P(Table, FailedOpen, ::testing::ValuesIn(kOpenRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
