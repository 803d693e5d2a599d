#include "core/backup/Backups.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/DataMigration.h"
#include "core/store/Database.h"
#include "core/store/FolderLock.h"
#include "core/store/ValueCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Every scratch file of a backup in the making starts with this; only create()
// makes such names, and only while it holds the folder's lock.
constexpr QStringView kScratchPrefix = u".backup-";
constexpr QStringView kArchivedLibraryName = u"Library.sqlite";
constexpr QStringView kProductPrefix = u"Quillmoor ";
// A Unix regular file readable and writable by its owner alone, as zip entries
// record it.
constexpr zip_uint32_t kPrivateFileAttributes = 0100600u << 16;

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void notify(const LibraryFiles::StepHook &step, QStringView name)
{
    if (step)
        step(name);
}

// Removes the folder's entries whose names start with `prefix`, ignoring failures.
void removeEntries(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({prefix + u'*'},
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// Removes every file of one backup in the making when it goes out of scope,
// whichever way create() leaves.
class Scratch
{
public:
    explicit Scratch(QString folder)
        : m_folder(std::move(folder))
        , m_stem(kScratchPrefix.toString()
              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    { }
    ~Scratch() { removeEntries(m_folder, m_stem); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    [[nodiscard]] QString path(QStringView suffix) const
    {
        return QDir(m_folder).filePath(m_stem + suffix.toString());
    }

private:
    QString m_folder;
    QString m_stem;
};

// When the file was made, or last changed where the file system keeps no birth time.
QDateTime fileMade(const QFileInfo &entry)
{
    if (entry.birthTime().isValid())
        return entry.birthTime();
    if (entry.lastModified().isValid())
        return entry.lastModified();
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// Copies the library into `copyPath` as one self-contained file without a log and
// checks it. The source is read in a single read transaction, so the copy is one
// consistent state even while other connections write.
void copyLibrary(const QString &from, const QString &copyPath)
{
    LibraryFiles::createPrivateFile(copyPath);
    Database source(from, Database::OpenMode::readOnly);
    source.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    Database copy(copyPath, Database::OpenMode::readWrite);
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        copy.fail(sqlite3_extended_errcode(copy.handle()));
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 500; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (!isBusy(rc))
            break;
        ::usleep(10'000);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        throw StoreError(QStringLiteral("The library could not be copied (%1).")
                             .arg(QString::fromUtf8(sqlite3_errstr(rc))),
            rc);
    }
    // The copied header asks for a write-ahead log; a backup is one file.
    copy.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!copy.passesQuickCheck())
        throw StoreError::damaged(from);
}

[[noreturn]] void failZip(zip_t *archive)
{
    const QString detail = QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
    zip_discard(archive);
    throw Backups::Failure::zipFailed(detail);
}

// The fastest deflate level: a library's pages pack nearly as small as at the default
// level in a tenth of the time.
void addEntry(zip_t *archive, zip_source_t *source, QStringView name, std::time_t modified)
{
    if (!source)
        failZip(archive);
    const zip_int64_t index
        = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        failZip(archive);
    }
    const auto entry = zip_uint64_t(index);
    if (zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kPrivateFileAttributes)
            != 0
        || zip_file_set_mtime(archive, entry, modified, 0) != 0
        || zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 1) != 0) {
        failZip(archive);
    }
}

// Writes the archive to `zipPath` (made private before libzip fills it, so that
// the file libzip writes and renames over it keeps that mode).
void writeArchive(
    const QString &zipPath, const QString &copyPath, const QByteArray &info, const QDateTime &now)
{
    LibraryFiles::createPrivateFile(zipPath);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Backups::Failure::zipFailed(detail);
    }
    const std::time_t modified = now.toSecsSinceEpoch();
    addEntry(archive, zip_source_file(archive, QFile::encodeName(copyPath).constData(), 0, -1),
        kArchivedLibraryName, modified);
    // `info` outlives zip_close, which reads the buffer.
    addEntry(archive, zip_source_buffer(archive, info.constData(), zip_uint64_t(info.size()), 0),
        Backups::infoFileName, modified);
    if (zip_close(archive) != 0)
        failZip(archive);
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        throw StoreError(QStringLiteral("The backup “%1” could not be written (%2).")
                             .arg(shownPath(path), QString::fromLocal8Bit(std::strerror(code))));
    }
    ::close(fd);
}

