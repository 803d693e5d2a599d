/*
 * Creates missing folders from the outside in and flushes each new name to the disk before going
 * one level deeper. The disk work goes through two replaceable steps kept in a mutex-guarded
 * global; make() copies them once at its start and sync() copies them per call. A failure undoes
 * what the call had made and surfaces as an Error.
 */
#include "core/values/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

namespace {

std::mutex stepsMutex;
Steps replaced;

int makeOnDisk(const QString &path, unsigned mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

Steps current()
{
    // The steps are copied under the lock and run after it is released, so a slow disk step
    // doesn't block replaceSteps().
    const std::lock_guard lock(stepsMutex);
    Steps steps = replaced;
    if (!steps.make)
        steps.make = makeOnDisk;
    if (!steps.sync)
        steps.sync = syncOnDisk;
    return steps;
}

bool isFolder(const QString &path)
{
    // stat() follows symbolic links, so a link to a folder counts as a folder.
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

Error::Error(Kind kind, int error, QString path)
    : m_kind(kind)
    , m_error(error)
    , m_path(std::move(path))
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QString shown = QDir::toNativeSeparators(m_path);
    m_message = kind == Kind::notMade
        ? QStringLiteral("The folder “%1” could not be created (%2).").arg(shown, reason)
        : QStringLiteral("The folder “%1” could not be written to the disk (%2).")
              .arg(shown, reason);
    m_what = m_message.toUtf8();
}

bool make(const QString &path, Parents parents, unsigned mode)
{
    const Steps steps = current();
    // The missing levels, outermost first.
    QStringList missing;
    // With just "/a" present, "/a/b/c" collects "/a/b/c", then prepends "/a/b".
    for (QString level = QDir::cleanPath(QDir(path).absolutePath()); !isFolder(level);) {
        missing.prepend(level);
        if (parents == Parents::required)
            break;
        const QString parent = QFileInfo(level).absolutePath();
        // The root is its own parent; without this stop the loop would not end there.
        if (parent == level)
            break;
        level = parent;
    }
    QStringList made;
    const auto undo = [&made] {
        // Innermost first; only empty folders go, so nothing another writer put there is lost.
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
    };
    for (const QString &level : std::as_const(missing)) {
        if (const int error = steps.make(level, mode); error != 0) {
            // Made meanwhile by another writer, whose own sync makes it durable.
            if (error == EEXIST && isFolder(level))
                continue;
            undo();
            throw Error(Error::Kind::notMade, error, level);
        }
        // Recorded before the sync, so that undo() also removes the level whose sync failed.
        made.append(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (const int error = steps.sync(parent); error != 0) {
            undo();
            throw Error(Error::Kind::notSynced, error, parent);
        }
    }
    return !made.isEmpty();
}

void sync(const QString &folder)
{
    if (const int error = current().sync(folder); error != 0)
        throw Error(Error::Kind::notSynced, error, folder);
}

int syncOnDisk(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is read before close(), which may overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

Steps replaceSteps(Steps steps)
{
    const std::lock_guard lock(stepsMutex);
    return std::exchange(replaced, std::move(steps));
}

} // namespace Folders
