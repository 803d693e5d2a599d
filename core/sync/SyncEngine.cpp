#include "core/sync/SyncEngine.h"

#include "core/store/Context.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/store/SyncTables.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/FolderThreads.h"
#include "core/sync/FolderWatcher.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncKeys.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

// `work` on a folder thread; nothing when it takes longer than `timeout` (it is left to end
// by itself, and then `lateEnd` runs on `context`'s thread unless `context` is gone).
// `running` counts it until it ends.
template<class T>
QCoro::Task<std::optional<T>> offMainThread(std::function<T()> work,
    std::chrono::milliseconds timeout, std::shared_ptr<std::atomic<int>> running,
    QPointer<QObject> context, std::function<void()> lateEnd)
{
    ++*running;
    std::function<T()> counted = [work = std::move(work), running] {
        const auto done = qScopeGuard([&running] { --*running; });
        return work();
    };
    QFuture<T> future = QtConcurrent::run(&FolderThreads::pool(), std::move(counted));
    QCoro::Task<std::optional<T>> waiting = FolderThreads::awaitFor(future, timeout);
    std::optional<T> done = co_await std::move(waiting);
    if (!done && context) {
        // Finished only once `running` no longer counts it; gone with `context`.
        auto *late = new QFutureWatcher<T>(context.data());
        QObject::connect(late, &QFutureWatcherBase::finished, context.data(),
            [late, lateEnd = std::move(lateEnd)] {
                late->deleteLater();
                lateEnd();
            });
        late->setFuture(future);
    }
    co_return done;
}

SyncError timedOut()
{
    return SyncError(SyncError::Kind::folderUnavailable,
        QStringLiteral("The sync folder didn't answer in time."));
}

SyncError fromStore(const StoreError &error)
{
    // Another connection holds the library: that waits like a busy folder.
    const int primary = error.sqliteCode() & 0xff;
    return SyncError(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
            ? SyncError::Kind::folderBusy
            : SyncError::Kind::other,
        error.message());
}

} // namespace

struct SyncEngine::FolderCheck
{
    std::optional<SyncError> error;
    std::optional<QUuid> identity;
    quint64 device = 0;
    bool ownFolder = false;
};

SyncEngine::FileSystem SyncEngine::systemFileSystem()
{
    return {[](const QString &path, quint64 &device) {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return errno;
        if (!S_ISDIR(info.st_mode))
            return ENOTDIR;
        device = quint64(info.st_dev);
        return 0;
    }};
}

template<class T>
QCoro::Task<std::optional<T>> SyncEngine::onFolderThread(std::function<T()> work)
{
    // A call that outlived its time-out held the runs back: its end starts the next one, so a
    // slow folder is read as fast as it answers, not at the next poll.
    QCoro::Task<std::optional<T>> running = offMainThread(std::move(work), timeout,
        m_folderCalls, QPointer<QObject>(this), [this] { syncNow(); });
    co_return co_await std::move(running);
}

SyncFolder SyncEngine::syncFolder() const
{
    return SyncFolder(m_folder, fileSystem.access);
}

SyncEngine::SyncEngine(Store *store, QString dataDirectory, QString folder,
    std::unique_ptr<DelayTimer> saveTimer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_dataDirectory(std::move(dataDirectory))
    , m_folder(std::move(folder))
    , m_saveTimer(saveTimer ? std::move(saveTimer) : std::make_unique<ContinuousTimer>())
{
    qRegisterMetaType<SyncEvent>();
    m_folderTimer = new QTimer(this);
    m_folderTimer->setSingleShot(true);
    m_folderTimer->setInterval(folderDelay);
    connect(m_folderTimer, &QTimer::timeout, this, &SyncEngine::syncNow);
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollInterval);
    connect(m_pollTimer, &QTimer::timeout, this, &SyncEngine::syncNow);
}

SyncEngine::~SyncEngine()
{
    stop();
}

void SyncEngine::start()
{
    if (m_started)
        return;
    m_started = true;
    try {
        if (!m_importer)
            m_importer = std::make_unique<ChangeImporter>(
                m_store->model(), m_dataDirectory, syncFolder(), clock);
    } catch (const StoreError &error) {
        SyncEvent event = begin(SyncEvent::Kind::setup);
        end(event, fromStore(error));
        return;
    }
    m_saves = connect(m_store->viewContext(), &Context::didSave, this, [this] {
        m_saveTimer->start(saveDelay, [this] { syncNow(); });
    });
    m_watcher = new FolderWatcher(fileSystem.access, this);
    connect(m_watcher, &FolderWatcher::changed, this, &SyncEngine::folderChanged);
    m_pollTimer->start();
    syncNow();
}

