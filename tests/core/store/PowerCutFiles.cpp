/*
 * Models which bytes and names would outlast a power cut, while the real files go on working. The
 * constructor takes what is there as durable, then registers a SQLite file system whose callbacks
 * record writes in a File and pass them to the wrapped one. Syncs move data from a File's live
 * bytes to its synced bytes, and folder syncs replace the listing kept for a folder. Each modelled
 * operation first calls operate(), which freezes onDisk() when the chosen cut is reached. One
 * mutex guards this state, and the private helpers expect it to be held once the callbacks are
 * installed.
 */
#include "tests/core/store/PowerCutFiles.h"

#include "core/store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The grain in which the model tracks unsynced data. It counts from the start of the file, so a
// page in the log, which follows headers, usually touches two of these.
constexpr qint64 pageSize = 4096;

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The inode of what is at `path` (not followed), 0 when nothing is; whether it is a folder.
quint64 inodeOf(const QString &path, bool *folder = nullptr)
{
    struct stat status = {};
    // On failure `folder` is left as the caller set it.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    if (folder)
        *folder = S_ISDIR(status.st_mode);
    return quint64(status.st_ino);
}

// A file that cannot be opened reads as empty, the same as a file without data.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A file's data, under whichever names it has.
struct PowerCutFiles::File
{
    // Where the real file is now.
    QString path;
    // What the file reads as now. It runs ahead of `synced` until a sync succeeds, and stays
    // different from it in pages that a failed sync dropped.
    QByteArray live;
    // Pages written since the last sync.
    QSet<qint64> dirty;
    // What syncs took of the file.
    QByteArray synced;
};

// An open file: the model's part, then the wrapped file system's.
struct PowerCutHandle
{
    // Must stay the first member: SQLite hands back a pointer to it, which handle() casts to the
    // whole struct.
    sqlite3_file base;
    PowerCutFiles *files;
    // Null for a file the model does not follow, such as a temporary one. Otherwise the address
    // stays valid because m_met holds on to each File, even one that was removed or replaced.
    PowerCutFiles::File *file;
    // A log this opening made: its first sync syncs the folder too.
    bool made;

    // The wrapped file system's own handle lies directly behind this struct, in the extra space
    // the constructor asks for through the registered handle size.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

// The callbacks SQLite calls through plain function pointers, hence static. Being nested in
// PowerCutFiles, they can reach its private state.
struct PowerCutFiles::Methods
{
    static PowerCutHandle *handle(sqlite3_file *file)
    {
        return reinterpret_cast<PowerCutHandle *>(file);
    }
    static sqlite3_file *real(sqlite3_file *file) { return handle(file)->real(); }
    static PowerCutFiles &model(sqlite3_vfs *vfs)
    {
        // The constructor stores the model's address in pAppData.
        return *static_cast<PowerCutFiles *>(vfs->pAppData);
    }