// Gives the finished archive the first free backup name of its moment.
QString claim(const QString &zipPath, const QString &into, const QString &base)
{
    for (qint64 number = 1;; ++number) {
        const QString name = base + (number == 1 ? QString() : u' ' + QString::number(number))
            + QStringLiteral(".zip");
        const QString target = QDir(into).filePath(name);
        if (LibraryFiles::renameWithoutReplacing(zipPath, target))
            return target;
    }
}

// Records per entity of the app's schema in the library file at `path`; a count that fails is 0.
QMap<QString, qint64> recordsIn(const QString &path)
{
    Database library(path, Database::OpenMode::readOnly);
    QMap<QString, qint64> result;
    for (const EntityDescription &entity : DataModel::model().entities()) {
        if (entity.name.isEmpty())
            continue;
        qint64 count = 0;
        try {
            Statement statement = library.prepare(
                "SELECT COUNT(*) FROM " + ValueCoding::quoteIdentifier(entity.name));
            count = statement.step() ? statement.int64(0) : 0;
        } catch (const StoreError &) {
            count = 0;
        }
        result.insert(entity.name, count);
    }
    return result;
}

} // namespace

namespace Backups {

Failure::Failure(Kind kind, const QString &message, QString detail)
    : StoreError(message)
    , m_kind(kind)
    , m_detail(std::move(detail))
{ }

Failure Failure::zipFailed(const QString &detail)
{
    return Failure(Kind::zipFailed,
        QStringLiteral("The backup file couldn't be written or read. (") + detail + u')', detail);
}

Failure Failure::notABackup()
{
    return Failure(Kind::notABackup,
        QStringLiteral("This file isn't a Quillmoor backup, or it's damaged."), QString());
}

Failure Failure::newerVersion()
{
    return Failure(Kind::newerVersion,
        QStringLiteral(
            "This backup was made by a newer version of the app. Update the app to restore it."),
        QString());
}

QString defaultFolder(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(DataMigration::backupFolderName.toString());
}

QString stamp(const QDateTime &moment, const QTimeZone &zone)
{
    const QDateTime local = moment.toTimeZone(zone);
    const QDate day = local.date();
    const QTime time = local.time();
    return QString::asprintf("%04d-%02d-%02d %02d.%02d.%02d", day.year(), day.month(), day.day(),
        time.hour(), time.minute(), time.second());
}

std::optional<QDateTime> date(QStringView fromName, const QTimeZone &zone)
{
    static const QRegularExpression form(
        QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2})\\.(\\d{2})\\.(\\d{2})"));
    const QRegularExpressionMatch match = form.match(fromName);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate day(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, zone);
}

QList<BackupFile> list(const QString &folder, const QTimeZone &zone)
{
    QList<BackupFile> backups;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(kProductPrefix) || !name.endsWith(u".zip"))
            continue;
        BackupFile backup;
        backup.path = entry.absoluteFilePath();
        if (const std::optional<QDateTime> named = date(name, zone))
            backup.date = *named;
        else
            backup.date = fileMade(entry);
        backup.isAutomatic = name.startsWith(automaticPrefix);
        backup.size = entry.size();
        backups.append(backup);
    }
    std::stable_sort(backups.begin(), backups.end(),
        [](const BackupFile &a, const BackupFile &b) { return a.date > b.date; });
    return backups;
}

