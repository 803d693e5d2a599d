#pragma once

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

class Database;

// Makes a store's commits durable on a thread of its own, so that the thread that commits never
// waits for the disk: its connection commits with synchronous = NORMAL (in WAL mode a crash of
// the app loses nothing, and power loss loses at most the last commits, never the file's
// consistency), and right after each commit this thread syncs the write-ahead log; one sync
// covers every commit before it. Whoever tells the outside that a change is saved awaits
// durable() first.
//
// It also copies the log into the database (a passive checkpoint through a connection of its
// own) once the log holds `checkpointPages` pages, since the committing connection makes no
// checkpoints: the copy and the sync of the database file would stall it. The checkpoint runs
// before the commits it follows are reported durable, so that a client waiting for its reply
// commits again only once the log could start over.
//
// A failed sync, of the log or of a checkpoint, leaves a hole in the log on the disk: the
// system takes a failed write-back as done, so the next sync succeeds without those pages, and
// after power loss recovery stops at the hole and drops every commit behind it; a checkpoint
// made past the hole would even be undone in part by that recovery, which damages the file.
// So from a failed sync on, the log is not whole: no commit is answered durable, no checkpoint
// is made, and the store refuses writes (requireWhole()) until the log was rewritten in full
// from what the system holds of it, with the write lock held, and synced, and what it holds was
// found whole: the frames' checksums run unbroken through the last commit. The rewrite is tried
// at once, whenever a save asks (it waits for that rewrite and is refused only when it fails),
// and in between after a pause that grows while the disk keeps failing. When the pages the
// system failed to write are gone from its cache as well, the log read back keeps its hole and
// no rewrite can mend it: writes are refused until the app opens the library again. A log left
// by an earlier session may hold such a hole too: it is rewritten the same way before any
// commit behind it is answered durable.
//
// A new log's name is on the disk only once its folder was synced: until then a power cut takes
// the whole log. The folder's sync is part of the log's sync until it went through once for
// the log file met, and fails the sync when it fails.
class LogSync
{
public:
    // Makes the file (or folder) at the path durable; throws StoreError when the disk refused.
    using SyncFile = std::function<void(const QString &path)>;

    enum class State {
        whole,
        // A failed sync left the log not whole on the disk; a rewrite may still mend it.
        mending,
        // The rewrite found part of the log lost: nothing is saved until the library is opened
        // again.
        lost,
    };

    // `databaseFile` is the library in WAL mode; `sync` is syncFile() and `syncFolder`
    // LibraryFiles::syncFolder unless a test replaces them.
    LogSync(QString databaseFile, SyncFile sync, SyncFile syncFolder, int checkpointPages);
    // close().
    ~LogSync();
    LogSync(const LogSync &) = delete;
    LogSync &operator=(const LogSync &) = delete;

    // fdatasync of the file. A missing file is fine: the last connection folded it into the
    // database, with its own sync, and removed it.
    static void syncFile(const QString &logFile);

    // Called on the committing thread right after each commit, with the pages the log holds
    // now; gives the commit's number (1, 2, …).
    quint64 committed(int logPages);
    // The number of the last commit; 0 before the first.
    [[nodiscard]] quint64 lastCommit() const;
    // Finishes once the log is synced through commit `commit`, with the StoreError of the
    // sync that covered it when that one failed, or of the failed sync before it that left
    // the log not whole. Any thread.
    [[nodiscard]] QFuture<void> durable(quint64 commit);
    // Throws the StoreError that refuses writes while a failed sync left the log not whole on
    // the disk. While a rewrite may still mend it, the thread tries one at once and the caller
    // waits for it (a moment at most): a disk that came back takes the first save. Any thread.
    void requireWhole();
    [[nodiscard]] State state() const;

    // Syncs the log once more on the calling thread when a commit is not synced yet, which
    // answers everything asked for, and stops the thread after the work in hand; a log that
    // is not whole gets one more rewrite. The checkpoint connection is closed before it
    // returns, so that the store's own connection closes last and folds the log into the file.
    // Answers whether the log is whole on the disk: folding in one that is not would put what
    // recovery takes from the log over newer pages after power loss. Idempotent.
    bool close();

private:
    struct Waiter
    {
        quint64 commit = 0;
        QPromise<void> promise;
    };
    struct Failure
    {
        quint64 first = 0;
        quint64 last = 0;
        std::exception_ptr error;
    };

    void run();
    [[nodiscard]] bool isWhole() const { return !m_brokenBy && !m_leftOver; }
    [[nodiscard]] bool mendWanted() const { return m_repairWanted && !m_lost; }
    // Syncs the log's data, and its folder while the log file is one not met before (the log
    // is made anew after the last connection removed it). Throws StoreError. Any thread.
    void syncLog() const;
    // Syncs through `through` and answers the waiters it covers. Called with the lock held;
    // unlocks it while the sync runs.
    void syncThrough(quint64 through, std::unique_lock<std::mutex> &lock);
    // Answers the waiters through `through` (every one once closed) with `error`, if any.
    // Called with the lock held; unlocks it while the promises are kept.
    void answer(
        quint64 through, const std::exception_ptr &error, std::unique_lock<std::mutex> &lock);
    // A sync failed: every commit not yet synced, and every later one until the log is whole
    // again, fails with `error`. Called with the lock held.
    void fail(const std::exception_ptr &error, std::unique_lock<std::mutex> &lock);
    // Rewrites the log through `connection` (opened when there is none) and syncs it; true when
    // the log is whole from now on. Called with the lock held; unlocks it meanwhile.
    bool makeWhole(std::unique_ptr<Database> &connection, std::unique_lock<std::mutex> &lock);
    // False when the log as read back has no unbroken chain of frames through frame `frames`:
    // pages the system lost with its failed write-back can't be written again. Throws
    // StoreError when the disk refused.
    [[nodiscard]] bool rewriteLog(Database &connection, int frames) const;
    // The error of the failed sync that covered `commit`, if one did.
    [[nodiscard]] std::exception_ptr failureOf(quint64 commit) const;

    const QString m_databaseFile;
    const QString m_logFile;
    const SyncFile m_sync;
    const SyncFile m_syncFolder;
    const int m_checkpointPages;

    // The log file whose folder was synced last.
    mutable std::mutex m_knownMutex;
    mutable dev_t m_knownDevice = 0;
    mutable ino_t m_knownInode = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    quint64 m_committed = 0;
    // Every commit up to here was synced, or reported as failed.
    quint64 m_synced = 0;
    int m_logPages = 0;
    bool m_stopping = false;
    bool m_closed = false;
    // The failed sync since which the log is not whole on the disk; none while it is.
    std::exception_ptr m_brokenBy;
    // A log with content was there at the start: its commits are not known whole on the disk.
    bool m_leftOver = false;
    // The thread is to try to make the log whole.
    bool m_repairWanted = false;
    // The rewrite found the log's hole still there: no rewrite mends it.
    bool m_lost = false;
    // Rewrites asked for by refused saves, and how many of them the last rewrite ended answered.
    quint64 m_mendsAsked = 0;
    quint64 m_mendsServed = 0;
    std::condition_variable m_mended;
    std::vector<Waiter> m_waiters;
    // Kept until the store closes: a sync fails seldom, and a caller may ask late.
    QList<Failure> m_failures;
    std::thread m_thread;
};
