#include "core/store/LogSync.h"

#include "core/store/Database.h"
#include "core/store/LibraryFiles.h"
#include "core/store/StoreError.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <memory>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StoreError notWritten(int code)
{
    return StoreError(QStringLiteral("The library could not be written to the disk (%1).")
                          .arg(QString::fromLocal8Bit(std::strerror(code))));
}

QFuture<void> finished(const std::exception_ptr &error)
{
    return error ? QtFuture::makeExceptionalFuture<void>(error) : QtFuture::makeReadyFuture();
}

// The default sync: the file's data, and its folder's entry once per file made.
LogSync::SyncFile dataSync()
{
    // Closing syncs on its own thread while the sync thread may be syncing too.
    struct Known
    {
        std::mutex mutex;
        dev_t device = 0;
        ino_t inode = 0;
    };
    return [known = std::make_shared<Known>()](const QString &logFile) {
        const int fd = ::open(QFile::encodeName(logFile).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return;
            throw notWritten(errno);
        }
        struct stat status
        {
        };
        const bool synced = ::fstat(fd, &status) == 0 && ::fdatasync(fd) == 0;
        const int code = errno;
        ::close(fd);
        if (!synced)
            throw notWritten(code);
        const std::lock_guard lock(known->mutex);
        if (status.st_dev != known->device || status.st_ino != known->inode) {
            LibraryFiles::syncFolder(QFileInfo(logFile).absolutePath());
            known->device = status.st_dev;
            known->inode = status.st_ino;
        }
    };
}

} // namespace

LogSync::LogSync(QString databaseFile, SyncFile sync, int checkpointPages)
    : m_databaseFile(std::move(databaseFile))
    , m_logFile(m_databaseFile + QStringLiteral("-wal"))
    , m_sync(sync ? std::move(sync) : dataSync())
    , m_checkpointPages(std::max(checkpointPages, 1))
    , m_thread([this] { run(); })
{ }

LogSync::~LogSync()
{
    close();
}

void LogSync::syncFile(const QString &logFile)
{
    dataSync()(logFile);
}

quint64 LogSync::committed(int logPages)
{
    std::lock_guard lock(m_mutex);
    m_logPages = logPages;
    const quint64 commit = ++m_committed;
    m_wake.notify_one();
    return commit;
}

quint64 LogSync::lastCommit() const
{
    std::lock_guard lock(m_mutex);
    return m_committed;
}

QFuture<void> LogSync::durable(quint64 commit)
{
    std::lock_guard lock(m_mutex);
    if (commit <= m_synced || m_closed)
        return finished(failureOf(commit));
    Waiter waiter {commit, QPromise<void>()};
    waiter.promise.start();
    QFuture<void> future = waiter.promise.future();
    m_waiters.push_back(std::move(waiter));
    return future;
}

void LogSync::close()
{
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return;
    m_stopping = true;
    m_closed = true;
    m_wake.notify_one();
    // Synced here rather than after the thread's work in hand: that may be a long checkpoint,
    // and the sync covers every commit either way.
    if (m_committed > m_synced || !m_waiters.empty())
        syncThrough(m_committed, lock);
    lock.unlock();
    m_thread.join();
}

void LogSync::run()
{
    std::unique_ptr<Database> connection;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_committed > m_synced; });
        if (m_stopping)
            break;
        const bool due = m_logPages >= m_checkpointPages;
        if (due) {
            lock.unlock();
            try {
                if (!connection)
                    connection
                        = std::make_unique<Database>(m_databaseFile, Database::OpenMode::readWrite);
                // Passive: never waits for the store's writes, which go on meanwhile.
                Statement checkpoint
                    = connection->prepare(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                checkpoint.run();
            } catch (const StoreError &) {
                // The log stays longer; the next commit past the mark tries again.
                connection.reset();
            }
            lock.lock();
        }
        syncThrough(m_committed, lock);
    }
    lock.unlock();
    // Before the store's connection closes, so that that one is the last and folds the log in.
    connection.reset();
}

void LogSync::syncThrough(quint64 through, std::unique_lock<std::mutex> &lock)
{
    lock.unlock();
    std::exception_ptr error;
    try {
        m_sync(m_logFile);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error)
        m_failures.append({m_synced + 1, through, error});
    m_synced = std::max(m_synced, through);
    // Every waiter left once closed: nothing is committed any more.
    const quint64 covered = m_closed ? std::numeric_limits<quint64>::max() : through;
    std::vector<Waiter> answered;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->commit <= covered) {
            answered.push_back(std::move(*it));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    lock.unlock();
    // Waiters for earlier commits were answered by earlier syncs.
    for (Waiter &waiter : answered) {
        if (error)
            waiter.promise.setException(error);
        waiter.promise.finish();
    }
    lock.lock();
}

std::exception_ptr LogSync::failureOf(quint64 commit) const
{
    for (const Failure &failure : m_failures) {
        if (commit >= failure.first && commit <= failure.last)
            return failure.error;
    }
    return nullptr;
}
