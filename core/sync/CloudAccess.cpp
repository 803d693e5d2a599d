/*
 * Tells whether the sync folder can be used, from the build option, the chosen path and the file
 * system's answer. The blocking look runs on a folder thread, while the coroutine waits for it on
 * the main thread up to a time limit. Looks still under way are shared by folder through a static
 * table, which is touched only in the coroutine and so needs no lock.
 */
#include "core/sync/CloudAccess.h"

#include "core/sync/FolderThreads.h"

#include <QFile>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace CloudAccess {

bool isEntitled()
{
#ifdef QUILLMOOR_SYNC
    return true;
#else
    return false;
#endif
}

SyncAvailability check(
    const std::optional<QString> &folder, bool entitled, const SyncFolder::Access &access)
{
    if (!entitled)
        return SyncAvailability::notInThisBuild;
    if (!folder || folder->isEmpty())
        return SyncAvailability::noAccount;
    if (access)
        access(u"look", *folder);
    const QByteArray path = QFile::encodeName(*folder);
    struct stat status
    {
    };
    if (::stat(path.constData(), &status) != 0) {
        // A share that isn't mounted leaves its mount point empty: the folder is missing too.
        if (errno == ENOENT)
            return SyncAvailability::temporarilyUnavailable;
        return errno == EACCES ? SyncAvailability::restricted : SyncAvailability::unknown;
    }
    if (!S_ISDIR(status.st_mode))
        return SyncAvailability::unknown;
    // Making and renaming files in it needs write and search rights, and a writable disk.
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        return errno == EACCES || errno == EROFS || errno == EPERM ? SyncAvailability::restricted
                                                                   : SyncAvailability::unknown;
    }
    return SyncAvailability::available;
}

QCoro::Task<SyncAvailability> availability(
    std::optional<QString> folder, SyncFolder::Access access, std::chrono::milliseconds timeout)
{
    const bool entitled = isEntitled();
    // These answers need no disk, so they come at once, without a thread or a call to `access`.
    if (!entitled || !folder || folder->isEmpty())
        co_return check(folder, entitled);
    // The checks still running, by folder.
    static QHash<QString, QFuture<SyncAvailability>> running;
    QFuture<SyncAvailability> looking = running.value(*folder);
    // A folder not in the table gives a default future, which isn't valid. A finished look may be
    // out of date, so the folder is looked at afresh.
    if (!looking.isValid() || looking.isFinished()) {
        looking = QtConcurrent::run(&FolderThreads::pool(),
            [folder, entitled, access] { return check(folder, entitled, access); });
        running.insert(*folder, looking);
    }
    QCoro::Task<std::optional<SyncAvailability>> waiting
        = FolderThreads::awaitFor(looking, timeout);
    const std::optional<SyncAvailability> answer = co_await std::move(waiting);
    // Drops the finished looks of every folder. One that timed out and still runs stays, for the
    // next caller to wait on.
    running.removeIf([](const auto &check) { return check.value().isFinished(); });
    co_return answer.value_or(SyncAvailability::temporarilyUnavailable);
}

} // namespace CloudAccess
