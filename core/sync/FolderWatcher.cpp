#include "core/sync/FolderWatcher.h"

#include <QFileSystemWatcher>
#include <QThread>

FolderWatcher::FolderWatcher(SyncFolder::Access access, QObject *parent)
    : QObject(parent)
    , m_access(std::move(access))
    , m_thread(new QThread())
    , m_watcher(new QFileSystemWatcher())
{
    m_thread->setObjectName(QStringLiteral("Sync folder watch"));
    m_watcher->moveToThread(m_thread);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::changed);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::changed);
    // The thread's loop ends once this watcher goes, maybe long after when a watch call hangs:
    // the watcher is deleted there at the end, the thread object here after it.
    connect(m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

FolderWatcher::~FolderWatcher()
{
    *m_gone = true;
    m_thread->quit();
}

void FolderWatcher::watch(const QStringList &paths)
{
    QMetaObject::invokeMethod(
        m_watcher,
        [watcher = m_watcher, access = m_access, gone = m_gone, paths] {
            const QStringList watched = watcher->directories() + watcher->files();
            for (const QString &path : paths) {
                if (*gone)
                    return;
                if (watched.contains(path))
                    continue;
                if (access)
                    access(u"watch", path);
                watcher->addPath(path);
            }
        },
        Qt::QueuedConnection);
}

#include "moc_FolderWatcher.cpp"
