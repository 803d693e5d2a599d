#pragma once

#include "core/store/LibraryFiles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3_vfs;

// What a power cut leaves of the files SQLite writes, modelled in the process: SQLite's default
// file system is wrapped while the object lives, every file it opens writes through to the disk
// as before, and beside it the model keeps what is on the disk for good: a file's data once a
// sync took it, and the folder's names (made, removed or renamed) as they stood at its last sync
// (a new log's first sync through SQLite, which ignores its failure as SQLite does, or a folder
// sync through folderSteps(): a new log's, or the one after a library's rename). Syncs only
// update the model, which keeps a trial fast. A sync of a file that fails gives EIO and drops
// the pages it would have written, as the system does after a failed write-back: a later sync
// no longer writes them. A folder sync that fails leaves the names on the disk as they were.
//
// The cut comes before a given operation (a write, truncation, sync, removal or rename); what
// was on the disk for good then is what survivors() gives. A file met first when SQLite opens it
// (made before the model, or behind it) is taken as on the disk for good as it is. The lock and
// index files are no part of it: SQLite makes the index anew.
class PowerCutFiles
{
public:
    PowerCutFiles();
    // Makes the wrapped file system the default again.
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
    // The files that were on the disk when the power went (or now, without a cut), by name.
    [[nodiscard]] QHash<QString, QByteArray> survivors() const;

    struct File;

private:
    struct Methods;

    // Before SQLite opens `path`: a file there the model doesn't know is taken as on the disk
    // for good, and a name removed behind the model's back is forgotten.
    void meet(const QString &path);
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
    // Every file met; open ones are used by address.
    QList<std::shared_ptr<File>> m_met;
    // The folders' entries now, and as their last syncs left them on the disk.
    QHash<QString, std::shared_ptr<File>> m_names;
    QHash<QString, std::shared_ptr<File>> m_namesOnDisk;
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
