#pragma once

#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <vector>

// A thread pool of one kind of work's own, so that the work never waits behind another kind:
// a call into a hung network share may hold a thread for good, and Qt's shared pool would then
// hold back everything queued on it. Never deleted: deleting a pool waits for its threads, so
// quitting would wait for a call that hangs; what a thread still does ends with the process.
namespace OwnPool {

namespace detail {

struct Made
{
    QMutex lock;
    std::vector<QThreadPool *> pools;
};

inline Made &made()
{
    static Made *const all = new Made();
    return *all;
}

} // namespace detail

[[nodiscard]] inline QThreadPool *made(const QString &name, int threads)
{
    auto *pool = new QThreadPool();
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    detail::Made &all = detail::made();
    const QMutexLocker locker(&all.lock);
    all.pools.push_back(pool);
    return pool;
}

// Whether a thread of any such pool is still at work. The process's exit handlers (the crypto
// library's clean-up among them) free what such a thread may be using: a process that ends
// with one at work ends without them.
[[nodiscard]] inline bool anyAtWork()
{
    detail::Made &all = detail::made();
    const QMutexLocker locker(&all.lock);
    for (const QThreadPool *pool : all.pools) {
        if (pool->activeThreadCount() > 0)
            return true;
    }
    return false;
}

// Ends the process with `exitCode` at once when a thread of such a pool is at work, as it would
// meet the exit handlers freeing what it uses (a crash at quit); otherwise returns.
inline void endIfAtWork(int exitCode)
{
    if (!anyAtWork())
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace OwnPool
