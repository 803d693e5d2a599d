#include "core/backup/Backups.h"

#include "core/model/DataModel.h"
#include "core/store/DataMigration.h"
#include "core/store/Database.h"
#include "core/store/FolderLock.h"
#include "core/store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Scratch folders of unpacking start with this; what a crash left is removed at start.
constexpr QStringView kUnpackPrefix = u".restore-";
constexpr QStringView kPartialSuffix = u".partial";
constexpr QStringView kDoneSuffix = u".done";
// A library met in the data directory where a roll-back expects a staged file is kept in a
// folder of this name and a time stamp there.
constexpr QStringView kFoundPrefix = u"Library Found During Restore ";
constexpr zip_int64_t kMostEntries = 100;
constexpr quint64 kMostUnpackedBytes = quint64(8) << 30;

// The live library's files, moved together; a hot journal belongs with its file.
QStringList libraryItems()
{
    const QString library = Store::fileName.toString();
    return {library, library + QStringLiteral("-wal"), library + QStringLiteral("-shm"),
        library + QStringLiteral("-journal"), QStringLiteral(".Library_SUPPORT")};
}

bool isExtracted(QStringView name)
{
    const QString library = Store::fileName.toString();
    return name == library || name == library + QStringLiteral("-wal")
        || name == library + QStringLiteral("-shm") || name == Backups::infoFileName;
}

QString inFolder(const QString &folder, QStringView name)
{
    return QDir(folder).filePath(name.toString());
}

// Whether anything, a dangling link included, has this name.
bool present(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Whether the two paths name one file: a power cut may leave a file under its old name beside
// its new one.
bool isSameFile(const QString &one, const QString &other)
{
    struct stat first = {};
    struct stat second = {};
    return ::lstat(QFile::encodeName(one).constData(), &first) == 0
        && ::lstat(QFile::encodeName(other).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StoreError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

void step(const LibraryFiles::StepHook &hook, const QString &name)
{
    if (hook)
        hook(name);
}

void removeTree(const QString &path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void move(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw StoreError(QStringLiteral("“%1” could not be moved to “%2” (%3).")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                 systemError(errno)));
    }
}

void makePrivateFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        throw StoreError(QStringLiteral("The folder “%1” could not be created (%2).")
                             .arg(QDir::toNativeSeparators(path), systemError(errno)));
    }
}

// Gives `from` the name `to`, handing whatever had that name to `from` in the same
// step where the file system can; otherwise the old one is moved aside first.
void exchange(const QString &from, const QString &to, const QString &aside)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
        == 0) {
        return;
    }
    const int code = errno;
    if (code == ENOENT) {
        move(from, to);
        return;
    }
    if (code != EINVAL && code != ENOSYS) {
        throw StoreError(QStringLiteral("“%1” could not be moved to “%2” (%3).")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                 systemError(code)));
    }
    move(to, aside);
    move(from, to);
    removeTree(aside);
}

// An entry to extract: where it goes below the scratch folder and its declared size.
struct Entry
{
    zip_uint64_t index = 0;
    QString path;
    zip_uint64_t size = 0;
};

// Checks every entry before anything is written; any doubt refuses the archive.
QList<Entry> checkedEntries(zip_t *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > kMostEntries)
        throw Backups::Failure::notABackup();
    QList<Entry> wanted;
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE)
            || ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD)
                && stat.encryption_method != ZIP_EM_NONE)) {
            throw Backups::Failure::notABackup();
        }
        total += stat.size;
        if (stat.size > kMostUnpackedBytes || total > kMostUnpackedBytes)
            throw Backups::Failure::notABackup();

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
            throw Backups::Failure::notABackup();
        if (system == ZIP_OPSYS_UNIX) {
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                throw Backups::Failure::notABackup();
        }

        const QString name = QString::fromUtf8(stat.name);
        if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\')
            || name.contains(QChar(0))) {
            throw Backups::Failure::notABackup();
        }
        const bool isFolder = name.endsWith(u'/');
        const QStringList parts = (isFolder ? name.chopped(1) : name).split(u'/');
        for (const QString &part : parts) {
            if (part.isEmpty() || part == u"." || part == u"..")
                throw Backups::Failure::notABackup();
        }
        if (!isFolder && parts.size() <= 2 && isExtracted(parts.last()))
            wanted.append({index, parts.join(u'/'), stat.size});
    }
    return wanted;
}

