#include "core/sync/SyncFolder.h"

#include "core/store/StoreError.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/values/Folders.h"
#include "core/values/JSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 maxIdentityFileSize = 4096;

QString deviceText(const QUuid &device)
{
    return device.toString(QUuid::WithoutBraces).toUpper();
}

void tellAccess(const SyncFolder::Access &access, QStringView call, const QString &path)
{
    if (access)
        access(call, path);
}

// Made only inside the folder the user chose, and synced into the folder holding it: a change
// file in a folder whose name a power cut took is lost with it.
void makeFolder(const SyncFolder::Access &access, const QString &path)
{
    tellAccess(access, u"make", path);
    try {
        Folders::make(path, Folders::Parents::required);
    } catch (const Folders::Error &error) {
        throw SyncError::fromSystem(error.error(), error.path());
    }
}

// Writes `bytes` to a new file `name` in `folder` through a hidden scratch file; false when
// `name` exists.
bool writeNewFile(const SyncFolder::Access &access, const QString &folder, const QString &name,
    const QByteArray &bytes, const LibraryFiles::StepHook &step)
{
    const QString target = folder + u'/' + name;
    const QString scratch = folder + QStringLiteral("/.") + name + QStringLiteral(".tmp");
    const QByteArray scratchPath = QFile::encodeName(scratch);
    tellAccess(access, u"write", scratch);
    // A scratch file of a crashed run is stale: this device is its only writer.
    ::unlink(scratchPath.constData());
    const int fd = ::open(scratchPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SyncError::fromSystem(errno, scratch);
    auto removeScratch = qScopeGuard([&scratchPath] { ::unlink(scratchPath.constData()); });
    {
        auto closeFile = qScopeGuard([fd] { ::close(fd); });
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n
                = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw SyncError::fromSystem(n < 0 ? errno : ENOSPC, scratch);
            written += n;
        }
        if (::fsync(fd) != 0)
            throw SyncError::fromSystem(errno, scratch);
    }
    if (step)
        step(u"written");
    bool claimed = false;
    tellAccess(access, u"rename", target);
    try {
        claimed = LibraryFiles::renameWithoutReplacing(scratch, target);
    } catch (const StoreError &) {
        throw SyncError::fromSystem(errno ? errno : EIO, target);
    }
    if (!claimed)
        return false;
    removeScratch.dismiss();
    // The file counts as written only once its name is on the disk; one that doesn't goes again,
    // so that writing it once more finds its name free.
    try {
        LibraryFiles::syncFolder(folder);
    } catch (const StoreError &) {
        const int code = errno ? errno : EIO;
        ::unlink(QFile::encodeName(target).constData());
        throw SyncError::fromSystem(code, folder);
    }
    if (step)
        step(u"claimed");
    return true;
}

QByteArray readFile(const SyncFolder::Access &access, const QString &path, qint64 limit)
{
    tellAccess(access, u"read", path);
    // Opened without a look first: the open's own error says why (a folder gone since the
    // listing is unavailable, not refused). Never blocking, so a pipe in a file's place is
    // refused instead of waited on.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw SyncError::fromSystem(errno, path);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw SyncError::fromSystem(errno, path);
    if (!S_ISREG(info.st_mode))
        throw SyncError(SyncError::Kind::other,
            QStringLiteral("%1 in the sync folder isn't a file.").arg(QFileInfo(path).fileName()));
    QByteArray bytes;
    bytes.resize(qsizetype(std::clamp<qint64>(info.st_size, 0, limit)));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since its size was taken: read on, up to the limit.
            if (filled >= limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(limit, qint64(filled) + 65536)));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SyncError::fromSystem(errno, path);
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace

SyncFolder::SyncFolder(QString folder, Access access)
    : m_folder(std::move(folder))
    , m_access(std::move(access))
{ }

void SyncFolder::tell(QStringView call, const QString &path) const
{
    tellAccess(m_access, call, path);
}

QString SyncFolder::root() const
{
    return m_folder + u'/' + rootName.toString();
}

