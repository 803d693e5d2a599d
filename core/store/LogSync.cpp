#include "core/store/LogSync.h"

#include "core/store/Database.h"
#include "core/store/LibraryFiles.h"
#include "core/store/StoreError.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

StoreError notWritten(int code)
{
    return StoreError(QStringLiteral("The library could not be written to the disk (%1).")
                          .arg(QString::fromLocal8Bit(std::strerror(code))));
}

constexpr quint64 everyCommit = std::numeric_limits<quint64>::max();

// The failures of a checkpoint that may have cost the log pages it had not synced yet.
bool isWriteFailure(const StoreError &error)
{
    const int code = error.sqliteCode() & 0xff;
    return code == SQLITE_IOERR || code == SQLITE_FULL;
}

// The frames through the last commit of the log's unbroken chain: a frame counts while it
// carries the header's salts and the checksum that runs on from the one before.
int committedFrames(const QByteArray &log)
{
    constexpr qsizetype headerSize = 32;
    constexpr qsizetype frameHeaderSize = 24;
    const auto *bytes = reinterpret_cast<const uchar *>(log.constData());
    if (log.size() < headerSize || (qFromBigEndian<quint32>(bytes) & ~1U) != 0x377f0682)
        return 0;
    // The magic number's last bit tells the byte order of the checksums' words.
    const bool bigEndian = (qFromBigEndian<quint32>(bytes) & 1U) != 0;
    const qsizetype pageSize = qFromBigEndian<quint32>(bytes + 8);
    if (pageSize < 512 || pageSize > 65536)
        return 0;
    quint32 sums[2] = {0, 0};
    const auto add = [&](const uchar *data, qsizetype length) {
        for (qsizetype i = 0; i < length; i += 8) {
            sums[0] += (bigEndian ? qFromBigEndian<quint32>(data + i)
                                  : qFromLittleEndian<quint32>(data + i))
                + sums[1];
            sums[1] += (bigEndian ? qFromBigEndian<quint32>(data + i + 4)
                                  : qFromLittleEndian<quint32>(data + i + 4))
                + sums[0];
        }
    };
    const auto sumsAt = [&](const uchar *stored) {
        return sums[0] == qFromBigEndian<quint32>(stored)
            && sums[1] == qFromBigEndian<quint32>(stored + 4);
    };
    add(bytes, 24);
    if (!sumsAt(bytes + 24))
        return 0;
    int frames = 0;
    int committed = 0;
    for (qsizetype offset = headerSize; offset + frameHeaderSize + pageSize <= log.size();
         offset += frameHeaderSize + pageSize) {
        const uchar *frame = bytes + offset;
        if (qFromBigEndian<quint32>(frame) == 0 || std::memcmp(frame + 8, bytes + 16, 8) != 0)
            break;
        add(frame, 8);
        add(frame + frameHeaderSize, pageSize);
        if (!sumsAt(frame + 16))
            break;
        ++frames;
        // A commit's last frame holds the file's size in pages after it.
        if (qFromBigEndian<quint32>(frame + 4) != 0)
            committed = frames;
    }
    return committed;
}

QFuture<void> finished(const std::exception_ptr &error)
{
    return error ? QtFuture::makeExceptionalFuture<void>(error) : QtFuture::makeReadyFuture();
}

constexpr std::chrono::milliseconds firstMend {500};
constexpr std::chrono::milliseconds longestMend {30000};
// How long a save waits for the rewrite it asked for: the log holds at most a few megabytes
// while it is not whole (saves are refused and nothing is checkpointed), which a working disk
// takes in far less; a disk that hangs refuses the save rather than the window.
constexpr std::chrono::milliseconds longestSaveWait {2000};

} // namespace

LogSync::LogSync(QString databaseFile, SyncFile sync, SyncFile syncFolder, int checkpointPages)
    : m_databaseFile(std::move(databaseFile))
    , m_logFile(m_databaseFile + QStringLiteral("-wal"))
    , m_sync(sync ? std::move(sync) : syncFile)
    , m_syncFolder(syncFolder ? std::move(syncFolder) : LibraryFiles::syncFolder)
    , m_checkpointPages(std::max(checkpointPages, 1))
    , m_leftOver(QFileInfo(m_logFile).size() > 0)
    , m_repairWanted(m_leftOver)
    , m_thread([this] { run(); })
{ }

LogSync::~LogSync()
{
    close();
}

void LogSync::syncFile(const QString &logFile)
{
    // Closing this descriptor drops the process's locks on the log alone, and SQLite takes
    // none there (a log's locks are on its index, "-shm").
    const int fd = ::open(QFile::encodeName(logFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        throw notWritten(errno);
    }
    const bool synced = ::fdatasync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!synced)
        throw notWritten(code);
}