void SyncEngine::stop()
{
    if (!m_started)
        return;
    m_started = false;
    disconnect(m_saves);
    m_saveTimer->cancel();
    m_pollTimer->stop();
    m_folderTimer->stop();
    delete m_watcher;
    m_watcher = nullptr;
}

void SyncEngine::syncNow()
{
    if (m_started)
        (void)runLoop();
}

void SyncEngine::folderChanged()
{
    m_folderTimer->start();
}

QCoro::Task<> SyncEngine::runLoop()
{
    if (m_running) {
        m_again = true;
        co_return;
    }
    m_running = true;
    const QPointer<SyncEngine> self(this);
    do {
        m_again = false;
        co_await runOnce();
        if (!self)
            co_return;
        ++m_runs;
        emit runFinished();
    } while (m_again && m_started);
    m_running = false;
}

QCoro::Task<> SyncEngine::runOnce()
{
    const QPointer<SyncEngine> self(this);
    const bool ready = co_await setUp();
    if (!self || !ready)
        co_return;
    QCoro::Task<bool> exporting = exportPhase();
    if (!co_await std::move(exporting) || !self)
        co_return;
    QCoro::Task<> importing = importPhase();
    co_await std::move(importing);
    if (!self)
        co_return;
    QCoro::Task<> watching = watchFolder();
    co_await std::move(watching);
}