    // Closing syncs nothing: the File stays in the model with its dirty pages, so data that was
    // not synced is still lost in a cut.
    static int close(sqlite3_file *file)
    {
        sqlite3_file *wrapped = real(file);
        return wrapped->pMethods ? wrapped->pMethods->xClose(wrapped) : SQLITE_OK;
    }
    static int read(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
    {
        return real(file)->pMethods->xRead(real(file), data, amount, offset);
    }
    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        if (PowerCutFiles::File *modelled = handle(file)->file) {
            PowerCutFiles &files = *handle(file)->files;
            const std::lock_guard lock(files.m_mutex);
            // Counted before the model changes, so that a cut at this very write leaves the write
            // out.
            files.operate();
            if (modelled->live.size() < offset + amount)
                modelled->live.resize(offset + amount, '\0');
            std::memcpy(modelled->live.data() + offset, data, size_t(amount));
            // Marks each page the write touches, even in part. 4096 bytes at offset 56 end at byte
            // 4151, so pages 0 and 1 become dirty.
            for (qint64 page = offset / pageSize; page <= (offset + amount - 1) / pageSize; ++page)
                modelled->dirty.insert(page);
        }
        return real(file)->pMethods->xWrite(real(file), data, amount, offset);
    }
    static int truncate(sqlite3_file *file, sqlite3_int64 size)
    {
        if (PowerCutFiles::File *modelled = handle(file)->file) {
            PowerCutFiles &files = *handle(file)->files;
            const std::lock_guard lock(files.m_mutex);
            files.operate();
            // Only the live bytes change. A file cut from three pages to one still has three in
            // `synced` until its next sync, and dirty pages beyond the new end are skipped there.
            modelled->live.resize(size, '\0');
        }
        return real(file)->pMethods->xTruncate(real(file), size);
    }
    // Never reaches the wrapped file system. Files outside the model report success at once, and
    // modelled ones update their synced bytes.
    static int sync(sqlite3_file *file, int)
    {
        PowerCutHandle *open = handle(file);
        if (!open->file)
            return SQLITE_OK;
        PowerCutFiles &files = *open->files;
        const std::lock_guard lock(files.m_mutex);
        files.operate();
        // For a log that this opening made, the folder goes along, as without its name on the disk
        // the log's data would not survive.
        const QString folder = open->made ? folderOf(open->file->path) : QString();
        if (!files.sync(*open->file, folder, files.m_fileSyncs, files.m_failingFileSync))
            return SQLITE_IOERR_FSYNC;
        // Cleared once the data went through, whatever came of the folder's sync. After a failed
        // data sync it stays set, so the next sync includes the folder again.
        open->made = false;
        return SQLITE_OK;
    }
    // From here on the file callbacks only forward. Writes and truncations reach the real file
    // too, so its size, locks and shared memory are the right answers.
    static int fileSize(sqlite3_file *file, sqlite3_int64 *size)
    {
        return real(file)->pMethods->xFileSize(real(file), size);
    }
    static int lock(sqlite3_file *file, int level)
    {
        return real(file)->pMethods->xLock(real(file), level);
    }
    static int unlock(sqlite3_file *file, int level)
    {
        return real(file)->pMethods->xUnlock(real(file), level);
    }
    static int checkReservedLock(sqlite3_file *file, int *out)
    {
        return real(file)->pMethods->xCheckReservedLock(real(file), out);
    }
    static int fileControl(sqlite3_file *file, int operation, void *argument)
    {
        return real(file)->pMethods->xFileControl(real(file), operation, argument);
    }
    static int sectorSize(sqlite3_file *file)
    {
        return real(file)->pMethods->xSectorSize(real(file));
    }
    static int deviceCharacteristics(sqlite3_file *file)
    {
        return real(file)->pMethods->xDeviceCharacteristics(real(file));
    }
    static int shmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
    {
        return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
    }
    static int shmLock(sqlite3_file *file, int offset, int count, int flags)
    {
        return real(file)->pMethods->xShmLock(real(file), offset, count, flags);
    }
    static void shmBarrier(sqlite3_file *file) { real(file)->pMethods->xShmBarrier(real(file)); }
    static int shmUnmap(sqlite3_file *file, int remove)
    {
        return real(file)->pMethods->xShmUnmap(real(file), remove);
    }
    static int fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
    {
        return real(file)->pMethods->xFetch(real(file), offset, amount, out);
    }
    static int unfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
    {
        return real(file)->pMethods->xUnfetch(real(file), offset, page);
    }

    // Filled by position, so the order must be that of sqlite3_io_methods. Version 3 tells SQLite
    // that the shared-memory and fetch callbacks exist; the wrapped file must offer them as well,
    // since they are forwarded without a check.
    static constexpr sqlite3_io_methods io {3, close, read, write, truncate, sync, fileSize, lock,
        unlock, checkReservedLock, fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock,
        shmBarrier, shmUnmap, fetch, unfetch};

