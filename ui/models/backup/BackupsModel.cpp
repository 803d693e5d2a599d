#include "ui/models/backup/BackupsModel.h"

#include "core/store/BackgroundRead.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/FileWrites.h"
#include "core/values/Identity.h"
#include "core/values/OwnPool.h"
#include "core/values/PlainText.h"
#include "core/values/UserFile.h"
#include "ui/models/backup/FileManager.h"
#include "ui/models/reports/FilePanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <chrono>

namespace {

// The export holds every client's and the business's details: the user's alone.
constexpr unsigned exportMode = 0600;
// Records an import adds between two reports of its progress: a few milliseconds' work.
constexpr int importStepRecords = 400;

// The history's author of an import's save: another writer than the window ("app"), so that the
// window's context merges its records as it does others', and no sync ("sync"), so that sync
// sends them on.
constexpr QStringView importAuthor = u"import";

// Backups and the reads of imports: a folder on a share that hangs holds one of these, and the
// sync folder's calls none.
QThreadPool &backupThreads()
{
    static QThreadPool *const threads = OwnPool::made(QStringLiteral("Backups"), 4);
    return *threads;
}

QString key(QStringView name)
{
    return name.toString();
}

} // namespace

std::function<void()> BackupsModel::relaunch;

BackupsModel::BackupsModel(Store *store, QString dataDirectory, QSettings *settings,
    FilePanels *panels, FileManager *fileManager, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_dataDirectory(std::move(dataDirectory))
    , m_settings(settings)
    , m_panels(panels)
    , m_fileManager(fileManager)
{
    refresh();
}

// One import on its thread: what it found, and whether the model still waits for it.
struct BackupsModel::ImportRun
{
    std::atomic<bool> cancelled = false;
    // Written on the import's thread, read once it ended.
    std::optional<DataArchive::Summary> summary;
    QString failure;
};

BackupsModel::~BackupsModel()
{
    // An import no one waits for any more ends before it saves.
    if (m_importRun)
        m_importRun->cancelled = true;
}

QString BackupsModel::folder(const QString &dataDirectory, const QSettings &settings)
{
    const QString chosen = settings.value(key(Keys::folder)).toString();
    return chosen.isEmpty() ? Backups::defaultFolder(dataDirectory) : chosen;
}

QString BackupsModel::appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QString BackupsModel::exportName(const QDateTime &now, const QTimeZone &zone)
{
    return QStringLiteral("Quillmoor Export ") + now.toTimeZone(zone).date().toString(Qt::ISODate)
        + QStringLiteral(".json");
}

QString BackupsModel::dateText(const QDateTime &date, const QLocale &locale, bool abbreviated)
{
    const QString day = abbreviated ? DateText::abbreviatedDate(date, locale)
                                    : DateText::longDate(date, locale);
    return day + QStringLiteral(", ")
        + locale.toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

BackupsModel::Message BackupsModel::message(
    const Backups::Restored &restored, bool syncTurnedOff, const QLocale &locale)
{
    QString text = QStringLiteral("Your data is as it was on ")
        + dateText(restored.info.createdAt, locale, false) + QStringLiteral(": ")
        + restored.info.summary(locale) + u'.';
    if (restored.previous && restored.previousIsDamaged) {
        text += QStringLiteral(" What you had before couldn't be backed up, so its files are kept "
                               "as they were in the folder “%1” beside your backups "
                               "(Settings › Backups).")
                    .arg(PlainText::isolated(QFileInfo(*restored.previous).fileName()));
    } else if (restored.previous && restored.backupFailure) {
        text += QStringLiteral(" The backup of what you had before couldn't be made: %1 So its "
                               "files are kept as they were in the folder “%2” beside your backups "
                               "(Settings › Backups).")
                    .arg(*restored.backupFailure,
                        PlainText::isolated(QFileInfo(*restored.previous).fileName()));
    } else if (restored.previous && restored.diskWarning) {
        text += QStringLiteral(" What you had before is kept as the “Before Restore” backup "
                               "“%1” in Settings › Backups.")
                    .arg(PlainText::isolated(QFileInfo(*restored.previous).fileName()));
    } else if (restored.previous) {
        text += QStringLiteral(" What you had before is kept as a “Before Restore” backup in "
                               "Settings › Backups.");
    }
    if (restored.found) {
        text += QStringLiteral(" A library found in the data folder in the backup's place is kept "
                               "in the folder “%1”.")
                    .arg(PlainText::isolated(QDir::toNativeSeparators(*restored.found)));
    }
    if (restored.diskWarning) {
        text += u' ' + *restored.diskWarning
            + QStringLiteral(" Should the power fail before Quillmoor starts again, the backup is "
                             "restored once more as it starts.");
    }
    if (syncTurnedOff) {
        text += QStringLiteral(" Sync is off on this computer, so the backup isn't mixed with "
                               "what's in the sync folder. Turn it on again in Settings › Sync "
                               "when you're ready.");
    }
    return {QStringLiteral("Backup Restored"), text};
}

BackupsModel::Message BackupsModel::messageForFailedRestore(
    const QString &error, bool staysStaged)
{
    QString text = QStringLiteral("Your data is as it was. ") + error;
    if (staysStaged)
        text += QStringLiteral(" The backup stays ready and is restored at the next start.");
    return {QStringLiteral("The Backup Couldn't Be Restored"), text};
}

BackupsModel::Message BackupsModel::messageForUnconfirmedPutBack(
    const QString &failure, const QString &disk, bool staysStaged)
{
    QString text = failure.isEmpty() ? QString() : failure + u' ';
    text += QStringLiteral("Your data was put back in its place, but the disk may not have kept "
                           "that: ")
        + disk
        + QStringLiteral(
            " Should the power fail before Quillmoor starts again, it is put back once "
            "more as it starts.");
    if (staysStaged)
        text += QStringLiteral(" The backup stays ready and is restored at the next start.");
    return {QStringLiteral("The Backup Couldn't Be Restored"), text};
}

BackupsModel::Message BackupsModel::messageForHeldLibrary(
    const QString &holding, const QString &error)
{
    QString text = QStringLiteral("Your library is in the folder “%1”, where a restore set it "
                                  "aside, and couldn't be put back. ")
                       .arg(PlainText::isolated(QDir::toNativeSeparators(holding)));
    if (!error.isEmpty())
        text += error + u' ';
    text += QStringLiteral("So that nothing takes its place, no library is open. Quit Quillmoor "
                           "and open it again to try once more; should that fail again, quit "
                           "Quillmoor and move the files in that folder, hidden ones too, back "
                           "into “%1”.")
                .arg(PlainText::isolated(
                    QDir::toNativeSeparators(QFileInfo(holding).absolutePath())));
    return {QStringLiteral("The Backup Couldn't Be Restored"), text};
}

void BackupsModel::setPendingRestore(const std::optional<BackupFile> &file)
{
    if (m_pendingRestore == file)
        return;
    m_pendingRestore = file;
    emit pendingRestoreChanged();
}

void BackupsModel::setMessage(const std::optional<Message> &message)
{
    showMessage(message, false);
}

void BackupsModel::showMessage(const std::optional<Message> &message, bool automaticFailed)
{
    if (m_message == message && m_automaticFailed == automaticFailed)
        return;
    m_message = message;
    m_automaticFailed = automaticFailed;
    emit messageChanged();
}

void BackupsModel::fail(const QString &title, const QString &text)
{
    setMessage(Message {title, text});
}

void BackupsModel::failBackup(bool automatic, const QString &error)
{
    if (!automatic) {
        fail(tr("Couldn't back up"), error);
        return;
    }
    showMessage(
        Message {tr("Couldn't back up"), tr("The automatic backup wasn't made. ") + error}, true);
}

bool BackupsModel::automatic() const
{
    const QVariant value = m_settings->value(key(Keys::automatic));
    // The settings file keeps Booleans as text; anything else reads as the default.
    const QString text = value.toString();
    if (text == u"false")
        return false;
    return true;
}

void BackupsModel::setAutomatic(bool on)
{
    m_settings->setValue(key(Keys::automatic), on);
    settingChanged();
}

int BackupsModel::keep() const
{
    bool ok = false;
    const int count = m_settings->value(key(Keys::keep)).toInt(&ok);
    return ok ? count : defaultKeep;
}

void BackupsModel::setKeep(int count)
{
    m_settings->setValue(key(Keys::keep), std::max(count, 1));
    settingChanged();
}

std::optional<QDateTime> BackupsModel::lastAutomatic() const
{
    const QDateTime last = m_settings->value(key(Keys::last)).toDateTime();
    return last.isValid() ? std::optional(last) : std::nullopt;
}

QString BackupsModel::folder() const
{
    return folder(m_dataDirectory, *m_settings);
}

bool BackupsModel::usesDefaultFolder() const
{
    return m_settings->value(key(Keys::folder)).toString().isEmpty();
}

QString BackupsModel::folderDescription() const
{
    if (usesDefaultFolder())
        return QStringLiteral("In ") + Identity::productName() + QStringLiteral("'s data folder");
    return UserFile::shownPath(folder());
}

void BackupsModel::useDefaultFolder()
{
    m_settings->remove(key(Keys::folder));
    settingChanged();
}

void BackupsModel::settingChanged()
{
    emit settingsChanged();
    refresh();
}

void BackupsModel::refresh()
{
    QList<BackupFile> files = Backups::list(folder());
    if (files == m_files)
        return;
    m_files = std::move(files);
    emit filesChanged();
}

QCoro::Task<std::optional<QString>> BackupsModel::backUpNow(bool automatic, QDateTime now)
{
    QString from;
    QString into;
    try {
        requireStore();
        m_store->save();
        if (m_store->location().isInMemory())
            co_return std::nullopt;
        from = m_store->filePath();
        into = folder();
    } catch (const StoreError &error) {
        failBackup(automatic, error.message());
        co_return std::nullopt;
    }
    const QString version = appVersion();
    struct Made
    {
        QString path;
        QString failure;
    };
    // The copy and the zip take a while for a large library; the window stays live. Its
    // description counts the copy: the library may be written before the copy is made.
    QFuture<Made> making
        = QtConcurrent::run(&backupThreads(), [from, into, automatic, version, now]() {
              try {
                  return Made {Backups::createCounted(from, into, automatic, version, now), {}};
              } catch (const StoreError &error) {
                  return Made {{}, error.message()};
              }
          });
    const QPointer<BackupsModel> self(this);
    const Made made = co_await making;
    if (!self)
        co_return std::nullopt;
    if (made.path.isEmpty()) {
        failBackup(automatic, made.failure);
        co_return std::nullopt;
    }
    if (automatic) {
        m_settings->setValue(key(Keys::last), now.toUTC());
        Backups::prune(into, keep());
    }
    refresh();
    co_return made.path;
}

QCoro::Task<std::optional<QString>> BackupsModel::backUpIfDue(QDateTime now)
{
    if (!automatic())
        co_return std::nullopt;
    const std::optional<QDateTime> last = lastAutomatic();
    // A date ahead of now was stamped while the clock was wrong; waiting for it would stop
    // automatic backups until then.
    if (last && *last <= now && last->secsTo(now) < dueAfterSeconds)
        co_return std::nullopt;
    co_return co_await backUpNow(true, now);
}

void BackupsModel::reveal(const std::optional<BackupFile> &file)
{
    if (file) {
        m_fileManager->showItem(file->path);
        return;
    }
    const QString path = folder();
    QDir().mkpath(path);
    m_fileManager->openFolder(path);
}

void BackupsModel::revealDataFolder()
{
    const QString library = QDir(m_dataDirectory).filePath(Store::fileName.toString());
    if (QFileInfo::exists(library))
        m_fileManager->showItem(library);
    else
        m_fileManager->openFolder(m_dataDirectory);
}

QString BackupsModel::noLibraryText()
{
    return tr("The library isn't open.");
}

void BackupsModel::requireStore() const
{
    if (!m_store)
        throw StoreError(noLibraryText());
}

void BackupsModel::deleteBackup(const BackupFile &file)
{
    QFile::moveToTrash(file.path);
    m_infos.remove(file.path);
    refresh();
}

std::optional<BackupInfo> BackupsModel::info(const BackupFile &file)
{
    const QFileInfo now(file.path);
    const auto cached = m_infos.constFind(file.path);
    if (cached != m_infos.constEnd() && cached->size == now.size()
        && cached->modified == now.lastModified())
        return cached->info;
    std::optional<BackupInfo> info = Backups::describedInfo(file.path);
    m_infos.insert(file.path, {now.size(), now.lastModified(), info});
    return info;
}

void BackupsModel::restore(const BackupFile &file)
{
    try {
        // A library that could not be opened, or that refuses saves for damage, is what the
        // restore replaces: there is nothing to save into it.
        if (m_store && !m_store->refusesWrites())
            m_store->save();
        (void)Backups::stageRestore(file.path, m_dataDirectory);
    } catch (const StoreError &error) {
        fail(tr("Couldn't restore"), error.message());
        return;
    }
    if (syncIsOn && syncIsOn() && turnOffSyncForRestore)
        turnOffSyncForRestore();
    if (relaunch)
        relaunch();
}

void BackupsModel::setImportProgress(std::optional<double> progress)
{
    if (m_importProgress == progress)
        return;
    m_importProgress = progress;
    emit importProgressChanged();
}

void BackupsModel::postImportProgress(const QPointer<BackupsModel> &model, double progress)
{
    // Through the application object, which outlives the model: the model may go meanwhile.
    if (QCoreApplication *const application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [model, progress] {
                if (model && model->importing())
                    model->setImportProgress(progress);
            },
            Qt::QueuedConnection);
    }
}

QCoro::Task<std::optional<DataArchive::Summary>> BackupsModel::importData(QByteArray bytes)
{
    if (importing())
        co_return std::nullopt;
    const QPointer<BackupsModel> self(this);
    if (!m_store) {
        fail(tr("Couldn't import"), noLibraryText());
        co_return std::nullopt;
    }
    try {
        // The import compares the file with the saved library, and adds to it beside the
        // window: earlier edits are saved first, so that it sees them and stays apart from them.
        m_store->save();
    } catch (const StoreError &error) {
        fail(tr("Couldn't import"), error.message());
        co_return std::nullopt;
    }
    setImportProgress(0);
    struct Read
    {
        std::optional<JSON::Object> records;
        QString failure;
    };
    // Parsing an export of a large library takes seconds, and so does reading what the
    // library holds to compare it with: both happen beside the window, the latter through a
    // reader of the file just saved, so that no record of it is made in the window's context.
    QFuture<Read> reading = QtConcurrent::run(&backupThreads(), [bytes = std::move(bytes)]() {
        try {
            return Read {DataArchive::readArchive(bytes), {}};
        } catch (const StoreError &error) {
            return Read {std::nullopt, error.message()};
        }
    });
    auto held = std::make_shared<std::optional<DataArchive::Holdings>>();
    QFuture<void> holding = BackgroundRead::run(BackgroundRead::readerOf(*m_store),
        [held](Context *reader) { *held = DataArchive::holdings(*reader); });
    Read read = co_await reading;
    // The future keeps its own copy of the result: the parsed file would stay for the run.
    reading = QFuture<Read>();
    co_await holding;
    if (!self)
        co_return std::nullopt;
    if (!read.records) {
        setImportProgress(std::nullopt);
        fail(tr("Couldn't import"), read.failure);
        co_return std::nullopt;
    }
    // The records are added and saved in one transaction through a store of their own on
    // another thread, where they and the parsed file are also dropped: the window's context
    // hears of them as of any other writer's records, by ID, and keeps none of them.
    auto run = std::make_shared<ImportRun>();
    m_importRun = run;
    BackgroundRead::Opener open
        = [open = BackgroundRead::writerOf(*m_store), run]() -> std::unique_ptr<Store> {
        try {
            return open();
        } catch (const StoreError &error) {
            run->failure = error.message();
            throw;
        }
    };
    QFuture<void> importing = BackgroundRead::run(std::move(open),
        [run, self, records = std::move(*read.records), holdings = std::move(*held)](
            Context *context) mutable {
            context->setName(QStringLiteral("import"));
            context->setTransactionAuthor(importAuthor.toString());
            try {
                // Without a reader (it couldn't open), the import reads the holdings itself.
                DataArchive::Import import(std::move(records), *context, std::move(holdings));
                while (!import.step(importStepRecords)) {
                    if (run->cancelled)
                        return;
                    postImportProgress(self, import.progress());
                }
                context->save();
                run->summary = import.summary();
            } catch (const StoreError &error) {
                // The save's transaction was rolled back: the library is as it was.
                run->failure = error.message();
            }
        });
    read = Read();
    held.reset();
    co_await importing;
    if (!self)
        co_return std::nullopt;
    m_importRun.reset();
    setImportProgress(std::nullopt);
    if (!run->summary) {
        fail(tr("Couldn't import"),
            run->failure.isEmpty() ? tr("The library couldn't be opened.") : run->failure);
        co_return std::nullopt;
    }
    setMessage(Message {
        run->summary->addedCount() != 0 ? tr("Imported") : tr("Nothing to import"),
        run->summary->text()});
    co_return run->summary;
}

QCoro::Task<> BackupsModel::chooseFolder()
{
    const QPointer<BackupsModel> self(this);
    std::optional<QString> chosen;
    try {
        chosen = co_await m_panels->chooseFolder(
            tr("Choose where backups are kept, e.g. a folder in the sync folder or on another "
               "disk."),
            tr("Use This Folder"));
    } catch (const std::exception &) {
        chosen.reset();
    }
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    m_settings->setValue(key(Keys::folder), *chosen);
    settingChanged();
}

QCoro::Task<> BackupsModel::chooseFileToRestore()
{
    const QPointer<BackupsModel> self(this);
    std::optional<QString> chosen;
    try {
        chosen = co_await m_panels->open(tr("Quillmoor backups (*.zip)"),
            tr("Choose a Quillmoor backup to restore."), tr("Restore…"));
    } catch (const std::exception &) {
        chosen.reset();
    }
    if (!self || !chosen)
        co_return;
    const QFileInfo chosenFile(*chosen);
    BackupFile file;
    file.path = chosenFile.absoluteFilePath();
    file.size = chosenFile.exists() ? chosenFile.size() : 0;
    file.date = QDateTime::currentDateTimeUtc();
    for (const BackupFile &listed : Backups::list(chosenFile.absolutePath())) {
        if (QFileInfo(listed.path).absoluteFilePath() == file.path) {
            file.date = listed.date;
            break;
        }
    }
    setPendingRestore(file);
}

QCoro::Task<> BackupsModel::exportAll()
{
    const QPointer<BackupsModel> self(this);
    std::optional<QString> path;
    try {
        path = co_await m_panels->save(
            exportName(QDateTime::currentDateTime()), tr("JSON files (*.json)"));
    } catch (const std::exception &) {
        path.reset();
    }
    if (!self || !path)
        co_return;
    try {
        requireStore();
        m_store->save();
    } catch (const StoreError &error) {
        fail(tr("Couldn't export"), error.message());
        co_return;
    }
    // Everything is saved: a reader of the file exports it and writes the file beside the
    // window, and every record it made goes with it, where the window's context would keep
    // them all for the rest of the run.
    struct Written
    {
        bool done = false;
        QString failure;
    };
    auto written = std::make_shared<Written>();
    QFuture<void> writing = BackgroundRead::run(BackgroundRead::readerOf(*m_store),
        [written, path = *path, version = appVersion(), now = QDateTime::currentDateTimeUtc()](
            Context *reader) {
            try {
                FileWrites::replaceFile(
                    DataArchive::exportArchive(*reader, version, now), path, exportMode);
                written->done = true;
            } catch (const StoreError &error) {
                written->failure = error.message();
            } catch (const FileWrites::Error &error) {
                written->failure = error.message();
            }
        });
    co_await writing;
    if (!self)
        co_return;
    BackgroundRead::releaseFreePagesSoon();
    if (!written->done) {
        // A reader that couldn't open says nothing of its own.
        fail(tr("Couldn't export"),
            written->failure.isEmpty() ? tr("The library couldn't be read.") : written->failure);
        co_return;
    }
    setMessage(Message {tr("Exported"),
        tr("Everything is in “%1”: clients, items, documents, payments, time and settings.")
            .arg(PlainText::isolated(QFileInfo(*path).fileName()))});
}

QCoro::Task<> BackupsModel::importFile()
{
    const QPointer<BackupsModel> self(this);
    std::optional<QString> path;
    try {
        path = co_await m_panels->open(tr("Quillmoor exports (*.json)"),
            tr("Choose a Quillmoor export. Only what isn't here yet is added; nothing is "
               "overwritten."),
            tr("Import"));
    } catch (const std::exception &) {
        path.reset();
    }
    if (!self || !path)
        co_return;
    struct Read
    {
        QByteArray bytes;
        std::optional<UserFile::Error::Kind> failure;
    };
    // A file on a slow or gone disk mustn't hold the window.
    QFuture<Read> reading = QtConcurrent::run(&backupThreads(), [path = *path]() {
        try {
            return Read {UserFile::read(path, DataArchive::maximumImportBytes), std::nullopt};
        } catch (const UserFile::Error &error) {
            return Read {{}, error.kind()};
        }
    });
    Read read = co_await reading;
    reading = QFuture<Read>();
    if (!self)
        co_return;
    if (read.failure) {
        fail(tr("Couldn't import"),
            *read.failure == UserFile::Error::Kind::tooLarge
                ? tr("The file is too large to be a Quillmoor export.")
                : tr("The file couldn't be read."));
        co_return;
    }
    (void)co_await importData(std::move(read.bytes));
}

#include "moc_BackupsModel.cpp"