void extract(zip_t *archive, const Entry &entry, const QString &scratch, quint64 &written)
{
    const QString target = QDir(scratch).filePath(entry.path);
    const QString parent = QFileInfo(target).path();
    if (!present(parent))
        makePrivateFolder(parent);
    LibraryFiles::createPrivateFile(target);
    QFile file(target);
    zip_file_t *source = zip_fopen_index(archive, entry.index, 0);
    if (!source || !file.open(QIODevice::WriteOnly)) {
        if (source)
            zip_fclose(source);
        throw Backups::Failure::notABackup();
    }
    QByteArray buffer(1 << 20, '\0');
    quint64 read = 0;
    bool sound = true;
    for (;;) {
        const zip_int64_t got = zip_fread(source, buffer.data(), zip_uint64_t(buffer.size()));
        if (got <= 0) {
            sound = got == 0;
            break;
        }
        read += quint64(got);
        written += quint64(got);
        // A deflated entry may unpack to far more than it declares.
        if (read > entry.size || written > kMostUnpackedBytes
            || file.write(buffer.constData(), got) != got) {
            sound = false;
            break;
        }
    }
    zip_fclose(source);
    sound = sound && read == entry.size && file.flush() && ::fsync(file.handle()) == 0;
    if (!sound)
        throw Backups::Failure::notABackup();
}

// The folder the archive's library sits in: the scratch folder or one of its entries.
QString libraryFolder(const QString &scratch)
{
    QStringList candidates {scratch};
    for (const QString &name : QDir(scratch).entryList(
             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort)) {
        candidates.append(QDir(scratch).filePath(name));
    }
    for (const QString &folder : candidates) {
        if (QFileInfo(inFolder(folder, Store::fileName)).isFile())
            return folder;
    }
    throw Backups::Failure::notABackup();
}