    static int open(
        sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        PowerCutFiles &files = model(vfs);
        PowerCutHandle *opened = handle(file);
        // SQLite calls xClose after a failed open if the methods are set, so they stay null until
        // the end of a successful one.
        opened->base.pMethods = nullptr;
        opened->files = &files;
        opened->file = nullptr;
        opened->made = false;
        // Only the database and its log are followed. The name is null for some temporary files,
        // so it is tested before use.
        const bool modelled = name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL));
        const QString path = modelled ? QString::fromUtf8(name) : QString();
        // Looked at before SQLite makes it, so that a new file is told from one there already.
        const bool existed = modelled && inodeOf(path) != 0;
        const int code
            = files.m_wrapped->xOpen(files.m_wrapped, name, opened->real(), flags, outFlags);
        if (code != SQLITE_OK)
            return code;
        if (modelled) {
            const std::lock_guard lock(files.m_mutex);
            // Looked up after the open, because a new file has no inode before it.
            const quint64 inode = inodeOf(path);
            if (existed) {
                opened->file = files.fileAt(path, inode).get();
            } else {
                // A new file, though its inode may have been a removed one's.
                const auto made = std::make_shared<PowerCutFiles::File>();
                made->path = path;
                files.m_met.append(made);
                // Replaces what the inode stood for before. The older File lives on in m_met and
                // in any folder listing that still names it.
                files.m_files.insert(inode, made);
                opened->file = made.get();
                opened->made = (flags & SQLITE_OPEN_WAL) != 0;
            }
        }
        opened->base.pMethods = &io;
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs *vfs, const char *name, int syncFolder)
    {
        PowerCutFiles &files = model(vfs);
        const QString path = QString::fromUtf8(name);
        const std::lock_guard lock(files.m_mutex);
        // Must be looked up before the deletion, after which the path has no inode. Files the
        // model does not know are deleted without counting as an operation.
        const bool known = files.m_files.contains(inodeOf(path));
        if (known)
            files.operate();
        const int code = files.m_wrapped->xDelete(files.m_wrapped, name, syncFolder);
        // The name leaves the disk only if SQLite asks for the folder's sync. Otherwise the
        // listing keeps it, and after a cut the file is back with its synced bytes.
        if (known && syncFolder)
            (void)files.syncFolder(folderOf(path));
        return code;
    }
    static int access(sqlite3_vfs *vfs, const char *name, int flags, int *out)
    {
        return model(vfs).m_wrapped->xAccess(model(vfs).m_wrapped, name, flags, out);
    }
    static int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
    {
        return model(vfs).m_wrapped->xFullPathname(model(vfs).m_wrapped, name, size, out);
    }
    static void *dlOpen(sqlite3_vfs *vfs, const char *name)
    {
        return model(vfs).m_wrapped->xDlOpen(model(vfs).m_wrapped, name);
    }
    static void dlError(sqlite3_vfs *vfs, int size, char *out)
    {
        model(vfs).m_wrapped->xDlError(model(vfs).m_wrapped, size, out);
    }
    static void (*dlSym(sqlite3_vfs *vfs, void *library, const char *symbol))(void)
    {
        return model(vfs).m_wrapped->xDlSym(model(vfs).m_wrapped, library, symbol);
    }
    static void dlClose(sqlite3_vfs *vfs, void *library)
    {
        model(vfs).m_wrapped->xDlClose(model(vfs).m_wrapped, library);
    }
    static int randomness(sqlite3_vfs *vfs, int size, char *out)
    {
        return model(vfs).m_wrapped->xRandomness(model(vfs).m_wrapped, size, out);
    }
    static int sleep(sqlite3_vfs *vfs, int microseconds)
    {
        return model(vfs).m_wrapped->xSleep(model(vfs).m_wrapped, microseconds);
    }
    static int currentTime(sqlite3_vfs *vfs, double *out)
    {
        return model(vfs).m_wrapped->xCurrentTime(model(vfs).m_wrapped, out);
    }
    static int lastError(sqlite3_vfs *vfs, int size, char *out)
    {
        return model(vfs).m_wrapped->xGetLastError(model(vfs).m_wrapped, size, out);
    }
    // SQLite uses this one because the file system is registered as version 2.
    static int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out)
    {
        return model(vfs).m_wrapped->xCurrentTimeInt64(model(vfs).m_wrapped, out);
    }
};