QCoro::Task<bool> SyncEngine::setUp()
{
    const QPointer<SyncEngine> self(this);
    SyncEvent event = begin(SyncEvent::Kind::setup);
    QString ownDevice;
    bool hasWritten = false;
    try {
        const SyncTables tables(*m_store);
        ownDevice = tables.value(SyncKeys::device).value_or(QString());
        hasWritten = tables.value(SyncKeys::sequence).value_or(QString()).toLongLong()
            > 0;
    } catch (const StoreError &error) {
        end(event, fromStore(error));
        co_return false;
    }
    if (*m_folderCalls > 0) {
        // A call of an earlier run still hangs there: a write beside it could collide.
        end(event, timedOut());
        co_return false;
    }
    // Named, not a temporary of the co_await: the compiler mishandles those.
    std::function<FolderCheck()> look = [folder = syncFolder(), ownDevice,
                                            fileSystem = fileSystem] {
            FolderCheck check;
            if (const int status = fileSystem.status(folder.folder(), check.device);
                status != 0) {
                check.error = SyncError::fromSystem(status, folder.folder());
                return check;
            }
            try {
                check.identity = folder.identity();
                check.ownFolder = !ownDevice.isEmpty()
                    && QFileInfo(folder.deviceFolder(QUuid(ownDevice))).isDir();
            } catch (const SyncError &error) {
                check.error = error;
            }
            return check;
        };
    QCoro::Task<std::optional<FolderCheck>> looking = onFolderThread(std::move(look));
    const std::optional<FolderCheck> checked = co_await std::move(looking);
    if (!self)
        co_return false;
    if (!checked) {
        end(event, timedOut());
        co_return false;
    }
    if (checked->error) {
        end(event, checked->error);
        co_return false;
    }
    try {
        SyncTables tables(*m_store);
        QString enrolled = tables.value(SyncKeys::folder).value_or(QString());
        const QString chosen = QDir::cleanPath(QFileInfo(m_folder).absoluteFilePath());
        const QString chosenBefore = tables.value(SyncKeys::folderPath).value_or(QString());
        if (!chosenBefore.isEmpty() && chosenBefore != chosen) {
            // Another folder was chosen: this computer is set up there as a new device. Its
            // disk tells nothing about the old one's, nor an empty folder about a wipe. The
            // safety backup comes first: a run that ends before it (the app quits) leaves the
            // enrolment that asks for it at the next run.
            if (!enrolled.isEmpty()) {
                QCoro::Task<bool> changing = changeAccount();
                if (!co_await std::move(changing))
                    co_return false;
            }
            tables.write([&] {
                tables.setValue(SyncKeys::folder, QString());
                tables.setValue(SyncKeys::device, QString());
                tables.setValue(SyncKeys::folderDevice, QString());
                tables.clearLastSequences();
            });
            enrolled.clear();
            hasWritten = false;
            m_wipeReported = false;
        }
        const QString identity = checked->identity
            ? checked->identity->toString(QUuid::WithoutBraces).toUpper()
            : QString();
        const bool sameDisk = tables.value(SyncKeys::folderDevice).value_or(QString())
            == QString::number(checked->device);
        const bool vanished = !enrolled.isEmpty()
            && (identity.isEmpty() || (identity == enrolled && hasWritten
                                          && !checked->ownFolder));
        if (vanished) {
            // Nothing of ours on another disk: an unmounted share's empty mount point.
            if (!sameDisk) {
                end(event, SyncError(SyncError::Kind::folderUnavailable));
                co_return false;
            }
            if (!m_wipeReported) {
                m_wipeReported = true;
                end(event, SyncError(SyncError::Kind::folderWiped));
                co_return false;
            }
            // Reported: this computer starts over in the folder with a snapshot.
            tables.write([&] {
                tables.setValue(SyncKeys::device, QString());
                tables.clearLastSequences();
            });
        } else if (!enrolled.isEmpty() && !identity.isEmpty() && identity != enrolled) {
            // Another folder: its files start from the first; the export enrols anew.
            tables.write([&] { tables.clearLastSequences(); });
            QCoro::Task<bool> changing = changeAccount();
            if (!co_await std::move(changing))
                co_return false;
        }
        m_wipeReported = false;
        // Scratch files of an export that was killed; never anyone else's.
        const QString scratchOf = m_setUp ? QString() : ownDevice;
        using Made = std::optional<SyncError>;
        std::function<Made()> establish = [folder = syncFolder(), scratchOf]() -> Made {
            try {
                (void)folder.establishIdentity();
                if (!scratchOf.isEmpty())
                    folder.removeScratchFiles(QUuid(scratchOf));
            } catch (const SyncError &error) {
                return error;
            }
            return std::nullopt;
        };
        QCoro::Task<std::optional<Made>> establishing = onFolderThread(std::move(establish));
        const std::optional<Made> made = co_await std::move(establishing);
        if (!self)
            co_return false;
        if (!made)
            throw timedOut();
        if (*made)
            throw **made;
        m_setUp = true;
        tables.write([&] {
            tables.setValue(SyncKeys::folderDevice, QString::number(checked->device));
            tables.setValue(SyncKeys::folderPath, chosen);
        });
    } catch (const SyncError &error) {
        end(event, error);
        co_return false;
    } catch (const StoreError &error) {
        end(event, fromStore(error));
        co_return false;
    }
    end(event, std::nullopt);
    co_return true;
}

QCoro::Task<bool> SyncEngine::changeAccount()
{
    const QPointer<SyncEngine> self(this);
    emit accountChanged();
    if (self && safetyBackup) {
        QCoro::Task<> backup = safetyBackup();
        co_await std::move(backup);
    }
    co_return !self.isNull();
}

QCoro::Task<bool> SyncEngine::exportPhase()
{
    const QPointer<SyncEngine> self(this);
    SyncEvent event = begin(SyncEvent::Kind::exportChanges);
    // Each of the export's folder calls on a folder thread; the library's work stays here.
    ChangeExporter::FolderCalls calls = [self](std::function<void()> call) -> QCoro::Task<> {
        std::function<bool()> work = [call = std::move(call)] {
            call();
            return true;
        };
        // A run whose engine is gone ends at its next call.
        if (!self)
            throw SyncError(SyncError::Kind::other, QStringLiteral("Syncing stopped."));
        QCoro::Task<std::optional<bool>> running = self->onFolderThread(std::move(work));
        const std::optional<bool> done = co_await std::move(running);
        if (!self)
            throw SyncError(SyncError::Kind::other, QStringLiteral("Syncing stopped."));
        if (!done)
            throw timedOut();
    };
    std::optional<SyncError> failure;
    try {
        ChangeExporter exporter(*m_store, syncFolder(), clock);
        QCoro::Task<ChangeExporter::Result> exporting = exporter.runThrough(std::move(calls));
        (void)co_await std::move(exporting);
    } catch (const SyncError &error) {
        failure = error;
    } catch (const StoreError &error) {
        failure = fromStore(error);
    }
    if (!self)
        co_return false;
    end(event, failure);
    co_return !failure;
}

