#pragma once

#include "core/store/DelayTimer.h"
#include "core/sync/ChangeImporter.h"
#include "core/sync/FolderThreads.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncStatusTracker.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class FolderWatcher;
class QTimer;
class Store;

// Keeps the library in step with the other computers through the sync folder. start() runs the
// setup (the folder checked off the main thread, its identity made by the first computer and
// compared with the one enrolled) and a first run; a run exports this computer's changes and
// then imports the others', one run at a time: a trigger during a run queues exactly one more.
// Runs follow the main context's saves (2 s after the last), changes in the folder (1 s), a
// poll every minute (watchers miss network shares) and syncNow().
//
// Every look into the folder, and every read, write, listing and rename there, runs on a folder
// thread with the time-out, and watches are added on a thread of their own (FolderWatcher); this
// thread prepares what to write from the library and applies what was read. A call that outlives its time-out leaves the folder unavailable until it
// ends, and its end starts the next run: nothing else is written beside a write that may still
// land, and a slow folder is read as fast as it answers.
//
// Every phase is reported as a SyncEvent when it starts and when it ends, with one id; a
// failed phase carries a SyncError. A folder whose identity changed (another folder chosen
// under the same path, or set up afresh elsewhere) emits accountChanged() and is enrolled
// anew, record names kept; a folder whose data vanished on the file system it was enrolled on
// is reported wiped once and then enrolled anew with a snapshot (an empty mount point is
// unavailable instead).
//
// Main thread only.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay {2000};
    static constexpr std::chrono::milliseconds folderDelay {1000};
    static constexpr std::chrono::milliseconds pollInterval {60000};
    static constexpr std::chrono::milliseconds folderTimeout = FolderThreads::timeout;

    // The file-system calls of the folder check, replaceable in tests: `status` answers 0 and
    // the path's file-system device for a folder, else an errno (ENOTDIR for something else).
    // `access` is told of every other call into the folder, on the thread that makes it
    // (SyncFolder::Access), adding a watch ("watch") included: tests make the folder slow with
    // it.
    struct FileSystem
    {
        std::function<int(const QString &path, quint64 &device)> status;
        SyncFolder::Access access;
    };
    [[nodiscard]] static FileSystem systemFileSystem();

    // `store` (the app's) and the data directory of its library; `folder`: the folder the user
    // chose. `saveTimer` waits after saves (a ContinuousTimer by default).
    SyncEngine(Store *store, QString dataDirectory, QString folder,
        std::unique_ptr<DelayTimer> saveTimer = nullptr, QObject *parent = nullptr);
    ~SyncEngine() override;

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    // Completed runs (tests wait on it).
    [[nodiscard]] int runs() const { return m_runs; }

    FileSystem fileSystem = systemFileSystem();
    // Awaited after accountChanged() and before the run goes on: the safety backup of the
    // library as it was before another folder's changes come in.
    std::function<QCoro::Task<>()> safetyBackup;
    std::function<qint64()> clock;
    // How long a look at the folder may take before it counts as unavailable.
    std::chrono::milliseconds timeout = folderTimeout;

    // Opens the importer's store, watches the folder and runs once.
    void start();
    void stop();
    // A run now, or one more after the current one.
    void syncNow();

signals:
    void syncEvent(const SyncEvent &event);
    void accountChanged();
    // After every run, whatever it met.
    void runFinished();

private:
    struct FolderCheck;
    struct LateReading;
    QCoro::Task<> runLoop();
    QCoro::Task<bool> setUp();
    // Tells of another account and awaits the safety backup; false once the engine is gone.
    QCoro::Task<bool> changeAccount();
    QCoro::Task<> runOnce();
    QCoro::Task<bool> exportPhase();
    QCoro::Task<> importPhase();
    QCoro::Task<> watchFolder();
    // The folder with the file-access hook.
    [[nodiscard]] SyncFolder syncFolder() const;
    // `work` on a folder thread; nothing when it took longer than the time-out (its end then
    // starts the next run).
    template<class T>
    QCoro::Task<std::optional<T>> onFolderThread(std::function<T()> work);
    void folderChanged();
    SyncEvent begin(SyncEvent::Kind kind);
    void end(SyncEvent event, const std::optional<SyncError> &error);

    Store *m_store;
    QString m_dataDirectory;
    QString m_folder;
    std::unique_ptr<DelayTimer> m_saveTimer;
    std::unique_ptr<ChangeImporter> m_importer;
    FolderWatcher *m_watcher = nullptr;
    QTimer *m_folderTimer = nullptr;
    QTimer *m_pollTimer = nullptr;
    QMetaObject::Connection m_saves;
    // Folder calls still running, timed-out ones included (counted on the folder threads).
    std::shared_ptr<std::atomic<int>> m_folderCalls = std::make_shared<std::atomic<int>>(0);
    // The import's read that outlived its time-out: the next run applies what it read before it
    // reads anything, and it is kept until then.
    std::shared_ptr<LateReading> m_lateReading;
    bool m_started = false;
    bool m_setUp = false;
    bool m_running = false;
    bool m_again = false;
    bool m_wipeReported = false;
    int m_runs = 0;
};