QString SyncFolder::deviceFolder(const QUuid &device) const
{
    return root() + u'/' + deviceText(device);
}

std::optional<QUuid> SyncFolder::identity() const
{
    tell(u"look", m_folder);
    if (!QFileInfo(m_folder).isDir())
        throw SyncError::fromSystem(ENOENT, m_folder);
    const QString path = root() + u'/' + identityFileName.toString();
    tell(u"look", path);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<JSON> json
        = JSON::tryParsing(readFile(m_access, path, maxIdentityFileSize));
    const std::optional<JSON> format = json ? (*json)[QStringLiteral("format")] : std::nullopt;
    const std::optional<JSON> version = json ? (*json)[QStringLiteral("version")] : std::nullopt;
    const std::optional<JSON> folder = json ? (*json)[QStringLiteral("folder")] : std::nullopt;
    if (version && version->intPayload().value_or(0) > 1)
        throw SyncError(SyncError::Kind::newerFormat, QStringLiteral("Folder.json is newer."));
    const QUuid uuid(folder ? folder->string().value_or(QString()) : QString());
    if (!format || format->string() != QStringLiteral("Quillmoor Sync") || uuid.isNull())
        throw SyncError(
            SyncError::Kind::other, QStringLiteral("Folder.json in the sync folder is damaged."));
    return uuid;
}

QUuid SyncFolder::establishIdentity() const
{
    if (const std::optional<QUuid> existing = identity())
        return *existing;
    makeFolder(m_access, root());
    const QByteArray bytes = JSON::fromPairs(
        {{QStringLiteral("format"), "Quillmoor Sync"}, {QStringLiteral("version"), 1},
            {QStringLiteral("folder"), deviceText(QUuid::createUuid())}})
                                 .encoded();
    // Another computer may have made one meanwhile: then that one counts.
    (void)writeNewFile(m_access, root(), identityFileName.toString(), bytes, {});
    return identity().value();
}

bool SyncFolder::write(const QUuid &device, qint64 sequence, const QByteArray &bytes,
    const LibraryFiles::StepHook &step) const
{
    makeFolder(m_access, root());
    const QString folder = deviceFolder(device);
    makeFolder(m_access, folder);
    return writeNewFile(m_access, folder, SyncChangeSet::fileName(sequence), bytes, step);
}

QByteArray SyncFolder::read(const QUuid &device, qint64 sequence) const
{
    // Far beyond 5,000 records of any size a person types.
    constexpr qint64 maxChangeFileSize = qint64(1) << 30;
    return readFile(m_access, deviceFolder(device) + u'/' + SyncChangeSet::fileName(sequence),
        maxChangeFileSize);
}

bool SyncFolder::contains(const QUuid &device, qint64 sequence) const
{
    const QString path = deviceFolder(device) + u'/' + SyncChangeSet::fileName(sequence);
    tell(u"look", path);
    return QFileInfo::exists(path);
}

QList<QUuid> SyncFolder::devices() const
{
    QList<QUuid> found;
    tell(u"list", root());
    const QStringList names = QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QUuid uuid(name);
        if (!uuid.isNull() && deviceText(uuid) == name)
            found.append(uuid);
    }
    return found;
}

QList<qint64> SyncFolder::sequences(const QUuid &device) const
{
    QList<qint64> found;
    // Hidden scratch files are left out by the name form. A pipe or a folder under a change
    // file's name is listed, so that its read refuses it as no file rather than it being taken
    // for a file still to arrive; a link to nothing still is one.
    tell(u"list", deviceFolder(device));
    const QFileInfoList entries = QDir(deviceFolder(device))
                                      .entryInfoList(QDir::AllEntries | QDir::System
                                          | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() && !entry.exists())
            continue;
        if (const std::optional<qint64> sequence = SyncChangeSet::sequenceOf(entry.fileName()))
            found.append(*sequence);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void SyncFolder::removeScratchFiles(const QUuid &device) const
{
    QDir own(deviceFolder(device));
    tell(u"list", own.path());
    for (const QString &name :
        own.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden)) {
        tell(u"remove", own.filePath(name));
        own.remove(name);
    }
}