PowerCutFiles::PowerCutFiles(const QString &root)
    : m_vfs(std::make_unique<sqlite3_vfs>())
    , m_wrapped(sqlite3_vfs_find(nullptr))
    , m_root(QDir(root).absolutePath())
{
    // What is there now is on the disk for good.
    m_rootInode = inodeOf(m_root);
    // Walks the tree from the root down, folder by folder. Symbolic links are not entered, which
    // keeps the walk below the root.
    QStringList folders {m_root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        noteNames(folder);
        for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System
                 | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            folders.append(QDir(folder).filePath(name));
    }
    Folders::Steps steps;
    // A new folder is real at once, but survives a cut only after its parent's sync has noted its
    // name. Files in it need a sync of the folder itself too.
    steps.make = [this](const QString &path, unsigned mode) {
        const std::lock_guard lock(m_mutex);
        operate();
        return ::mkdir(QFile::encodeName(path).constData(), mode_t(mode)) == 0 ? 0 : errno;
    };
    steps.sync = [this](const QString &folder) {
        const std::lock_guard lock(m_mutex);
        operate();
        if (syncFolder(folder))
            return 0;
        // Failures after the cut are not counted, since nothing the program does then can matter
        // to what survived.
        if (!m_cut)
            ++m_failedFolderSteps;
        return EIO;
    };
    // These steps capture `this`, so the destructor has to put the previous ones back.
    m_previousSteps = Folders::replaceSteps(steps);

    *m_vfs = sqlite3_vfs {2, int(sizeof(PowerCutHandle)) + m_wrapped->szOsFile,
        m_wrapped->mxPathname, nullptr, "powercut", this, Methods::open, Methods::remove,
        Methods::access, Methods::fullPathname, Methods::dlOpen, Methods::dlError, Methods::dlSym,
        Methods::dlClose, Methods::randomness, Methods::sleep, Methods::currentTime,
        Methods::lastError, Methods::currentTimeInt64, nullptr, nullptr, nullptr};
    // Makes this the default file system for connections opened from now on. They keep using it
    // and this object, so they must be closed before the model is destroyed.
    sqlite3_vfs_register(m_vfs.get(), 1);
}

PowerCutFiles::~PowerCutFiles()
{
    Folders::replaceSteps(m_previousSteps);
    sqlite3_vfs_unregister(m_vfs.get());
    // Registering the wrapped one again with 1 makes it the default explicitly, whichever others
    // are registered.
    sqlite3_vfs_register(m_wrapped, 1);
}

// The function returned holds `this` and must not be called after the model is gone. Its syncs
// have a counter of their own, apart from those SQLite makes.
std::function<void(const QString &)> PowerCutFiles::logSync()
{
    return [this](const QString &logFile) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_files.constFind(inodeOf(logFile));
        // Like the real one: a log the last connection removed needs nothing.
        if (found == m_files.constEnd())
            return;
        // Counted only for a log the model knows, so a log that is gone does not shift the numbers
        // of later operations.
        operate();
        if (!sync(**found, QString(), m_logSyncs, m_failingLogSync))
            throw StoreError(QStringLiteral(
                "The library could not be written to the disk (Input/output error)."));
    };
}

LibraryFiles::FolderSteps PowerCutFiles::folderSteps()
{
    const LibraryFiles::FolderSteps real = LibraryFiles::folderSteps();
    const auto rename = [this, real](const QString &from, const QString &to, bool replacing) {
        const std::lock_guard lock(m_mutex);
        operate();
        // The rename is already counted here. If it is operation 7 and the setting is 2, the cut
        // comes before operation 9, so operation 8 still takes effect.
        if (m_cutAfterRename > 0)
            m_cutBefore = m_operations + m_cutAfterRename;
        if (!real.rename(from, to, replacing))
            return false;
        // A rename keeps the inode, so the File is found under the new name. Its path must follow,
        // as later syncs use it; the listing on the disk keeps the old name until the folder is
        // synced.
        if (const std::shared_ptr<File> moved = m_files.value(inodeOf(to)))
            moved->path = to;
        return true;
    };
    const auto syncFolder = [this](const QString &folder) {
        const std::lock_guard lock(m_mutex);
        operate();
        // `this->` is needed because the lambda's own variable has the same name as the method.
        if (!this->syncFolder(folder)) {
            if (!m_cut)
                ++m_failedFolderSteps;
            throw StoreError(QStringLiteral("The folder could not be written to the disk."));
        }
    };
    return {rename, syncFolder};
}