// A read of change files that outlived its time-out: what it read, once it ends.
struct SyncEngine::LateReading
{
    QMutex mutex;
    std::optional<ChangeImporter::Reading> reading;
};

namespace {

// Adds `more` to `carried` (both hold each device's files in order, `more` the later ones) and
// takes what it read, or couldn't read, off `pending`.
void takeReading(ChangeImporter::Reading &carried, ChangeImporter::Pending &pending,
    const ChangeImporter::Reading &more)
{
    for (auto device = more.files.cbegin(); device != more.files.cend(); ++device) {
        if (device->isEmpty())
            continue;
        QList<SyncChangeSet> &files = carried.files[device.key()];
        const qint64 last = files.isEmpty() ? 0 : files.back().sequence;
        for (const SyncChangeSet &file : *device) {
            if (file.sequence > last)
                files.append(file);
        }
        pending.drop(device.key(), device->back().sequence);
    }
    for (const QString &device : more.ended)
        pending.drop(device);
    carried.problems += more.problems;
    carried.ended += more.ended;
    carried.arriving.insert(more.arriving);
}

// Applies what `carried` holds and adds the outcome to `total`; `carried` keeps the files that
// wait for other devices' files, and a device with a refused file leaves `pending`.
void applyCarried(ChangeImporter &importer, ChangeImporter::Reading &carried,
    ChangeImporter::Pending &pending, ChangeImporter::Result &total, bool endOfRun)
{
    // A gap counts its runs once its device waits there: files before it still to be read
    // (a backlog taking runs at once) are no sign that the missing ones are lost.
    if (endOfRun) {
        for (auto device = pending.sequences.cbegin(); device != pending.sequences.cend(); ++device)
            carried.missing.remove(device.key());
    }
    const ChangeImporter::Result result = importer.apply(carried, endOfRun);
    total.files += result.files;
    total.problems += result.problems;
    // Each problem is told once: the step's reading problems are in the result.
    carried.problems.clear();
    for (const QString &device : result.refusedDevices) {
        carried.files.remove(device);
        pending.drop(device);
    }
    const QMap<QString, qint64> applied = importer.position().applied;
    for (auto device = carried.files.begin(); device != carried.files.end();) {
        const qint64 last = applied.value(device.key(), 0);
        device->removeIf([last](const SyncChangeSet &file) { return file.sequence <= last; });
        device = device->isEmpty() ? carried.files.erase(device) : std::next(device);
    }
}

} // namespace

