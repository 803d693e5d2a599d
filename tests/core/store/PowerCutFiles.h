#pragma once

#include "core/store/LibraryFiles.h"
#include "core/values/Folders.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3_vfs;

// What a power cut leaves of the files below a folder, modelled in the process: SQLite's default
// file system is wrapped while the object lives, every file it opens writes through to the disk
// as before, and beside it the model keeps what is on the disk for good: a file's data once a
// sync took it, and each folder's names (files and folders made, removed or renamed in it) as
// they stood at its last sync: a new log's first sync through SQLite, which ignores its failure
// as SQLite does, a folder sync through folderSteps() (a new log's, or the one after a library's
// rename), or any other folder sync or folder made through Folders (its steps are the model's
// while it lives). A file or folder survives only while its name and the name of every folder
// above it, up to the root, are on the disk. Syncs only update the model, which keeps a trial
// fast. A sync of a file that fails gives EIO and drops the pages it would have written, as the
// system does after a failed write-back: a later sync no longer writes them. A folder sync that
// fails leaves the names on the disk as they were.
//
// The cut comes before a given operation (a write, truncation, sync, removal, rename, or a
// folder made); what was on the disk for good then is what survivors() gives. What is below the
// root when the model begins is on the disk for good. A file met first when SQLite opens it
// (made behind the model) is taken as synced as it is, as is a file the model meets first in a
// folder it syncs (a backup, a change file: their writers synced them before naming them). The
// lock and index files are no part of SQLite's: SQLite makes the index anew.
class PowerCutFiles
{
public:
    // Models the files and folders below `root`, which must exist.
    explicit PowerCutFiles(const QString &root);
    // Makes the wrapped file system the default again, and Folders' steps those before.
    ~PowerCutFiles();
    PowerCutFiles(const PowerCutFiles &) = delete;
    PowerCutFiles &operator=(const PowerCutFiles &) = delete;

    // The store's sync of its log's data (StoreOptions::syncLog) through the model.
    [[nodiscard]] std::function<void(const QString &logFile)> logSync();
    // The renames that name a library, made or upgraded, and the folder syncs after them or a
    // new log (StoreOptions::folderSteps) through the model; a failed sync throws StoreError.
    [[nodiscard]] LibraryFiles::FolderSteps folderSteps();

    // The power goes before operation `operation` (1, 2, …), or that many operations after
    // the failing sync, or after the rename that gives a new library its name.
    void cutBefore(int operation);
    void cutAfterFault(int operations);
    void cutAfterRename(int operations);
    // The `count`th sync of the store's log sync, or of SQLite's own syncs, fails.
    void failLogSync(int count);
    void failFileSync(int count);
    // The `count` folder syncs from the `first`th on (SQLite's own and folderSteps()') fail.
    void failFolderSyncs(int first, int count);
    // Folder syncs through folderSteps() that failed: each must reach the app as a failed write.
    [[nodiscard]] int failedFolderSteps() const;
    // The pages a failed sync drops are gone from the system's cache too, as under memory
    // pressure: the file reads as the disk holds it there.
    void forgetDroppedPages();

    // Whether the power is gone; a sync answered before is on the disk for good.
    [[nodiscard]] bool isCut() const;
    // Operations so far.
    [[nodiscard]] int operations() const;
    // The files below the root that were on the disk when the power went (or now, without a
    // cut), by path.
    [[nodiscard]] QHash<QString, QByteArray> survivors() const;

    struct File;

private:
    struct Methods;
    // A name in a folder as a sync left it on the disk: a folder, by its inode, or a file.
    struct Entry
    {
        bool folder = false;
        quint64 inode = 0;
        std::shared_ptr<File> file;
    };
    using Listing = QHash<QString, Entry>;

    // The file the model keeps for the one at `path` now, made (as synced) when it has none.
    std::shared_ptr<File> fileAt(const QString &path, quint64 inode);
    // Notes the folder's names as they are now as those on the disk. Called with the lock held.
    void noteNames(const QString &folder);
    // Counts an operation; false once the power is gone.
    bool operate();
    // Syncs the file's data (and the names of `folder` unless empty, whether or not that goes
    // through); false when the fault failed the data's sync.
    bool sync(File &file, const QString &folder, int &syncs, int failing);
    // False when the fault failed it.
    bool syncFolder(const QString &folder);
    [[nodiscard]] QHash<QString, QByteArray> onDisk() const;

    mutable std::mutex m_mutex;
    std::unique_ptr<sqlite3_vfs> m_vfs;
    sqlite3_vfs *m_wrapped = nullptr;
    const QString m_root;
    quint64 m_rootInode = 0;
    Folders::Steps m_previousSteps;
    // Every file met; open ones are used by address.
    QList<std::shared_ptr<File>> m_met;
    // The file each inode holds now.
    QHash<quint64, std::shared_ptr<File>> m_files;
    // Each folder's names, by the folder's inode, as its last sync left them on the disk.
    QHash<quint64, Listing> m_namesOnDisk;
    int m_operations = 0;
    int m_cutBefore = 0;
    int m_cutAfterFault = 0;
    int m_cutAfterRename = 0;
    std::optional<QHash<QString, QByteArray>> m_cut;
    int m_logSyncs = 0;
    int m_failingLogSync = 0;
    int m_fileSyncs = 0;
    int m_failingFileSync = 0;
    int m_folderSyncs = 0;
    int m_firstFailingFolderSync = 0;
    int m_failingFolderSyncs = 0;
    int m_failedFolderSteps = 0;
    bool m_forgetDropped = false;
};
