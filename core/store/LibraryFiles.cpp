/*
 * Turns POSIX file calls into the steps by which a library file gets its name, with failures
 * reported as StoreError. A new file claims its name by exclusive creation, a finished one by a
 * rename that leaves an existing target alone, and syncing the folder afterwards makes that name
 * durable. folderSteps() pairs the rename with the sync so that a caller can swap either.
 */
#include "core/store/LibraryFiles.h"

#include "core/store/StoreError.h"
#include "core/values/Folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

namespace LibraryFiles {

void requireRegularFile(const QString &path)
{
    struct stat info = {};
    // Any failed stat passes, not just a missing path. Links are followed, so a link is judged by
    // its target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return;
    const QString kind = S_ISDIR(info.st_mode) ? QStringLiteral("a folder")
        : S_ISFIFO(info.st_mode)               ? QStringLiteral("a named pipe")
        : S_ISSOCK(info.st_mode)               ? QStringLiteral("a socket")
                                               : QStringLiteral("a device");
    throw StoreError(QStringLiteral("“%1” is %2, not a library file.").arg(shown(path), kind));
}

void createPrivateFile(const QString &path)
{
    // O_EXCL makes a taken name fail, even one held by a dangling link, and the umask can only
    // narrow the 0600 mode.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw StoreError(
            QStringLiteral("“%1” could not be made (%2).").arg(shown(path), systemError(errno)));
    }
    ::close(fd);
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const auto failed = [&](int code) {
        return StoreError(
            QStringLiteral("“%1” could not be named (%2).").arg(shown(to), systemError(code)));
    };
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0) {
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Only these two codes lead on to the hard link; another one, such as EACCES, is thrown here.
    if (errno != EINVAL && errno != ENOSYS)
        throw failed(errno);
    // File systems without RENAME_NOREPLACE: a hard link claims the name just as
    // exclusively.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    throw failed(errno);
}

void syncFolder(const QString &folder)
{
    try {
        Folders::sync(folder);
    } catch (const Folders::Error &error) {
        // LogSync syncs folders through this by default, so its waiters receive this error.
        throw StoreError(error.message(), SQLITE_IOERR);
    }
}

bool makeFolder(const QString &path)
{
    try {
        return Folders::make(path);
    } catch (const Folders::Error &error) {
        throw StoreError(error.message(),
            error.kind() == Folders::Error::Kind::notSynced ? SQLITE_IOERR : SQLITE_CANTOPEN);
    }
}

// Fills only the empty members: a caller that sets just the rename still gets the real sync.
FolderSteps folderSteps(FolderSteps chosen)
{
    if (!chosen.rename) {
        chosen.rename = [](const QString &from, const QString &to, bool replacing) {
            if (!replacing)
                return renameWithoutReplacing(from, to);
            // Replaces the target atomically and answers false on any failure, whereas the branch
            // above throws unless the name is taken.
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
                == 0;
        };
    }
    if (!chosen.syncFolder)
        chosen.syncFolder = syncFolder;
    return chosen;
}

} // namespace LibraryFiles
