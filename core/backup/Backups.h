#pragma once

#include "core/backup/BackupFile.h"
#include "core/backup/BackupInfo.h"
#include "core/store/FolderLock.h"
#include "core/store/LibraryFiles.h"
#include "core/store/StoreError.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <optional>

class Context;

// Backups of the library: zip archives holding a consistent copy of
// "Library.sqlite" and its description "Backup Info.json" at the archive's
// root, named "Quillmoor Backup ", "Quillmoor Auto Backup " or "Quillmoor
// Before Restore " with a local time stamp ("2025-03-14 09.26.53", then " 2",
// " 3" … when that name is taken) and ".zip".
//
// An archive gets its name only when it is complete: it is written under a
// hidden scratch name in the backup folder, synced and then claimed in one rename
// that never replaces a file. Everything here works on files alone, reads no
// record and keeps no state, so it may run on any thread; counts() alone needs
// the context's thread.
namespace Backups {

// The failures of the backup functions; message() is the sentence to show. File
// and database failures come through as plain StoreError.
class Failure : public StoreError
{
public:
    enum class Kind { zipFailed, notABackup, newerVersion };

    // The zip library failed; `detail` is its short text.
    static Failure zipFailed(const QString &detail);
    static Failure notABackup();
    static Failure newerVersion();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &detail() const { return m_detail; }

    bool operator==(const Failure &other) const
    {
        return m_kind == other.m_kind && m_detail == other.m_detail;
    }

private:
    Failure(Kind kind, const QString &message, QString detail);
    Kind m_kind;
    QString m_detail;
};

inline constexpr QStringView infoFileName = u"Backup Info.json";
// The folder a restore stages the chosen backup in, in the data directory.
inline constexpr QStringView pendingFolderName = u"Pending Restore";
// Where the live library waits while a staged one takes its place.
inline constexpr QStringView holdingFolderName = u"Restore Holding";
// The saved sync position of the library; it means nothing to a restored one.
inline constexpr QStringView syncTokenFileName = u"Sync History.json";
inline constexpr QStringView manualPrefix = u"Quillmoor Backup ";
inline constexpr QStringView automaticPrefix = u"Quillmoor Auto Backup ";
inline constexpr QStringView beforeRestorePrefix = u"Quillmoor Before Restore ";

// The backup folder of a data directory. It also holds the copies an upgrade
// makes ("Library-v….sqlite"), which are never listed or pruned as backups.
[[nodiscard]] QString defaultFolder(const QString &dataDirectory);

// "2025-03-14 09.26.53": the moment's local time in `zone`.
[[nodiscard]] QString stamp(
    const QDateTime &moment, const QTimeZone &zone = SystemZone::current());

// The moment of the first time stamp anywhere in `name`, read in `zone`; nothing
// without one (or when it names no real date).
[[nodiscard]] std::optional<QDateTime> date(
    QStringView fromName, const QTimeZone &zone = SystemZone::current());

// The backups directly in `folder` (regular files named "Quillmoor …zip"),
// newest first; files of equal date keep the folder's order. A missing or
// unreadable folder gives none.
[[nodiscard]] QList<BackupFile> list(
    const QString &folder, const QTimeZone &zone = SystemZone::current());

// Makes a backup of the library file `from` (which may be open and written
// meanwhile, in this process or another) in the folder `into`, created when
// missing, and returns the new zip's path. The copy is read through a read-only
// connection of its own, so it holds every committed record, also those still in
// the write-ahead log; it is a single file (no log) and must pass quick_check.
// One backup is made at a time per folder, by this and any other process; what
// a backup cut short by a crash left there is removed first. Throws StoreError
// for files and the database, Failure::zipFailed for the archive; nothing of
// the failed backup remains. `step` is told each step boundary.
QString create(const QString &from, const QString &into, bool automatic, const QString &appVersion,
    const QMap<QString, qint64> &counts, const QDateTime &now,
    const QTimeZone &zone = SystemZone::current(), const LibraryFiles::StepHook &step = {});

// As create(), the description counting the records of the copy it holds: a library written
// between a count of its own and the copy would be described other than it is kept.
QString createCounted(const QString &from, const QString &into, bool automatic,
    const QString &appVersion, const QDateTime &now, const QTimeZone &zone = SystemZone::current(),
    const LibraryFiles::StepHook &step = {});

// As create(), named with `prefix` (one of the three above) whatever `automatic` says.
QString create(QStringView prefix, const QString &from, const QString &into, bool automatic,
    const QString &appVersion, const QMap<QString, qint64> &counts, const QDateTime &now,
    const QTimeZone &zone = SystemZone::current(), const LibraryFiles::StepHook &step = {});

// Records per entity of the app's schema, every entity named; a count that
// fails is 0.
[[nodiscard]] QMap<QString, qint64> counts(Context &context);

// Removes the automatic backups in `folder` beyond the newest max(keep, 1), newest by
// the instant each description records (else the file's time), not by its name.
// Other backups are never removed; failures are ignored.
void prune(const QString &folder, int keep, const QTimeZone &zone = SystemZone::current());

// A backup unpacked for a restore or for reading its description.
struct Unpacked
{
    // Where "Library.sqlite" is: the scratch folder or one folder inside it.
    QString folder;
    BackupInfo info;
    // The caller removes it when done.
    QString scratch;
};

struct Restored
{
    BackupInfo info;
    // The "Quillmoor Before Restore " backup of the replaced library; none when there
    // was no library.
    std::optional<QString> previous;
    // The replaced library could be neither upgraded nor backed up, being damaged or of a newer
    // version: `previous` is then a folder "Quillmoor Before Restore <stamp> (damaged)" (or
    // "… (newer version)") holding its files as they were.
    bool previousIsDamaged = false;
    // The safety backup failed for another cause (the disk, say): its message. `previous` is
    // then a folder "Quillmoor Before Restore <stamp>" holding the replaced files as they were.
    std::optional<QString> backupFailure;
    // A library met in the data directory in the place of the staged one, as one made while an
    // earlier swap held the live files: the folder of the data directory it is kept in.
    std::optional<QString> found;
    // The disk failed the sync after the rename that made the restore final: its message. The
    // restore is done; a power cut before a later sync may bring the replaced files back, and
    // the next start then restores the backup again.
    std::optional<QString> diskWarning;

