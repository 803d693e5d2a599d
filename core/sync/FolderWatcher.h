#pragma once

#include "core/sync/SyncFolder.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class QFileSystemWatcher;
class QThread;

// Watches folders for changes from a thread of its own: adding a path looks at it on the file
// system, which a hung network share holds for as long as it hangs, and this thread never
// waits for that. changed() is emitted on the thread that made the watcher. A watch call still
// hanging when the watcher goes is left to end by itself; nothing is watched after that.
//
// Made and used on one thread (the main thread in the app).
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    // `access` is told "watch" with the path before each path is added, on the watch thread.
    explicit FolderWatcher(SyncFolder::Access access = {}, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Adds the paths not watched yet; returns at once.
    void watch(const QStringList &paths);

signals:
    void changed();

private:
    const SyncFolder::Access m_access;
    // Both end on the watch thread's own schedule (see above).
    QThread *const m_thread;
    QFileSystemWatcher *const m_watcher;
    const std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
};