// A number that has already passed cuts at the next operation, and 0 means no cut.
void PowerCutFiles::cutBefore(int operation)
{
    const std::lock_guard lock(m_mutex);
    m_cutBefore = operation;
}

// Does nothing by itself: the count starts when a sync set to fail does so.
void PowerCutFiles::cutAfterFault(int operations)
{
    const std::lock_guard lock(m_mutex);
    m_cutAfterFault = operations;
}

void PowerCutFiles::cutAfterRename(int operations)
{
    const std::lock_guard lock(m_mutex);
    m_cutAfterRename = operations;
}

// The number counts from the model's beginning, not from this call. After two log syncs, 1 would
// never be reached and 3 is the next.
void PowerCutFiles::failLogSync(int count)
{
    const std::lock_guard lock(m_mutex);
    m_failingLogSync = count;
}

void PowerCutFiles::failFileSync(int count)
{
    const std::lock_guard lock(m_mutex);
    m_failingFileSync = count;
}

// With `first` 3 and `count` 2, folder syncs 3 and 4 fail and 5 goes through again.
void PowerCutFiles::failFolderSyncs(int first, int count)
{
    const std::lock_guard lock(m_mutex);
    m_firstFailingFolderSync = first;
    m_failingFolderSyncs = count;
}

int PowerCutFiles::failedFolderSteps() const
{
    const std::lock_guard lock(m_mutex);
    return m_failedFolderSteps;
}

void PowerCutFiles::forgetDroppedPages()
{
    const std::lock_guard lock(m_mutex);
    m_forgetDropped = true;
}

bool PowerCutFiles::isCut() const
{
    const std::lock_guard lock(m_mutex);
    return m_cut.has_value();
}

int PowerCutFiles::operations() const
{
    const std::lock_guard lock(m_mutex);
    return m_operations;
}

QHash<QString, QByteArray> PowerCutFiles::survivors() const
{
    const std::lock_guard lock(m_mutex);
    // After the cut the frozen copy is returned, so later syncs do not alter the answer.
    return m_cut ? *m_cut : onDisk();
}

std::shared_ptr<PowerCutFiles::File> PowerCutFiles::fileAt(const QString &path, quint64 inode)
{
    // An unknown inode gets an empty pointer here, which is filled below through this reference.
    std::shared_ptr<File> &file = m_files[inode];
    const QByteArray content = contentOf(path);
    // The model writes through to each file it keeps: one that reads otherwise is a new file
    // made outside it, which took a removed file's inode.
    if (!file || file->live != content) {
        file = std::make_shared<File>(File {path, content, {}, content});
        m_met.append(file);
    }
    return file;
}

void PowerCutFiles::noteNames(const QString &folder)
{
    const quint64 inode = inodeOf(folder);
    // The slash keeps out a sibling whose name merely begins with the root's, as "/a/bc" does for
    // the root "/a/b".
    if (inode == 0 || (folder != m_root && !folder.startsWith(m_root + u'/')))
        return;
    Listing names;
    const QDir dir(folder);
    for (const QString &name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        Entry entry;
        entry.inode = inodeOf(path, &entry.folder);
        // The name was listed but is gone by now.
        if (entry.inode == 0)
            continue;
        if (!entry.folder)
            entry.file = fileAt(path, entry.inode);
        // A folder's entry holds just its inode. Its own names are kept under that inode, so they
        // stay with it through a rename.
        names.insert(name, entry);
    }
    // Replaces the whole listing, which is how names removed or renamed since the last sync leave
    // the disk.
    m_namesOnDisk.insert(inode, names);
}