QCoro::Task<> SyncEngine::importPhase()
{
    const QPointer<SyncEngine> self(this);
    SyncEvent event = begin(SyncEvent::Kind::importChanges);
    using Reading = ChangeImporter::Reading;
    ChangeImporter::Result total;
    // Files in the folder that this run leaves waiting, known once it has listed them.
    bool waiting = false;
    bool outOfTime = false;
    try {
        const ChangeImporter::Position at = m_importer->position();
        using Listed = std::pair<ChangeImporter::Pending, std::optional<SyncError>>;
        std::function<Listed()> list = [folder = m_importer->folder(), at]() -> Listed {
            try {
                return {ChangeImporter::list(folder, at.ownDevice, at.applied), std::nullopt};
            } catch (const SyncError &error) {
                return {{}, error};
            }
        };
        QCoro::Task<std::optional<Listed>> listing = onFolderThread(std::move(list));
        const std::optional<Listed> listed = co_await std::move(listing);
        if (!self)
            co_return;
        if (!listed)
            throw timedOut();
        if (listed->second)
            throw *listed->second;
        ChangeImporter::Pending pending = listed->first;
        // Until every file read is applied, a failure leaves them waiting.
        waiting = !pending.isEmpty() || !pending.missing.isEmpty() || m_lateReading;
        // Files read and not applied yet: they wait for other devices' files.
        Reading carried;
        carried.devices = pending.devices;
        carried.missing = pending.missing;
        bool endedRun = false;
        if (const std::shared_ptr<LateReading> late = m_lateReading) {
            // What the read that outlived an earlier run's time-out brought is applied before
            // anything is read; kept until then, none of it is read again.
            {
                const QMutexLocker lock(&late->mutex);
                if (late->reading)
                    takeReading(carried, pending, *late->reading);
            }
            endedRun = pending.isEmpty();
            applyCarried(*m_importer, carried, pending, total, endedRun);
            m_lateReading.reset();
        }
        // Each step reads what a quarter of the time-out allows and applies it; the run goes on
        // for about one time-out, and the next run takes the rest. Declared outside the loop:
        // the compiler mishandles locals of a loop's body that live across a co_await.
        const QDeadlineTimer spent(timeout);
        const std::chrono::milliseconds step = std::max(timeout / 4, std::chrono::milliseconds(1));
        bool timedOutRead = false;
        std::shared_ptr<LateReading> reading;
        std::function<bool()> read;
        std::optional<QCoro::Task<std::optional<bool>>> running;
        std::optional<bool> done;
        while (!pending.isEmpty() && !spent.hasExpired()) {
            reading = std::make_shared<LateReading>();
            read = [folder = m_importer->folder(), pending, step, found = reading] {
                Reading files = ChangeImporter::read(folder, pending, step);
                const QMutexLocker lock(&found->mutex);
                found->reading = std::move(files);
                return true;
            };
            running.emplace(onFolderThread(std::move(read)));
            done = co_await std::move(*running);
            if (!self)
                co_return;
            if (!done) {
                // It goes on by itself; the next run applies what it brings.
                m_lateReading = reading;
                timedOutRead = true;
                break;
            }
            {
                const QMutexLocker lock(&reading->mutex);
                takeReading(carried, pending, *reading->reading);
            }
            endedRun = pending.isEmpty() || spent.hasExpired();
            applyCarried(*m_importer, carried, pending, total, endedRun);
        }
        if (!endedRun)
            applyCarried(*m_importer, carried, pending, total, true);
        if (timedOutRead)
            total.problems.append(timedOut());
        outOfTime = !timedOutRead && !pending.isEmpty();
        // Nothing another computer wrote is left: no file unread, held back for other devices'
        // files, still being copied in, or behind a gap.
        waiting = timedOutRead || !pending.isEmpty() || !carried.files.isEmpty()
            || !carried.arriving.isEmpty() || !pending.missing.isEmpty();
    } catch (const SyncError &error) {
        total.problems.append(error);
    } catch (const StoreError &error) {
        total.problems.append(fromStore(error));
    }
    if (!self)
        co_return;
    event.more = waiting;
    // The rest of the backlog follows at once; a file still being copied in waits for the
    // folder to change.
    if (outOfTime)
        m_again = true;
    end(event, total.error());
}

// The folder, its root and the other computers' folders (this one's own writes need no run).
QCoro::Task<> SyncEngine::watchFolder()
{
    if (!m_watcher)
        co_return;
    const QPointer<SyncEngine> self(this);
    QString own;
    try {
        own = SyncTables(*m_store).value(SyncKeys::device).value_or(QString());
    } catch (const StoreError &) {
        // Every device's folder is watched then; the poll covers the rest.
    }
    std::function<QStringList()> list = [folder = syncFolder(), own] {
        QStringList paths {folder.folder(), folder.root()};
        try {
            for (const QUuid &device : folder.devices()) {
                if (device.toString(QUuid::WithoutBraces).toUpper() != own)
                    paths.append(folder.deviceFolder(device));
            }
        } catch (const std::exception &) {
            // Watched as far as known.
        }
        paths.removeIf([](const QString &path) { return !QFileInfo(path).isDir(); });
        return paths;
    };
    QCoro::Task<std::optional<QStringList>> listing = onFolderThread(std::move(list));
    const std::optional<QStringList> paths = co_await std::move(listing);
    if (!self || !m_watcher || !paths)
        co_return;
    // Adding a watch looks at the path again: on the watcher's thread, never here.
    m_watcher->watch(*paths);
}

SyncEvent SyncEngine::begin(SyncEvent::Kind kind)
{
    SyncEvent event;
    event.id = QUuid::createUuid();
    event.kind = kind;
    emit syncEvent(event);
    return event;
}

void SyncEngine::end(SyncEvent event, const std::optional<SyncError> &error)
{
    event.endDate = QDateTime::currentDateTimeUtc();
    event.succeeded = !error;
    event.error = error;
    emit syncEvent(event);
}

#include "moc_SyncEngine.cpp"