std::optional<BackupInfo> readInfo(const QString &folder)
{
    QFile file(inFolder(folder, Backups::infoFileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return BackupInfo::decoded(file.read(1 << 20));
}

void checkVersion(const QString &storeFile, const BackupInfo &info)
{
    std::optional<int> version;
    try {
        version = DataMigration::version(storeFile, DataModel::model(), DataModel::olderModels());
    } catch (const DataMigration::Failure &failure) {
        if (failure.kind() == DataMigration::Failure::Kind::unknownVersion
            && info.modelVersion > DataModel::currentVersion) {
            throw Backups::Failure::newerVersion();
        }
        throw Backups::Failure::notABackup();
    } catch (const StoreError &) {
        throw Backups::Failure::notABackup();
    }
    if (!version || *version < 1 || *version > DataModel::currentVersion)
        throw Backups::Failure::notABackup();
    // A damaged copy would replace a sound library with one that cannot open. The file
    // is the scratch copy, its layout already known to be one of ours.
    try {
        Database database(storeFile, Database::OpenMode::readWrite);
        database.execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
        if (!database.passesQuickCheck())
            throw Backups::Failure::notABackup();
    } catch (const Backups::Failure &) {
        throw;
    } catch (const StoreError &) {
        throw Backups::Failure::notABackup();
    }
}

zip_t *openedArchive(const QString &zipPath, int flags)
{
    try {
        LibraryFiles::requireRegularFile(zipPath);
    } catch (const StoreError &) {
        throw Backups::Failure::notABackup();
    }
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | flags, &code);
    if (!archive)
        throw Backups::Failure::notABackup();
    return archive;
}

Backups::Unpacked unpackInto(const QString &zipPath, const QString &scratch)
{
    zip_t *archive = openedArchive(zipPath, ZIP_CHECKCONS);
    try {
        quint64 written = 0;
        for (const Entry &entry : checkedEntries(archive))
            extract(archive, entry, scratch, written);
    } catch (const Backups::Failure &) {
        zip_discard(archive);
        throw;
    } catch (const StoreError &) {
        zip_discard(archive);
        throw Backups::Failure::notABackup();
    }
    zip_discard(archive);

    Backups::Unpacked unpacked;
    unpacked.scratch = scratch;
    unpacked.folder = libraryFolder(scratch);
    const std::optional<BackupInfo> info = readInfo(unpacked.folder);
    if (!info)
        throw Backups::Failure::notABackup();
    unpacked.info = *info;
    checkVersion(inFolder(unpacked.folder, Store::fileName), unpacked.info);
    return unpacked;
}

QString newScratchPath(const QString &dataDirectory)
{
    return inFolder(dataDirectory,
        kUnpackPrefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// Removes the hidden scratch folders of unpacking and copying aside in `folder`.
void removeScratch(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({kUnpackPrefix.toString() + u'*'},
             QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        removeTree(dir.filePath(name));
    }
}

// Two locks on one folder from one process would wait for each other.
bool isSameFolder(const QString &one, const QString &other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

// Removes what crashes may have left beside the data: scratch folders, a staging never
// completed, and the old live files and the emptied staging of a restore that was committed.
void removeLeftovers(const QString &dataDirectory)
{
    removeScratch(dataDirectory);
    removeTree(
        inFolder(dataDirectory, Backups::pendingFolderName.toString() + kPartialSuffix.toString()));
    const QString done
        = inFolder(dataDirectory, Backups::holdingFolderName.toString() + kDoneSuffix.toString());
    if (present(done)) {
        // Until the committing rename is on the disk, a power cut may bring back "Restore
        // Holding", which the next start puts back and restores from the staging again: both
        // stay until a sync of the folder went through.
        try {
            LibraryFiles::syncFolder(dataDirectory);
        } catch (const StoreError &) {
            return;
        }
        removeTree(done);
    }
    // What a committed restore left of its staging: the description alone.
    if (!Backups::isRestoreStaged(dataDirectory))
        removeTree(inFolder(dataDirectory, Backups::pendingFolderName));
}

// The first name of `name`, " 2", " 3" … that nothing in `folder` has.
QString freePath(const QString &folder, const QString &name)
{
    for (int counter = 1;; ++counter) {
        const QString path
            = inFolder(folder, counter > 1 ? QStringLiteral("%1 %2").arg(name).arg(counter) : name);
        if (!present(path))
            return path;
    }
}

// Puts the live files back where a swap cut short left them. The holding folder is
// "….partial" while live files move out (the data directory holds only live files)
// and loses that suffix once all are out (the data directory then holds only staged
// files, which go back to the staging folder). Every file is back in place before any folder
// is synced, so that a failing disk never leaves the library held; a failed sync throws
// PutBackUnconfirmed. Nothing is deleted: a file in the data directory that the staging holds
// already, or in the way of a live one going back (one made there while the live files were
// held), goes to a new folder `foundName` of the data directory, whose path is answered.
std::optional<QString> rollBack(
    const QString &dataDirectory, const QString &foundName, const LibraryFiles::StepHook &hook)
{
    const QString holding = inFolder(dataDirectory, Backups::holdingFolderName);
    const QString holdingPartial = holding + kPartialSuffix.toString();
    const QString pending = inFolder(dataDirectory, Backups::pendingFolderName);
    std::optional<QString> found;
    const auto keepFound = [&](const QString &name) {
        if (!found) {
            found = freePath(dataDirectory, foundName);
            makePrivateFolder(*found);
        }
        move(inFolder(dataDirectory, name), inFolder(*found, name));
    };
    bool staged = false;
    bool moved = false;
    if (present(holding)) {
        for (const QString &name : libraryItems()) {
            const QString inData = inFolder(dataDirectory, name);
            if (!present(inData))
                continue;
            const QString inPending = inFolder(pending, name);
            // Made with a plain mkdir: its name reaches the disk with the data folder's sync
            // below, which must not come before the live files are back.
            if (!present(pending))
                makePrivateFolder(pending);
            if (!present(inPending)) {
                move(inData, inPending);
                staged = true;
            } else if (isSameFile(inData, inPending)) {
                // Only a second name goes; the file stays staged.
                ::unlink(QFile::encodeName(inData).constData());
            } else {
                keepFound(name);
            }
        }
        move(holding, holdingPartial);
        moved = true;
    }
    if (present(holdingPartial)) {
        for (const QString &name : libraryItems()) {
            if (!present(inFolder(holdingPartial, name)))
                continue;
            // The rename would replace what has the name in the data directory.
            if (present(inFolder(dataDirectory, name)))
                keepFound(name);
            move(inFolder(holdingPartial, name), inFolder(dataDirectory, name));
        }
        // Only an empty folder goes: nothing live is ever removed here.
        QDir().rmdir(holdingPartial);
        moved = true;
    }
    if (!moved)
        return found;
    step(hook, QStringLiteral("put back"));
    // A file's new folder is synced before the one it left, so that it is always on the disk
    // somewhere.
    try {
        if (found)
            LibraryFiles::syncFolder(*found);
        if (staged)
            LibraryFiles::syncFolder(pending);
        LibraryFiles::syncFolder(dataDirectory);
    } catch (const StoreError &error) {
        throw Backups::PutBackUnconfirmed(error.message());
    }
    return found;
}

// Copies `from` (a file, or a folder with everything in it) to `to`, flushed to disk.
// Throws StoreError.
void copyItemDurably(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (source.isDir() && !source.isSymLink()) {
        makePrivateFolder(to);
        const QDir dir(from);
        for (const QString &name :
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            copyItemDurably(dir.filePath(name), inFolder(to, name));
        }
        LibraryFiles::syncFolder(to);
        return;
    }
    QFile input(from);
    QFile output(to);
    if (!input.open(QIODevice::ReadOnly)
        || !output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw StoreError(QStringLiteral("“%1” could not be copied to “%2”.")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    }
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    constexpr qint64 chunk = qint64(1) << 20;
    while (!input.atEnd()) {
        const QByteArray bytes = input.read(chunk);
        if (bytes.isEmpty() && input.error() != QFileDevice::NoError)
            break;
        if (output.write(bytes) != bytes.size())
            break;
    }
    if (input.error() != QFileDevice::NoError || output.error() != QFileDevice::NoError
        || !output.flush() || ::fsync(output.handle()) != 0) {
        throw StoreError(QStringLiteral("“%1” could not be copied to “%2”.")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    }
}

constexpr QStringView kSupportFolderName = u".Library_SUPPORT";

// Gives the finished copy `scratch` the first free name of `name` in `backupFolder`. A copy
// whose name didn't reach the disk gets its scratch name back, for the caller to remove.
QString claimCopy(const QString &scratch, const QString &backupFolder, const QString &name)
{
    // A rename onto an existing folder would replace an empty one; never reuse it.
    const QString target = freePath(backupFolder, name);
    move(scratch, target);
    try {
        LibraryFiles::syncFolder(backupFolder);
    } catch (const StoreError &) {
        ::rename(QFile::encodeName(target).constData(), QFile::encodeName(scratch).constData());
        throw;
    }
    return target;
}

// What the name of the copy set aside after a failed safety backup says of the library, where
// the failure lies in the library itself (damaged, or of a newer version than this one knows);
// nothing for another cause, the disk's say.
std::optional<QString> libraryFault(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DataMigration::Failure &error) {
        if (error.kind() == DataMigration::Failure::Kind::unknownVersion)
            return QStringLiteral(" (newer version)");
        return std::nullopt;
    } catch (const StoreError &error) {
        return error.isDamage() ? std::optional(QStringLiteral(" (damaged)")) : std::nullopt;
    }
}

// Copies the library through a read-only connection of its own, a thousand pages a step
// until done or cancelled, into the new file `to`, made one file without a log. The pages
// are copied as they are, damaged ones too. Throws StoreError.
void copyThroughSQLite(const QString &libraryFile, const QString &to, const std::atomic<bool> &cancel)
{
    LibraryFiles::createPrivateFile(to);
    Database source(libraryFile, Database::OpenMode::readOnly);
    source.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    Database copy(to, Database::OpenMode::readWrite);
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        copy.fail(sqlite3_extended_errcode(copy.handle()));
    int rc = SQLITE_OK;
    int waits = 0;
    while (!cancel.load()) {
        rc = sqlite3_backup_step(backup, 1000);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 500) {
            sqlite3_sleep(10);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
    }
    sqlite3_backup_finish(backup);
    if (cancel.load() && rc != SQLITE_DONE)
        throw StoreError(QStringLiteral("The copy of the library was cancelled."));
    if (rc != SQLITE_DONE) {
        throw StoreError(QStringLiteral("The library could not be copied (%1).")
                             .arg(QString::fromUtf8(sqlite3_errstr(rc))),
            rc);
    }
    // The copied header asks for a log; the copy is one file.
    copy.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
}

QString foundName(const QDateTime &now, const QTimeZone &zone)
{
    return kFoundPrefix.toString() + Backups::stamp(now, zone);
}

Backups::Restored swapIn(const QString &dataDirectory, const QString &pending,
    const QString &backupFolder, const QString &appVersion, const QDateTime &now,
    const QTimeZone &zone, const LibraryFiles::StepHook &hook)
{
    const std::optional<BackupInfo> info = readInfo(pending);
    if (!info)
        throw Backups::Failure::notABackup();
    step(hook, QStringLiteral("described"));

    const QString live = inFolder(dataDirectory, Store::fileName);
    Backups::Restored restored;
    restored.info = *info;
    if (present(live)) {
        // A damaged or newer library is what a restore is for: when it can't be upgraded or
        // backed up, it is kept as it is and the restore goes on.
        std::exception_ptr failure;
        try {
            DataMigration::upgradeIfNeeded(
                live, now, DataModel::model(), DataModel::olderModels(), zone);
        } catch (const StoreError &) {
            failure = std::current_exception();
        }
        if (!failure) {
            step(hook, QStringLiteral("upgraded"));
            try {
                restored.previous = Backups::create(Backups::beforeRestorePrefix, live,
                    backupFolder, false, appVersion, {}, now, zone);
            } catch (const StoreError &) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            const std::optional<QString> fault = libraryFault(failure);
            try {
                restored.previous = Backups::copyLibraryAside(dataDirectory, backupFolder,
                    Backups::beforeRestorePrefix.toString() + Backups::stamp(now, zone)
                        + fault.value_or(QString()));
            } catch (const StoreError &) {
                std::rethrow_exception(failure);
            }
            restored.previousIsDamaged = fault.has_value();
            if (!fault)
                restored.backupFailure = messageOf(failure);
        }
        step(hook, QStringLiteral("saved"));
    }
    // The position belongs to the replaced library's history; without it sync starts
    // afresh, which is harmless for the old library should the swap be rolled back.
    QFile::remove(inFolder(dataDirectory, Backups::syncTokenFileName));

    const QString holding = inFolder(dataDirectory, Backups::holdingFolderName);
    const QString holdingPartial = holding + kPartialSuffix.toString();
    const QString done = holding + kDoneSuffix.toString();
    try {
        // A folder of that name already there is never taken over: mkdir's refusal says so.
        if (!LibraryFiles::makeFolder(holdingPartial))
            makePrivateFolder(holdingPartial);
        for (const QString &name : libraryItems()) {
            if (!present(inFolder(dataDirectory, name)))
                continue;
            move(inFolder(dataDirectory, name), inFolder(holdingPartial, name));
            step(hook, QStringLiteral("out ") + name);
        }
        // The live files are on the disk in the holding folder before they are gone from the
        // data folder there.
        LibraryFiles::syncFolder(holdingPartial);
        move(holdingPartial, holding);
        LibraryFiles::syncFolder(dataDirectory);
        step(hook, QStringLiteral("held"));
        for (const QString &name : libraryItems()) {
            const QString staged = inFolder(pending, name);
            if (!present(staged))
                continue;
            const QString target = inFolder(dataDirectory, name);
            move(staged, target);
            ::chmod(QFile::encodeName(target).constData(), QFileInfo(target).isDir() ? 0700 : 0600);
            step(hook, QStringLiteral("in ") + name);
        }
        // The staged files are on the disk in the data folder, and gone from the staging there,
        // before the restore is final: else a power cut brings them back into the staging and
        // the next start applies the same backup again over what was saved since.
        LibraryFiles::syncFolder(dataDirectory);
        LibraryFiles::syncFolder(pending);
        step(hook, QStringLiteral("staged out"));
        // The one step that makes the restore final.
        move(holding, done);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            (void)rollBack(dataDirectory, foundName(now, zone), hook);
        } catch (const Backups::PutBackUnconfirmed &unconfirmed) {
            throw Backups::PutBackUnconfirmed(unconfirmed.message(), messageOf(failure));
        }
        throw;
    }
    step(hook, QStringLiteral("renamed"));
    // From here on the restore is done, and says so. Should the rename not reach the disk, a
    // power cut brings back "Restore Holding": the next start puts those files back and restores
    // from the staging again. So both stay until the folder's sync went through.
    try {
        LibraryFiles::syncFolder(dataDirectory);
    } catch (const StoreError &error) {
        restored.diskWarning = error.message();
        return restored;
    }
    step(hook, QStringLiteral("committed"));
    removeTree(done);
    removeTree(pending);
    step(hook, QStringLiteral("cleaned"));
    return restored;
}

} // namespace

namespace Backups {

std::optional<BackupInfo> describedInfo(const QString &zip)
{
    constexpr zip_uint64_t mostInfoBytes = 1 << 20;
    zip_t *archive = nullptr;
    try {
        archive = openedArchive(zip, 0);
        std::optional<BackupInfo> info;
        for (const Entry &entry : checkedEntries(archive)) {
            if (!entry.path.endsWith(infoFileName) || entry.size > mostInfoBytes)
                continue;
            zip_file_t *source = zip_fopen_index(archive, entry.index, 0);
            if (!source)
                break;
            QByteArray bytes(qsizetype(entry.size), '\0');
            const zip_int64_t got = zip_fread(source, bytes.data(), entry.size);
            zip_fclose(source);
            if (got == zip_int64_t(entry.size))
                info = BackupInfo::decoded(bytes);
            break;
        }
        zip_discard(archive);
        return info;
    } catch (const StoreError &) {
        if (archive)
            zip_discard(archive);
        return std::nullopt;
    }
}

Unpacked unpack(const QString &zip, const QString &dataDirectory)
{
    LibraryFiles::makeFolder(dataDirectory);
    const QString scratch = newScratchPath(dataDirectory);
    makePrivateFolder(scratch);
    try {
        return unpackInto(zip, scratch);
    } catch (...) {
        removeTree(scratch);
        throw;
    }
}

BackupInfo stageRestore(
    const QString &zip, const QString &dataDirectory, const LibraryFiles::StepHook &hook)
{
    const Unpacked unpacked = unpack(zip, dataDirectory);
    struct Cleanup
    {
        QString scratch;
        ~Cleanup() { removeTree(scratch); }
    } cleanup {unpacked.scratch};
    step(hook, QStringLiteral("unpacked"));

    const FolderLock lock(dataDirectory);
    const QString pending = inFolder(dataDirectory, pendingFolderName);
    const QString partial = pending + kPartialSuffix.toString();
    removeTree(partial);
    move(unpacked.folder, partial);
    LibraryFiles::syncFolder(partial);
    step(hook, QStringLiteral("partial"));
    exchange(partial, pending, newScratchPath(dataDirectory));
    LibraryFiles::syncFolder(dataDirectory);
    step(hook, QStringLiteral("staged"));
    removeTree(partial);
    return unpacked.info;
}

std::optional<Restored> applyPendingRestore(const QString &dataDirectory,
    const QString &backupFolder, const QString &appVersion, const QDateTime &now,
    const QTimeZone &zone, const LibraryFiles::StepHook &hook)
{
    if (!QFileInfo(dataDirectory).isDir())
        return std::nullopt;
    const FolderLock lock(dataDirectory);
    // A swap cut short is undone before anything else; should that fail, the library is left
    // where it is (heldLibrary() tells) and the next start tries again.
    const std::optional<QString> found = rollBack(dataDirectory, foundName(now, zone), hook);
    removeLeftovers(dataDirectory);
    Backups::removePartialCopies(backupFolder, dataDirectory);

    if (!isRestoreStaged(dataDirectory))
        return std::nullopt;
    const QString pending = inFolder(dataDirectory, pendingFolderName);
    try {
        Restored restored
            = swapIn(dataDirectory, pending, backupFolder, appVersion, now, zone, hook);
        restored.found = found;
        return restored;
    } catch (const Failure &failure) {
        // A staging without a readable description can never be applied.
        if (failure.kind() == Failure::Kind::notABackup)
            removeTree(pending);
        throw;
    }
    // Any other failure keeps the staging for the next start, the live files back in place.
}

QString copyLibraryAside(const QString &dataDirectory, const QString &backupFolder,
    const QString &name, const LibraryFiles::StepHook &hook)
{
    LibraryFiles::makeFolder(backupFolder);
    // The sweep at start takes the same lock: it never removes a copy still being made.
    std::optional<FolderLock> lock;
    if (!isSameFolder(backupFolder, dataDirectory))
        lock.emplace(backupFolder);
    const QString scratch = newScratchPath(backupFolder);
    try {
        // Each file in it is synced, yet a power cut keeps them only once the folder that holds
        // them is on the disk with its entries.
        LibraryFiles::makeFolder(scratch);
        for (const QString &item : libraryItems()) {
            if (!present(inFolder(dataDirectory, item)))
                continue;
            copyItemDurably(inFolder(dataDirectory, item), inFolder(scratch, item));
            step(hook, QStringLiteral("copied ") + item);
        }
        LibraryFiles::syncFolder(scratch);
        return claimCopy(scratch, backupFolder, name);
    } catch (...) {
        removeTree(scratch);
        throw;
    }
}

AsideCopy::AsideCopy(const QString &libraryFile, const QString &backupFolder,
    const std::atomic<bool> &cancel, const LibraryFiles::StepHook &hook)
    : m_backupFolder(backupFolder)
{
    const QString folder = QFileInfo(libraryFile).absolutePath();
    LibraryFiles::makeFolder(backupFolder);
    // The sweep at start takes the same lock: it never removes a copy still unnamed.
    if (!isSameFolder(backupFolder, folder))
        m_lock.emplace(backupFolder);
    const QString scratch = newScratchPath(backupFolder);
    makePrivateFolder(scratch);
    m_scratch = scratch;
    // What goes wrong below leaves nothing: the destructor isn't run for a throwing constructor.
    try {
        copyThroughSQLite(libraryFile, inFolder(scratch, Store::fileName), cancel);
        step(hook, QStringLiteral("copied ") + Store::fileName.toString());
        // The support folder holds no file SQLite opens.
        const QString support = inFolder(folder, kSupportFolderName);
        if (present(support)) {
            copyItemDurably(support, inFolder(scratch, kSupportFolderName));
            step(hook, QStringLiteral("copied ") + kSupportFolderName.toString());
        }
        LibraryFiles::syncFolder(scratch);
    } catch (...) {
        removeTree(scratch);
        throw;
    }
}

AsideCopy::~AsideCopy()
{
    if (!m_claimed)
        removeTree(m_scratch);
}

QString AsideCopy::claim(const QString &name)
{
    const QString target = claimCopy(m_scratch, m_backupFolder, name);
    m_claimed = true;
    return target;
}

void removePartialCopies(const QString &backupFolder, const QString &dataDirectory)
{
    if (!QFileInfo(backupFolder).isDir())
        return;
    if (isSameFolder(backupFolder, dataDirectory)) {
        removeBackupScratch(backupFolder);
        return;
    }
    const FolderLock lock(backupFolder);
    removeScratch(backupFolder);
    removeBackupScratch(backupFolder);
}

PutBackUnconfirmed::PutBackUnconfirmed(const QString &disk, QString failure)
    : StoreError(disk)
    , m_failure(std::move(failure))
{ }

std::optional<QString> heldLibrary(const QString &dataDirectory)
{
    const QString holding = inFolder(dataDirectory, holdingFolderName);
    // A library opened without its log would lose what the log holds.
    for (const QString &folder : {holding, holding + kPartialSuffix.toString()}) {
        for (const QString &name : libraryItems()) {
            if (present(inFolder(folder, name)))
                return folder;
        }
    }
    return std::nullopt;
}

bool isRestoreStaged(const QString &dataDirectory)
{
    return QFileInfo(inFolder(inFolder(dataDirectory, pendingFolderName), Store::fileName))
        .isFile();
}

} // namespace Backups
