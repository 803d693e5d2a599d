#pragma once

#include <QString>
#include <QThreadPool>

// A thread pool of one kind of work's own, so that the work never waits behind another kind:
// a call into a hung network share may hold a thread for good, and Qt's shared pool would then
// hold back everything queued on it. Never deleted: deleting a pool waits for its threads, so
// quitting would wait for a call that hangs; what a thread still does ends with the process.
namespace OwnPool {

[[nodiscard]] inline QThreadPool *made(const QString &name, int threads)
{
    auto *pool = new QThreadPool();
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace OwnPool
