#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QThreadPool;

// The threads that make the calls into sync folders: the engine's, and the folder checks of the
// Sync pane and the sync model. A pool of their own (OwnPool), so that a hung share holds none
// of the threads the app's other work runs on, and quitting doesn't wait for a call that hangs.
namespace FolderThreads {

// How long a call into the folder may take before the folder counts as unavailable.
inline constexpr std::chrono::milliseconds timeout {10000};

[[nodiscard]] QThreadPool &pool();

// Waits for `future` at most `timeout`; nothing when it isn't done by then (it is left to end
// by itself). Main thread.
template<class T>
QCoro::Task<std::optional<T>> awaitFor(QFuture<T> future, std::chrono::milliseconds timeout)
{
    auto *watcher = new QFutureWatcher<T>();
    // Ends the wait at the time-out, or at once when the work is done.
    auto *wait = new QTimer();
    wait->setSingleShot(true);
    QObject::connect(watcher, &QFutureWatcherBase::finished, wait, [wait] { wait->start(0); });
    watcher->setFuture(future);
    wait->start(timeout);
    co_await qCoro(wait, &QTimer::timeout);
    std::optional<T> result;
    if (watcher->isFinished())
        result = watcher->result();
    wait->deleteLater();
    watcher->deleteLater();
    co_return result;
}

} // namespace FolderThreads