void LogSync::syncLog() const
{
    m_sync(m_logFile);
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(m_logFile).constData(), &status) != 0) {
        // Gone: the last connection folded it into the database and removed it.
        if (errno == ENOENT)
            return;
        throw notWritten(errno);
    }
    // Closing syncs on its own thread while the sync thread may be syncing too.
    const std::lock_guard lock(m_knownMutex);
    if (status.st_dev == m_knownDevice && status.st_ino == m_knownInode)
        return;
    // Noted only once it went through: a new log's name must reach the disk before any commit
    // in it counts as durable.
    m_syncFolder(QFileInfo(m_logFile).absolutePath());
    m_knownDevice = status.st_dev;
    m_knownInode = status.st_ino;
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
    if (commit <= m_synced || m_closed || m_brokenBy)
        return finished(failureOf(commit));
    Waiter waiter {commit, QPromise<void>()};
    waiter.promise.start();
    QFuture<void> future = waiter.promise.future();
    m_waiters.push_back(std::move(waiter));
    return future;
}

void LogSync::requireWhole()
{
    std::unique_lock lock(m_mutex);
    if (!m_brokenBy)
        return;
    if (!m_lost && !m_stopping) {
        // The disk may have come back since the last rewrite: the save waits for one begun after
        // it asked and is refused only when that one fails too.
        const quint64 asked = ++m_mendsAsked;
        m_repairWanted = true;
        m_wake.notify_one();
        m_mended.wait_for(lock, longestSaveWait, [this, asked] {
            return !m_brokenBy || m_lost || m_stopping || m_mendsServed >= asked;
        });
        if (!m_brokenBy)
            return;
    }
    if (m_lost) {
        throw StoreError(
            QStringLiteral("The disk failed a write of the library and lost part of it, so no "
                           "change can be saved while Quillmoor stays open. Quit Quillmoor and "
                           "open it again: the library is checked as it opens."),
            SQLITE_IOERR);
    }
    throw StoreError(QStringLiteral("The disk failed a write of the library, so changes are not "
                                    "saved until the library is on the disk in full again."),
        SQLITE_IOERR);
}

LogSync::State LogSync::state() const
{
    std::lock_guard lock(m_mutex);
    return m_lost ? State::lost : m_brokenBy ? State::mending : State::whole;
}

bool LogSync::close()
{
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return isWhole();
    m_stopping = true;
    m_closed = true;
    m_wake.notify_one();
    m_mended.notify_all();
    // Synced here rather than after the thread's work in hand: that may be a long checkpoint,
    // and the sync covers every commit either way.
    if (isWhole() && (m_committed > m_synced || !m_waiters.empty()))
        syncThrough(m_committed, lock);
    lock.unlock();
    m_thread.join();
    lock.lock();
    if (!isWhole() && !m_lost) {
        std::unique_ptr<Database> connection;
        makeWhole(connection, lock);
        lock.unlock();
        connection.reset();
        lock.lock();
    }
    if (isWhole() && (m_committed > m_synced || !m_waiters.empty()))
        syncThrough(m_committed, lock);
    // What is left was answered as failed when the log broke.
    return isWhole();
}

