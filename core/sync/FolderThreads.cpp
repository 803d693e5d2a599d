/*
 * Makes the sync folder thread pool on first use and shares it afterwards.
 */
#include "core/sync/FolderThreads.h"

#include "core/values/OwnPool.h"

namespace FolderThreads {

QThreadPool &pool()
{
    static QThreadPool *const threads = OwnPool::made(QStringLiteral("Sync folder calls"), 4);
    return *threads;
}

} // namespace FolderThreads
