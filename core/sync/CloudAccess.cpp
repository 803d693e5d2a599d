#include "core/sync/CloudAccess.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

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

SyncAvailability check(const std::optional<QString> &folder, bool entitled)
{
    if (!entitled)
        return SyncAvailability::notInThisBuild;
    if (!folder || folder->isEmpty())
        return SyncAvailability::noAccount;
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

QCoro::Task<SyncAvailability> availability(std::optional<QString> folder)
{
    const bool entitled = isEntitled();
    QFuture<SyncAvailability> looked
        = QtConcurrent::run([folder, entitled] { return check(folder, entitled); });
    co_return co_await looked;
}

} // namespace CloudAccess