void LogSync::run()
{
    std::unique_ptr<Database> connection;
    std::unique_lock lock(m_mutex);
    std::chrono::milliseconds nextMend = firstMend;
    for (;;) {
        const auto ready = [this] {
            return m_stopping || (isWhole() ? m_committed > m_synced : mendWanted());
        };
        // A log that is not whole is rewritten again now and then, less often the longer the
        // disk fails, so that the first save after it recovered goes through.
        if (!m_brokenBy || m_lost)
            m_wake.wait(lock, ready);
        else if (!m_wake.wait_for(lock, nextMend, ready))
            m_repairWanted = true;
        if (m_stopping)
            break;
        if (!isWhole()) {
            m_repairWanted = false;
            // Saves that asked before the rewrite begins wait for it; later ones for the next.
            const quint64 serving = m_mendsAsked;
            const bool mended = makeWhole(connection, lock);
            m_mendsServed = std::max(m_mendsServed, serving);
            m_mended.notify_all();
            nextMend = mended ? firstMend : std::min(nextMend * 2, longestMend);
            continue;
        }
        if (m_logPages >= m_checkpointPages) {
            lock.unlock();
            std::exception_ptr failed;
            try {
                if (!connection)
                    connection
                        = std::make_unique<Database>(m_databaseFile, Database::OpenMode::readWrite);
                // Passive: never waits for the store's writes, which go on meanwhile.
                Statement checkpoint
                    = connection->prepare(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                checkpoint.run();
            } catch (const StoreError &error) {
                connection.reset();
                // A failed write or sync of the checkpoint (its sync of the log comes first)
                // counts as a failed sync of the log; otherwise the log stays longer and the
                // next commit past the mark tries again.
                if (isWriteFailure(error))
                    failed = std::current_exception();
            }
            lock.lock();
            if (failed) {
                fail(failed, lock);
                continue;
            }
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
        syncLog();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error) {
        fail(error, lock);
        return;
    }
    // A checkpoint that failed meanwhile answered every commit not synced before it.
    if (m_brokenBy)
        return;
    m_synced = std::max(m_synced, through);
    // Every waiter left once closed: nothing is committed any more.
    answer(m_closed ? everyCommit : through, nullptr, lock);
}

void LogSync::answer(
    quint64 through, const std::exception_ptr &error, std::unique_lock<std::mutex> &lock)
{
    std::vector<Waiter> answered;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->commit <= through) {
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

void LogSync::fail(const std::exception_ptr &error, std::unique_lock<std::mutex> &lock)
{
    if (!m_brokenBy) {
        // Open-ended until the log is whole again: commits meanwhile land behind the hole.
        m_failures.append({m_synced + 1, everyCommit, error});
        m_brokenBy = error;
    }
    m_leftOver = false;
    m_synced = std::max(m_synced, m_committed);
    // Tried at once: a disk that failed one write may well take the next.
    m_repairWanted = true;
    answer(everyCommit, error, lock);
}

bool LogSync::makeWhole(std::unique_ptr<Database> &connection, std::unique_lock<std::mutex> &lock)
{
    // Commits before the rewrite are in the log it writes; those after it append to a log
    // that is whole.
    const quint64 before = m_committed;
    // A log left by an earlier session was cut back to its unbroken frames when it was read.
    const int frames = m_brokenBy ? m_logPages : 0;
    lock.unlock();
    std::exception_ptr error;
    bool lost = false;
    try {
        if (!connection)
            connection = std::make_unique<Database>(m_databaseFile, Database::OpenMode::readWrite);
        lost = !rewriteLog(*connection, frames);
    } catch (const StoreError &) {
        error = std::current_exception();
        connection.reset();
    }
    lock.lock();
    if (lost) {
        // Written again, the log read back still has its hole: nothing written in this session
        // can mend it. The next opening cuts the log back to its unbroken frames.
        m_lost = true;
        error = std::make_exception_ptr(StoreError(
            QStringLiteral("Part of the library's log was lost in a failed write."), SQLITE_IOERR));
    }
    if (error) {
        // A refused save asks again.
        const bool wanted = m_repairWanted;
        fail(m_brokenBy ? m_brokenBy : error, lock);
        m_repairWanted = wanted;
        return false;
    }
    if (m_brokenBy) {
        // The commits up to now stay failed, though the rewrite may have saved them: an answer
        // once given never changes.
        m_failures.last().last = m_committed;
        m_synced = std::max(m_synced, m_committed);
        m_brokenBy = nullptr;
        return true;
    }
    m_leftOver = false;
    m_synced = std::max(m_synced, before);
    answer(before, nullptr, lock);
    return true;
}

bool LogSync::rewriteLog(Database &connection, int frames) const
{
    // The write lock: no commit appends to the log while it is written again.
    connection.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    const WriteTransaction locked(connection);
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(
            connection.handle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, static_cast<void *>(&log))
            != SQLITE_OK
        || !log || !log->pMethods)
        throw StoreError(QStringLiteral("The library's log could not be opened."), SQLITE_IOERR);
    const auto check = [](int code) {
        if (code != SQLITE_OK)
            throw notWritten(EIO);
    };
    sqlite3_int64 size = 0;
    check(log->pMethods->xFileSize(log, &size));
    // What the system holds of each page, its own write-back failed or not, is written anew,
    // so that the sync takes every page to the disk. SQLite's own file system writes at most
    // 128 KiB at a time.
    constexpr int blockSize = 64 * 1024;
    QByteArray content(size, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size; offset += blockSize) {
        const int length = int(std::min<sqlite3_int64>(blockSize, size - offset));
        char *block = content.data() + offset;
        check(log->pMethods->xRead(log, block, length, offset));
        check(log->pMethods->xWrite(log, block, length, offset));
    }
    syncLog();
    return committedFrames(content) >= frames;
}

std::exception_ptr LogSync::failureOf(quint64 commit) const
{
    for (const Failure &failure : m_failures) {
        if (commit >= failure.first && commit <= failure.last)
            return failure.error;
    }
    return nullptr;
}
