#include "core/values/FileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace FileWrites {

namespace {

QString fileWritesText(const char *text)
{
    return QCoreApplication::translate("FileWrites", text);
}

// Creates a new hidden file in `directory` under a random name; answers its descriptor, or -1
// with errno set. The name leaves the target's out, so it fits wherever the target fits.
int createScratch(const QDir &directory, unsigned mode, QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name
            = QStringLiteral(".quillmoor-%1.tmp")
                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        path = QFile::encodeName(directory.filePath(name));
        const int descriptor = ::open(path.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Writes all of `bytes`, flushes them to the disk and closes the descriptor; answers 0 or the
// first error.
int writeDurably(int descriptor, const QByteArray &bytes)
{
    int error = 0;
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

// Gives the complete scratch file the target's name unless anything has that name; -1 with
// errno set (EEXIST when the name is taken) otherwise.
int claimName(const QByteArray &scratch, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, scratch.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // File systems without the no-replace rename (NFS, some FUSE mounts) still refuse to link
    // over an existing name.
    if (::link(scratch.constData(), target.constData()) != 0)
        return -1;
    ::unlink(scratch.constData());
    return 0;
}

std::mutex replacedMutex;
FolderSync replaced;

// So that the new name survives a power cut as well as the content: a file whose name may not
// be on the disk is not written. Answers 0 or the error.
int syncFolder(const QString &folder)
{
    {
        const std::lock_guard lock(replacedMutex);
        if (replaced)
            return replaced(folder);
    }
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

} // namespace

FolderSync replaceFolderSync(FolderSync sync)
{
    const std::lock_guard lock(replacedMutex);
    return std::exchange(replaced, std::move(sync));
}

Error::Error(int error, const QString &fileName, const QString &folder)
    : m_error(error)
{
    const QString lastPart = QFileInfo(folder).fileName();
    const QString folderName = lastPart.isEmpty() ? folder : lastPart;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        m_message
            = fileWritesText("You don't have permission to save the file “%1” in the folder “%2”.")
                  .arg(fileName, folderName);
        break;
    case ENOENT:
    case ENOTDIR:
        m_message = fileWritesText(
            "The file “%1” couldn't be saved because the folder “%2” doesn't exist.")
                        .arg(fileName, folderName);
        break;
    case ENOSPC:
    case EDQUOT:
        m_message
            = fileWritesText("The file “%1” couldn't be saved because there isn't enough space.")
                  .arg(fileName);
        break;
    case EEXIST:
        m_message = fileWritesText(
            "The file “%1” couldn't be saved because the folder “%2” already holds "
            "too many files of that name.")
                        .arg(fileName, folderName);
        break;
    default:
        m_message = fileWritesText("The file “%1” couldn't be saved in the folder “%2”: %3")
                        .arg(fileName, folderName, QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    m_what = m_message.toUtf8();
}

QString writeNew(
    const QByteArray &bytes, const QString &folder, const QString &fileName, unsigned mode)
{
    // A number goes before the extension; a leading dot starts no extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QDir directory(folder);

    // The bytes go to a hidden scratch file beside the target first: a crash or a full disk
    // half-way through never leaves a partial file under the user's name.
    QByteArray scratch;
    const int descriptor = createScratch(directory, mode, scratch);
    if (descriptor < 0)
        throw Error(errno, fileName, folder);
    auto removeScratch = qScopeGuard([&scratch] { ::unlink(scratch.constData()); });
    if (const int error = writeDurably(descriptor, bytes); error != 0)
        throw Error(error, fileName, folder);

    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString name
            = attempt == 1 ? fileName : stem + u' ' + QString::number(attempt) + extension;
        const QString path = directory.filePath(name);
        // Claiming the complete file under its name is one step that fails on any existing
        // entry: whatever appeared under this name since anyone looked stays untouched.
        if (claimName(scratch, QFile::encodeName(path)) == 0) {
            removeScratch.dismiss();
            // Not written: the name goes again, free for the next try.
            if (const int error = syncFolder(folder); error != 0) {
                ::unlink(QFile::encodeName(path).constData());
                throw Error(error, name, folder);
            }
            return path;
        }
        if (errno != EEXIST)
            throw Error(errno, name, folder);
    }
    throw Error(EEXIST, fileName, folder);
}

void replaceFile(const QByteArray &bytes, const QString &path, unsigned mode)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QByteArray scratch;
    const int descriptor = createScratch(QDir(folder), mode, scratch);
    if (descriptor < 0)
        throw Error(errno, target.fileName(), folder);
    auto removeScratch = qScopeGuard([&scratch] { ::unlink(scratch.constData()); });
    if (const int error = writeDurably(descriptor, bytes); error != 0)
        throw Error(error, target.fileName(), folder);
    if (std::rename(scratch.constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(errno, target.fileName(), folder);
    removeScratch.dismiss();
    if (const int error = syncFolder(folder); error != 0)
        throw Error(error, target.fileName(), folder);
}

} // namespace FileWrites