// Callers run this before they change anything, so the operation that triggers the cut is not part
// of what survives. With a cut before 3, operations 1 and 2 count and the third takes the
// snapshot, which is then never replaced.
bool PowerCutFiles::operate()
{
    ++m_operations;
    if (!m_cut && m_cutBefore > 0 && m_operations >= m_cutBefore)
        m_cut = onDisk();
    return !m_cut;
}

bool PowerCutFiles::sync(File &file, const QString &folder, int &syncs, int failing)
{
    // The counter belongs to the caller's kind of sync. It is at least 1 here, so a `failing` of 0
    // matches no sync.
    if (++syncs == failing) {
        if (m_forgetDropped) {
            QFile real(file.path);
            if (!real.open(QIODevice::ReadWrite))
                return false;
            for (const qint64 page : std::as_const(file.dirty)) {
                const qint64 start = page * pageSize;
                // The last page may be short: in a file of 10,000 bytes, page 2 starts at 8192 and
                // has 1808. A page beyond a truncated end gives zero or less and is skipped.
                const qint64 length = std::min(pageSize, file.live.size() - start);
                if (length <= 0)
                    continue;
                QByteArray onDisk = file.synced.mid(start, length);
                // Bytes the disk never had read as zeros.
                onDisk.resize(length, '\0');
                std::memcpy(file.live.data() + start, onDisk.constData(), size_t(length));
                real.seek(start);
                // The real file gets the same bytes as `live`, because fileAt() takes a file that
                // differs from its model for a new one.
                real.write(onDisk);
            }
        }
        // Forgotten although they were not written: a later sync that succeeds leaves these pages
        // as they were in `synced`, unless they are written again first.
        file.dirty.clear();
        if (m_cutAfterFault > 0)
            m_cutBefore = m_operations + m_cutAfterFault;
        return false;
    }
    // Takes over the length first, which drops what was truncated. Growth is zeros, and pages that
    // an earlier failed sync dropped stay that way.
    file.synced.resize(file.live.size(), '\0');
    for (const qint64 page : std::as_const(file.dirty)) {
        const qint64 start = page * pageSize;
        if (start < file.live.size()) {
            const qint64 length = std::min(pageSize, file.live.size() - start);
            std::memcpy(file.synced.data() + start, file.live.constData() + start, size_t(length));
        }
    }
    file.dirty.clear();
    if (!folder.isEmpty())
        (void)syncFolder(folder);
    return true;
}

bool PowerCutFiles::syncFolder(const QString &folder)
{
    const int number = ++m_folderSyncs;
    if (m_firstFailingFolderSync > 0 && number >= m_firstFailingFolderSync
        && number < m_firstFailingFolderSync + m_failingFolderSyncs) {
        // Only the first failure of the run sets the cut, so the ones after it do not push it
        // further away.
        if (m_cutAfterFault > 0 && number == m_firstFailingFolderSync)
            m_cutBefore = m_operations + m_cutAfterFault;
        return false;
    }
    // Made absolute so that it compares with the root, which is stored in that form.
    noteNames(QDir(folder).absolutePath());
    return true;
}

QHash<QString, QByteArray> PowerCutFiles::onDisk() const
{
    QHash<QString, QByteArray> files;
    QList<std::pair<QString, quint64>> folders {{m_root, m_rootInode}};
    QSet<quint64> seen;
    while (!folders.isEmpty()) {
        const auto [folder, inode] = folders.takeFirst();
        // A folder renamed with its old name still on the disk is walked once.
        if (seen.contains(inode))
            continue;
        seen.insert(inode);
        // A folder that was never synced has no listing, so it adds no files even if its own name
        // is on the disk.
        const Listing names = m_namesOnDisk.value(inode);
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            // Built from the names on the disk and not from File::path, so a file renamed without
            // a folder sync appears under its old name.
            const QString path = folder + u'/' + it.key();
            if (it->folder)
                folders.append({path, it->inode});
            else
                files.insert(path, it->file->synced);
        }
    }
    return files;
}
