/*
 * Deletes what ended runs left behind, with a different proof of death for each kind. A folder
 * counts as dead when its instance lock can be taken; a socket has no lock, so the process id in
 * its name is looked up. Entries that fail a check are skipped, and sweep() reports only paths
 * that were really removed.
 */
#include "app/start/DeadRuns.h"

#include "app/start/InstanceLock.h"
#include "core/values/Identity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace DeadRuns {

namespace {

// lstat, so that a link never counts as the folder or socket it points to.
bool ownedAs(const QString &path, mode_t type)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid();
}

// Signal 0 delivers nothing and only tests for the process. EPERM means that it exists under
// another user, so only ESRCH counts as gone. Zero and negative ids would address process groups.
bool processIsGone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString folderPrefix()
{
    return Identity::bundleIdentifier() + QStringLiteral(".selfcheck-");
}

QString socketName(qint64 pid)
{
    return QStringLiteral("qm-%1.sock").arg(pid);
}

QStringList sweep(const QString &temporaryDirectory, const QString &socketFolder)
{
    QStringList removed;
    const QDir temporary(temporaryDirectory);
    for (const QString &name : temporary.entryList(
             {folderPrefix() + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString folder = temporary.filePath(name);
        // The lock file must already exist: acquire() creates a missing one and would so claim a
        // folder still being made.
        if (!ownedAs(folder, S_IFDIR)
            || !QFileInfo::exists(QDir(folder).filePath(InstanceLock::fileName.toString())))
            continue;
        // Held while the folder goes, so that no run can take it meanwhile.
        InstanceLock lock;
        if (lock.acquire(folder) && QDir(folder).removeRecursively())
            removed.append(folder);
    }
    if (socketFolder.isEmpty())
        return removed;
    static const QRegularExpression socket(QStringLiteral("^qm-(\\d+)\\.sock$"));
    const QDir sockets(socketFolder);
    // Sockets are listed under QDir::System, not QDir::Files. The wildcard also lets "qm-12x.sock"
    // through, which the expression then rejects.
    for (const QString &name : sockets.entryList({QStringLiteral("qm-*.sock")}, QDir::System)) {
        const QRegularExpressionMatch match = socket.match(name);
        const QString path = sockets.filePath(name);
        if (match.hasMatch() && processIsGone(match.captured(1).toLongLong())
            && ownedAs(path, S_IFSOCK) && QFile::remove(path))
            removed.append(path);
    }
    return removed;
}

} // namespace DeadRuns
