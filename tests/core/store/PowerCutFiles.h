#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3_vfs;

// What a power cut leaves of the files SQLite writes, modelled in the process: SQLite's default
// file system is wrapped while the object lives, every file it opens writes through to the disk
// as before, and beside it the model keeps what is on the disk for good: a file's data once a
// sync took it, its name once its folder was synced (a new log's first sync through SQLite, or
// the store's own log sync, as the real ones do). Syncs only update the model, which keeps a
// trial fast. A sync that fails gives EIO and drops the pages it would have written, as the
// system does after a failed write-back: a later sync no longer writes them.
//
// The cut comes before a given operation (a write, truncation, sync or removal); what was on the
// disk for good then is what survivors() gives. Files opened before the model are read as they
// were when first met. The lock and index files are no part of it: SQLite makes the index anew.
class PowerCutFiles
{
public:
    PowerCutFiles();
    // Makes the wrapped file system the default again.
    ~PowerCutFiles();
    PowerCutFiles(const PowerCutFiles &) = delete;
    PowerCutFiles &operator=(const PowerCutFiles &) = delete;

    // The store's log sync (StoreOptions::syncLog) through the model.
    [[nodiscard]] std::function<void(const QString &logFile)> logSync();

    // The power goes before operation `operation` (1, 2, …), or that many operations after
    // the failing sync.
    void cutBefore(int operation);
    void cutAfterFault(int operations);
    // The `count`th sync of the store's log sync, or of SQLite's own syncs, fails.
    void failLogSync(int count);
    void failFileSync(int count);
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

    File &fileAt(const QString &path);
    // Counts an operation; false once the power is gone.
    bool operate();
    // Syncs the file's data (and with `folder` its name); false when the fault failed it.
    bool sync(File &file, bool folder, int &syncs, int failing);
    [[nodiscard]] QHash<QString, QByteArray> onDisk() const;

    mutable std::mutex m_mutex;
    std::unique_ptr<sqlite3_vfs> m_vfs;
    sqlite3_vfs *m_wrapped = nullptr;
    QHash<QString, std::shared_ptr<File>> m_files;
    int m_operations = 0;
    int m_cutBefore = 0;
    int m_cutAfterFault = 0;
    std::optional<QHash<QString, QByteArray>> m_cut;
    int m_logSyncs = 0;
    int m_failingLogSync = 0;
    int m_fileSyncs = 0;
    int m_failingFileSync = 0;
    bool m_forgetDropped = false;
};