namespace {

// `counts`: what the description says; null counts the copy.
QString make(QStringView prefix, const QString &from, const QString &into, bool automatic,
    const QString &appVersion, const QMap<QString, qint64> *counts, const QDateTime &now,
    const QTimeZone &zone, const LibraryFiles::StepHook &step)
{
    LibraryFiles::makeFolder(into);
    // Held until the archive has its name: another backup in this or another
    // process waits, so what is found here under a scratch name is a leftover.
    const FolderLock lock(into);
    removeEntries(into, kScratchPrefix.toString());
    const Scratch scratch(into);
    notify(step, u"started");

    const QString copyPath = scratch.path(u".sqlite");
    copyLibrary(from, copyPath);
    notify(step, u"copied");

    BackupInfo info;
    info.createdAt = now;
    info.modelVersion = DataModel::currentVersion;
    info.appVersion = appVersion;
    info.isAutomatic = automatic;
    info.counts = counts ? *counts : recordsIn(copyPath);
    const QString zipPath = scratch.path(u".zip");
    writeArchive(zipPath, copyPath, info.encoded(), now);
    notify(step, u"zipped");
    syncFile(zipPath);
    notify(step, u"synced");

    const QString target = claim(zipPath, into, prefix.toString() + stamp(now, zone));
    // A backup whose name may not be on the disk is not made: none is listed under its name.
    try {
        LibraryFiles::syncFolder(into);
    } catch (const StoreError &) {
        QFile::remove(target);
        throw;
    }
    notify(step, u"claimed");
    return target;
}

} // namespace

QString create(const QString &from, const QString &into, bool automatic, const QString &appVersion,
    const QMap<QString, qint64> &counts, const QDateTime &now, const QTimeZone &zone,
    const LibraryFiles::StepHook &step)
{
    return create(automatic ? automaticPrefix : manualPrefix, from, into, automatic, appVersion,
        counts, now, zone, step);
}

QString create(QStringView prefix, const QString &from, const QString &into, bool automatic,
    const QString &appVersion, const QMap<QString, qint64> &counts, const QDateTime &now,
    const QTimeZone &zone, const LibraryFiles::StepHook &step)
{
    return make(prefix, from, into, automatic, appVersion, &counts, now, zone, step);
}

QString createCounted(const QString &from, const QString &into, bool automatic,
    const QString &appVersion, const QDateTime &now, const QTimeZone &zone,
    const LibraryFiles::StepHook &step)
{
    return make(automatic ? automaticPrefix : manualPrefix, from, into, automatic, appVersion,
        nullptr, now, zone, step);
}

QMap<QString, qint64> counts(Context &context)
{
    QMap<QString, qint64> result;
    for (const EntityDescription &entity : DataModel::model().entities()) {
        if (entity.name.isEmpty())
            continue;
        FetchRequest request;
        request.entityName = entity.name;
        qint64 count = 0;
        try {
            count = context.count(request);
        } catch (const StoreError &) {
            count = 0;
        }
        result.insert(entity.name, count);
    }
    return result;
}

void removeBackupScratch(const QString &folder)
{
    removeEntries(folder, kScratchPrefix.toString());
}

void prune(const QString &folder, int keep, const QTimeZone &zone)
{
    // A name holds local time, which runs an hour back in autumn; the description holds
    // the instant. Equal instants keep the names' order.
    QList<std::pair<QDateTime, BackupFile>> automatic;
    for (const BackupFile &backup : list(folder, zone)) {
        if (!backup.isAutomatic)
            continue;
        const std::optional<BackupInfo> info = describedInfo(backup.path);
        automatic.append(
            {info && info->createdAt.isValid() ? info->createdAt : fileMade(QFileInfo(backup.path)),
                backup});
    }
    std::stable_sort(automatic.begin(), automatic.end(),
        [](const auto &a, const auto &b) { return a.first > b.first; });
    qsizetype kept = 0;
    for (const auto &[made, backup] : std::as_const(automatic)) {
        if (kept < std::max(keep, 1)) {
            ++kept;
            continue;
        }
        QFile::remove(backup.path);
    }
}

} // namespace Backups