    bool operator==(const Restored &) const = default;
};

// A restore failed or was cut short and the live files are back in place, but the folder sync
// that keeps them there failed: a power cut may bring back the swap's state, which the next
// start puts back again. message() is the disk's sentence; failure() is why the restore failed
// (empty for a swap an earlier run left cut short).
class PutBackUnconfirmed : public StoreError
{
public:
    explicit PutBackUnconfirmed(const QString &disk, QString failure = {});

    [[nodiscard]] const QString &failure() const { return m_failure; }

private:
    QString m_failure;
};

// Unpacks the zip into a fresh hidden scratch folder inside `dataDirectory` and checks
// it. The archive is refused as notABackup before anything is written when an entry has
// an absolute path, "..", is a link or special file, is encrypted, or when it holds more
// than 100 entries or more than 8 GiB unpacked (also counted while extracting, whatever
// the entries declare). Only the library with its "-wal" and "-shm" and the description,
// at the root or one folder down, are extracted, 0600. The library must be a known
// version (1 to the current one); a library of no known version is newerVersion when its
// description says it is newer, notABackup otherwise, as is anything else unreadable.
// The scratch folder is gone after every failure.
[[nodiscard]] Unpacked unpack(const QString &zip, const QString &dataDirectory);

// The description of the zip, read from its "Backup Info.json" entry alone (at the root
// or one folder down) after the entry checks unpack() makes; nothing else is read or
// written. Absent when the archive fails the checks or has no readable description.
[[nodiscard]] std::optional<BackupInfo> describedInfo(const QString &zip);

// Unpacks the zip and stages it as the data directory's "Pending Restore", replacing a
// restore staged earlier in one rename, so a crash leaves the earlier one or this one
// staged, never a part. Steps: "unpacked", "partial", "staged".
BackupInfo stageRestore(
    const QString &zip, const QString &dataDirectory, const LibraryFiles::StepHook &step = {});

// Applies a staged restore before the library is opened; none when nothing is staged.
// Under the data folder's lock: a swap a crash cut short is rolled back first and the
// hidden partial copies a crash left in `backupFolder` are removed; then the
// live library is upgraded when older and saved as a "Quillmoor Before Restore " backup in
// `backupFolder` (when either fails, as for a damaged or newer library or a failing disk, its
// files are copied aside intact instead), the sync position removed, the live files moved into
// "Restore Holding", the staged ones moved in and the holding and staging folders
// removed. Any failure before the rename that makes it final moves the live files back and
// throws; the staging stays for the next start unless its description can't be read. Rolling
// back puts every file back before it syncs a folder: a failed sync then throws
// PutBackUnconfirmed, and a failed move leaves the live library held (heldLibrary()). Nothing
// found in the data directory is deleted. After the committing
// rename the restore is done: a failed sync of the data folder is its `diskWarning`, and the
// replaced files and the staging's description stay until a later start's sync goes through.
// Steps: "described", "upgraded", "saved", "out <name>" and "in <name>" after each move,
// "held", "staged out", "renamed", "committed", "cleaned"; "put back" once a roll-back moved
// every file back, before its syncs.
std::optional<Restored> applyPendingRestore(const QString &dataDirectory,
    const QString &backupFolder, const QString &appVersion, const QDateTime &now,
    const QTimeZone &zone = SystemZone::current(), const LibraryFiles::StepHook &step = {});

// Copies the library's files in `dataDirectory` byte for byte into a new folder `name` of
// `backupFolder` (" 2", " 3" … added while taken), each flushed to disk; the folder gets
// its name only when complete and synced, under a hidden scratch name (".restore-…") until then,
// and loses it again when the backup folder's sync after the naming fails. For a
// library that can't be backed up as an archive. Holds the backup folder's lock meanwhile
// (unless it is the data directory itself). `step` is told "copied <file>" after each file.
// Answers the folder's path; throws StoreError. Only for a library no connection of this
// process has open: closing a file drops every lock the process holds on it, SQLite's too.
QString copyLibraryAside(const QString &dataDirectory, const QString &backupFolder,
    const QString &name, const LibraryFiles::StepHook &step = {});

// A copy of a library that is open, in this process or another, put aside before it is
// changed: the library read through a read-only connection of its own and copied page by page
// (damaged pages as they are, what its log holds included) into one "Library.sqlite" without
// a log, and its support folder beside it. No file of the library is opened outside SQLite,
// so the locks of the process's connections stay. The copy lies under a hidden scratch name
// (".restore-…", which removePartialCopies() takes after a crash) until claim() names it;
// unclaimed, it goes with the object. The backup folder's lock is held meanwhile (unless it
// is the library's own folder, whose lock its store takes). Main use: a repair that may give up.
class AsideCopy
{
public:
    // Copies `libraryFile`; throws StoreError, also "cancelled" once `cancel` is set. `step`
    // is told "copied <file>" after each file.
    AsideCopy(const QString &libraryFile, const QString &backupFolder,
        const std::atomic<bool> &cancel, const LibraryFiles::StepHook &step = {});
    ~AsideCopy();
    AsideCopy(const AsideCopy &) = delete;
    AsideCopy &operator=(const AsideCopy &) = delete;

    // Gives the copy the name `name` in the backup folder (" 2", " 3" … added while taken)
    // and answers its path; the folder is synced. Throws StoreError, the copy unnamed again.
    QString claim(const QString &name);

private:
    QString m_backupFolder;
    std::optional<FolderLock> m_lock;
    QString m_scratch;
    bool m_claimed = false;
};

// Removes the hidden partial copies (".restore-…") and the scratch files of backups in the
// making (".backup-…") that a crash or a quit left in `backupFolder`, under its lock (unless
// it is the data directory itself, whose lock the caller holds; its own sweep takes the
// partial copies).
void removePartialCopies(const QString &backupFolder, const QString &dataDirectory);

// Removes the scratch files of backups in the making in `folder`; the caller holds its lock.
void removeBackupScratch(const QString &folder);

// The folder of the data directory ("Restore Holding" or "Restore Holding.partial") that still
// holds a file of the live library when a swap's roll-back couldn't put it back; none otherwise. No
// library may be opened or made in the data directory meanwhile.
[[nodiscard]] std::optional<QString> heldLibrary(const QString &dataDirectory);

// Whether a restore waits in the data directory for the next start.
[[nodiscard]] bool isRestoreStaged(const QString &dataDirectory);

} // namespace Backups
