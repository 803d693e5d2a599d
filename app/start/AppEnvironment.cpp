#include "app/start/AppEnvironment.h"

#include "app/start/DeadRuns.h"
#include "app/start/DesktopInstallation.h"
#include "app/start/QuickOpenSetup.h"
#include "app/start/Relaunch.h"
#include "app/start/StartupTrace.h"
#include "app/start/SystemLog.h"
#include "app/update/AppUpdater.h"
#include "channel/AssistantChannel.h"
#include "core/assistant/MCPSession.h"
#include "core/backup/LibraryCheck.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/search/SearchIndex.h"
#include "core/store/Autosaver.h"
#include "core/store/BackgroundRead.h"
#include "core/store/Context.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/DataMigration.h"
#include "core/store/QuickCheckAhead.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/sync/CloudAccess.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "core/values/Folders.h"
#include "core/values/Identity.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/backup/LibraryChecker.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/commands/CommandTargets.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/notify/DesktopNotifications.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/LauncherBadge.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/notify/RecurringScheduler.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/models/time/TimeTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings hold the user's business details, so their file is readable by the user alone
// whatever the umask, also where an earlier release left it readable by others. Saving keeps
// the file's permissions.
std::unique_ptr<QSettings> privateSettings(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd >= 0) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            ::fchmod(fd, 0600);
        ::close(fd);
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QPointer<AppEnvironment> g_shared;

// The safety backup's stand-in once the sync model is gone.
QCoro::Task<> noSafetyBackup()
{
    co_return;
}

// A settings format that reads nothing and writes nothing: settings that live in memory only.
QSettings::Format memoryOnlySettings()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("memory"), [](QIODevice &, QSettings::SettingsMap &) { return true; },
        [](QIODevice &, const QSettings::SettingsMap &) { return false; });
    return format;
}

AssistantChannel::Environment channelEnvironment(const QProcessEnvironment &environment)
{
    AssistantChannel::Environment result;
    for (const QString &name : environment.keys())
        result.emplace(QFile::encodeName(name).toStdString(),
            QFile::encodeName(environment.value(name)).toStdString());
    return result;
}

AppEnvironment::SocketPath socketPathFrom(const AssistantChannel::Location &location)
{
    return {QFile::decodeName(QByteArray::fromStdString(location.path)),
        QString::fromStdString(location.problem)};
}

} // namespace

AppEnvironment::Inputs AppEnvironment::processInputs(const QStringList &arguments)
{
    Inputs inputs;
    inputs.arguments = arguments;
    inputs.environment = QProcessEnvironment::systemEnvironment();
    inputs.configDirectory
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    inputs.temporaryDirectory = QDir::tempPath();
    inputs.defaultDataDirectory = &Identity::defaultDataDirectory;
    inputs.locale = QLocale();
    inputs.relayPath = relayPath();
    return inputs;
}

QString AppEnvironment::selfCheckDefaultsSuite()
{
    return Identity::bundleIdentifier() + QStringLiteral(".selfcheck");
}

AppEnvironment::AppEnvironment(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_options(ProgramOptions::parse(m_inputs.arguments))
{ }

AppEnvironment::~AppEnvironment()
{
    // The models (the documents model's session lives in a child of the main context), the
    // autosaver and the records go before the store they point into.
    // No assistant call may reach the models from here on.
    m_assistantServer.reset();
    // Cancels a check under way and waits for it, before the store goes.
    m_libraryChecker.reset();
    // The welcome points at the assistants.
    m_onboarding.reset();
    m_assistants.reset();
    m_assistantHost.reset();
    m_launcherBadge.reset();
    m_notifications.reset();
    m_desktopNotifications.reset();
    m_timeTracker.reset();
    // The engine's runs reach the coordinator through the store and tell the sync model.
    m_syncEngine.reset();
    m_syncCoordinator.reset();
    m_documentsModel.reset();
    m_reports.reset();
    // The sync model holds the backups model.
    m_syncModel.reset();
    m_backups.reset();
    m_onboarding.reset();
    m_catalog.reset();
    m_clients.reset();
    m_autosaver.reset();
    m_business = nullptr;
    m_store.reset();
    m_instanceLock.release();
    m_navigator.reset();
    m_updater.reset();
    m_lock.reset();
    // Gone before its folder, so that no last write brings the file back.
    m_automatedSettings.reset();
    if (m_standardSettings)
        m_standardSettings->sync();
    // Only the folder this run made itself: never a folder that was there before.
    if (m_createdDataDirectory)
        QDir(*m_createdDataDirectory).removeRecursively();
    if (g_shared == this)
        g_shared = nullptr;
}

AppEnvironment *AppEnvironment::shared()
{
    return g_shared;
}

void AppEnvironment::setShared(AppEnvironment *environment)
{
    g_shared = environment;
}

QString AppEnvironment::standardSettingsPath() const
{
    return settingsPathIn(m_inputs.configDirectory);
}

QString AppEnvironment::settingsPathIn(const QString &configDirectory)
{
    return configDirectory + u'/' + Identity::bundleIdentifier() + QStringLiteral(".ini");
}

QString AppEnvironment::chosenDataDirectory(
    const QString &override, const std::function<QString()> &defaultDirectory)
{
    return !override.isEmpty() ? QDir::cleanPath(QFileInfo(override).absoluteFilePath())
                               : defaultDirectory();
}

std::optional<QString> AppEnvironment::expectedLibrary(const QStringList &arguments)
{
    if (ProgramOptions::parse(arguments).isAutomatedRun())
        return std::nullopt;
    const QString settingsFile
        = settingsPathIn(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // Read as it is: the environment makes the file private when it first opens it.
    const QString override = QFileInfo::exists(settingsFile)
        ? QSettings(settingsFile, QSettings::IniFormat).value(dataDirectoryKey).toString()
        : QString();
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (override.isEmpty() && dataFolder.isEmpty())
        return std::nullopt;
    const QString directory = chosenDataDirectory(override,
        [&dataFolder] { return QDir(dataFolder).absoluteFilePath(Identity::bundleIdentifier()); });
    return QDir(directory).filePath(Store::fileName.toString());
}

QString AppEnvironment::automatedSettingsPath()
{
    if (!isAutomatedRun())
        return {};
    makeDataDirectory();
    if (!m_createdDataDirectory)
        return {};
    return *m_createdDataDirectory + u'/' + selfCheckDefaultsSuite() + QStringLiteral(".ini");
}

QSettings *AppEnvironment::standardSettings()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_standardSettings)
        m_standardSettings = privateSettings(standardSettingsPath());
    return m_standardSettings.get();
}

QSettings *AppEnvironment::settings()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!isAutomatedRun())
        return standardSettings();
    if (!m_automatedSettings) {
        // Every automated run starts from empty settings of its own in its new folder and
        // never sees the user's own or another run's.
        const QString path = automatedSettingsPath();
        m_automatedSettings = path.isEmpty()
            ? std::make_unique<QSettings>(m_inputs.configDirectory + u'/'
                    + selfCheckDefaultsSuite() + QStringLiteral(".memory"),
                memoryOnlySettings())
            : privateSettings(path);
    }
    return m_automatedSettings.get();
}

std::optional<QString> AppEnvironment::dataDirectory()
{
    makeDataDirectory();
    return m_dataDirectory;
}

std::optional<QString> AppEnvironment::dataDirectoryError()
{
    makeDataDirectory();
    return m_dataDirectoryError;
}

void AppEnvironment::makeDataDirectory()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_dataDirectoryAttempted)
        return;
    m_dataDirectoryAttempted = true;

    // Automated runs fill their store with sample data and may delete it: they never touch
    // the user's data, not even through the override.
    if (isAutomatedRun()) {
        QString path = makeThrowAwayDirectory();
        if (path.isEmpty()) {
            m_dataDirectoryError = QStringLiteral("Couldn't make a temporary data folder in “%1”.")
                                       .arg(QDir::toNativeSeparators(m_inputs.temporaryDirectory));
            return;
        }
        m_createdDataDirectory = path;
        m_dataDirectory = std::move(path);
        return;
    }

    const QString override = standardSettings()->value(dataDirectoryKey).toString();
    try {
        m_dataDirectory = chosenDataDirectory(override, m_inputs.defaultDataDirectory);
    } catch (const Identity::Error &error) {
        m_dataDirectoryError = error.message();
        return;
    }
    makePrivateFolder(*m_dataDirectory);
}

void AppEnvironment::makePrivateFolder(const QString &path) const
{
    // The library holds clients' and bank details: other local users get no way in.
    try {
        if (Folders::make(path))
            return;
    } catch (const Folders::Error &) {
        // A folder that can't be made, or whose name didn't reach the disk (it is removed
        // again), is the store's error to report as it makes the folder once more.
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    // The user may have opened an existing folder on purpose (a shared machine account, a
    // group-owned share): it is only reported.
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    if ((info.st_mode & (S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH)) != 0 && m_inputs.log) {
        m_inputs.log(QStringLiteral("Quillmoor: other users of this computer can read the data "
                                    "folder “%1” (mode %2); “chmod 700” on it keeps them out.")
                         .arg(QDir::toNativeSeparators(path),
                             QString::number(info.st_mode & 07777, 8)));
    }
}

QString AppEnvironment::makeThrowAwayDirectory() const
{
    // Runs that were killed left their library and socket; nothing else would remove them.
    const AssistantChannel::Location sockets
        = AssistantChannel::userTemporaryDirectory(channelEnvironment(m_inputs.environment));
    (void)DeadRuns::sweep(m_inputs.temporaryDirectory,
        sockets.found() ? QFile::decodeName(QByteArray::fromStdString(sockets.path)) : QString());
    // mkdir fails on an existing name (also a planted link), so the folder is always new and
    // ours, and 0700 keeps other users out of the sample data.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = DeadRuns::folderPrefix()
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString path = QDir(m_inputs.temporaryDirectory).absoluteFilePath(name);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    return {};
}

Navigator *AppEnvironment::navigator()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_navigator) {
        m_navigator = std::make_unique<Navigator>(settings());
        // The sync tab is offered only in builds with sync. Automated runs show every tab.
        m_navigator->setOffersSync(CloudAccess::isEntitled() || isAutomatedRun());
    }
    return m_navigator.get();
}

AppLock *AppEnvironment::lock()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_lock)
        m_lock = std::make_unique<AppLock>(settings(), !isAutomatedRun());
    return m_lock.get();
}

AppUpdater *AppEnvironment::updater()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_updater && !isAutomatedRun())
        m_updater = std::make_unique<AppUpdater>(settings());
    return m_updater.get();
}

Store *AppEnvironment::store()
{
    makeStore();
    return m_store.get();
}

std::optional<QString> AppEnvironment::storeError()
{
    makeStore();
    return m_storeError;
}

std::optional<AppEnvironment::RestoreOutcome> AppEnvironment::restoreOutcome()
{
    makeStore();
    return m_restoreOutcome;
}

bool AppEnvironment::holdDataFolder()
{
    const std::optional<QString> directory = dataDirectory();
    if (!directory)
        return true;
    return m_instanceLock.acquire(*directory,
        m_options.contains(Relaunch::option.toString()) ? std::chrono::milliseconds(relaunchWait)
                                                        : std::chrono::milliseconds(0));
}

QString AppEnvironment::alreadyRunningMessage()
{
    return Identity::productName() + QStringLiteral(" is already running with this data folder.");
}

bool AppEnvironment::libraryCantBeWritten()
{
    makeStore();
    return m_cantBeWritten;
}

void AppEnvironment::refuseUnwritable(const QString &path, int code)
{
    m_cantBeWritten = true;
    const bool isFolder = QFileInfo(path).isDir();
    m_storeError = (isFolder ? QStringLiteral("The data folder “%1” can't be written (%2), so %3 "
                                              "can't open the library in it.")
                             : QStringLiteral("The library “%1” can't be written (%2), so %3 "
                                              "can't open it."))
                       .arg(QDir::toNativeSeparators(path),
                           QString::fromLocal8Bit(std::strerror(code)), Identity::productName())
        + QStringLiteral(" Give your user write access to it, then open %1 again.")
              .arg(Identity::productName());
}

std::optional<BackupsModel::Message> AppEnvironment::restoreMessage()
{
    makeStore();
    return m_restoreMessage;
}

void AppEnvironment::applyPendingRestore(const QString &directory)
{
    try {
        const std::optional<Backups::Restored> restored = Backups::applyPendingRestore(directory,
            BackupsModel::folder(directory, *settings()), BackupsModel::appVersion(),
            QDateTime::currentDateTimeUtc());
        if (!restored)
            return;
        m_restoreOutcome = RestoreOutcome {restored, QString()};
        m_restoreMessage = BackupsModel::message(
            *restored, SyncModel::takeTurnedOffForRestore(*settings()), m_inputs.locale);
    } catch (const std::exception &error) {
        const auto *storeError = dynamic_cast<const StoreError *>(&error);
        const QString message
            = storeError ? storeError->message() : QString::fromLocal8Bit(error.what());
        m_restoreOutcome = RestoreOutcome {std::nullopt, message};
        const bool staged = Backups::isRestoreStaged(directory);
        if (const std::optional<QString> held = Backups::heldLibrary(directory)) {
            m_restoreMessage = BackupsModel::messageForHeldLibrary(*held, message);
        } else if (const auto *unconfirmed
            = dynamic_cast<const Backups::PutBackUnconfirmed *>(&error)) {
            m_restoreMessage = BackupsModel::messageForUnconfirmedPutBack(
                unconfirmed->failure(), unconfirmed->message(), staged);
        } else {
            m_restoreMessage = BackupsModel::messageForFailedRestore(message, staged);
        }
    }
}

void AppEnvironment::makeStore()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_storeAttempted)
        return;
    m_storeAttempted = true;
    const std::optional<QString> directory = dataDirectory();
    if (!directory) {
        m_storeError = m_dataDirectoryError;
        return;
    }
    if (!holdDataFolder()) {
        if (const int code = m_instanceLock.openError(); code != 0)
            refuseUnwritable(*directory, code);
        else
            m_storeError = alreadyRunningMessage();
        return;
    }
    // A folder that can't be written opens a library SQLite can only read; saves would fail.
    for (const QString &path : {*directory, QDir(*directory).filePath(Store::fileName.toString())}) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0
            && errno != ENOENT) {
            refuseUnwritable(path, errno);
            return;
        }
    }
    // The check begun ahead reads the file: it ends before a restore or repair touches it.
    if (m_inputs.libraryCheck)
        m_inputs.libraryCheck->wait();
    // A restore staged in the last run replaces the files before anything opens them.
    applyPendingRestore(*directory);
    // A library opened or made now would take the held one's place, and the next start's
    // roll-back would have to set it aside.
    if (const std::optional<QString> held = Backups::heldLibrary(*directory)) {
        m_storeError = BackupsModel::messageForHeldLibrary(
            *held, m_restoreOutcome ? m_restoreOutcome->failure : QString())
                           .text;
        return;
    }
    // A repair a crash cut short left its working copy; the library itself is whole or as
    // it was before.
    LibraryCheck::removeLeftovers(QDir(*directory).filePath(Store::fileName.toString()));
    Store::Options options;
    // A library locked by another program must not hold up the window: a save gives up
    // after a moment and the autosaver tries again later. The turn that saves stays well
    // under 150 ms, its own work included.
    options.busyTimeoutMs = 75;
    // An older library is brought up to the current model before it is opened.
    options.upgrade = [](const QString &storeFile) {
        return DataMigration::upgradeIfNeeded(storeFile, QDateTime::currentDateTimeUtc(),
            DataModel::model(), DataModel::olderModels());
    };
    // Damage the full check can mend (indexes alone) is mended before the library is refused.
    options.repair = LibraryCheck::repairAtOpening(
        BackupsModel::folder(*directory, *settings()), [this](const QString &aside) {
            log(QStringLiteral("Quillmoor: rebuilt damaged indexes of the library; the files "
                               "before are in ")
                + aside);
        });
    if (const std::shared_ptr<QuickCheckAhead> check = m_inputs.libraryCheck) {
        options.checkedAhead
            = [check](const QString &storeFile) { return check->passed(storeFile); };
    }
    try {
        m_store = std::make_unique<Store>(
            DataModel::model(), Store::Location::directory(*directory), options);
    } catch (const StoreError &error) {
        m_storeError = error.message();
    }
}

Business *AppEnvironment::business()
{
    makeBusiness();
    // The duplicate clean-up after a sync import may have merged this business into another
    // computer's: what asks from now on gets the one that is left.
    if (m_business && (!m_business->managedObjectContext() || m_business->isDeleted())) {
        m_business = nullptr;
        m_businessAttempted = false;
        makeBusiness();
    }
    return m_business;
}

std::optional<QString> AppEnvironment::businessError()
{
    makeBusiness();
    return m_businessError;
}

void AppEnvironment::makeBusiness()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_businessAttempted)
        return;
    m_businessAttempted = true;
    Store *const made = store();
    if (!made) {
        m_businessError = m_storeError;
        return;
    }
    Context *const context = made->viewContext();
    try {
        Business *business = Business::current(context, m_inputs.locale);
        // A new record is on disk before any screen shows it.
        made->save();
        m_business = business;
    } catch (const StoreError &error) {
        // Nothing half-made stays behind for the autosaver to write later.
        context->rollback();
        m_businessError = error.message();
    }
}

Autosaver *AppEnvironment::autosaver()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_autosaver) {
        if (Store *const made = store())
            m_autosaver
                = std::make_unique<Autosaver>(made, std::chrono::milliseconds(autosaveDelayMs));
    }
    return m_autosaver.get();
}

CatalogModel *AppEnvironment::catalog()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_catalog) {
        if (Business *const made = business())
            m_catalog = std::make_unique<CatalogModel>(store()->viewContext(), made);
    }
    return m_catalog.get();
}

Onboarding *AppEnvironment::onboarding()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_onboarding) {
        if (Business *const made = business()) {
            const bool presented = !isAutomatedRun() && Onboarding::isNeeded(*made, *settings());
            m_onboarding = std::make_unique<Onboarding>(
                made, assistants(), navigator(), settings(), presented, &SystemLog::write);
            // Looked up at each call: the documents model may come later, or never.
            QObject::connect(m_onboarding.get(), &Onboarding::removingSampleData,
                m_onboarding.get(), [this](const QList<QUuid> &documents) {
                    if (m_documentsModel)
                        m_documentsModel->setRemovingSampleData(documents);
                });
        }
    }
    return m_onboarding.get();
}

ClientsModel *AppEnvironment::clients()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_clients) {
        if (Business *const made = business())
            m_clients = std::make_unique<ClientsModel>(store()->viewContext(), made);
    }
    return m_clients.get();
}

ReportsModel *AppEnvironment::reports()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_reports && m_filePanels) {
        if (Business *const made = business())
            m_reports = std::make_unique<ReportsModel>(store()->viewContext(), made, m_filePanels);
    }
    return m_reports.get();
}

BackupsModel *AppEnvironment::backups()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_backups && m_filePanels && m_fileManager) {
        // Also without a store: a library that can't be opened is restored from here.
        Store *const made = store();
        if (m_dataDirectory) {
            m_backups = std::make_unique<BackupsModel>(
                made, *m_dataDirectory, settings(), m_filePanels, m_fileManager);
            QSettings *const runSettings = settings();
            m_backups->syncIsOn = [runSettings] { return SyncModel::wantsSync(*runSettings); };
            m_backups->turnOffSyncForRestore
                = [runSettings] { SyncModel::turnOffForRestore(*runSettings); };
        }
    }
    return m_backups.get();
}

SyncModel *AppEnvironment::syncModel()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_syncModel) {
        if (Store *const made = store()) {
            m_syncModel = std::make_unique<SyncModel>(
                made, settings(), backups(), m_filePanels, syncsWithFolder(), true);
        }
    }
    return m_syncModel.get();
}

DocumentsModel *AppEnvironment::documentsModel()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_documentsModel) {
        Business *const made = business();
        if (made && store()) {
            m_documentsModel = std::make_unique<DocumentsModel>(store()->viewContext(), made,
                navigator(), [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
                std::make_unique<ContinuousTimer>());
        }
    }
    return m_documentsModel.get();
}

SyncCoordinator *AppEnvironment::syncCoordinator()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_syncCoordinator) {
        if (Store *const made = store()) {
            m_syncCoordinator = std::make_unique<SyncCoordinator>(made, dataDirectory());
            // Looked up at each call: the documents model may come later, or never.
            m_syncCoordinator->onRemoteChanges = [this](const RemoteChanges::Batch &batch) {
                if (m_documentsModel)
                    m_documentsModel->applyRemoteChanges(batch);
            };
            m_syncCoordinator->onCleanup = [this](const Deduplicator::Report &report) {
                if (m_documentsModel)
                    m_documentsModel->applyCleanup(report);
            };
        }
    }
    return m_syncCoordinator.get();
}

bool AppEnvironment::syncsWithFolder()
{
    QSettings *const run = settings();
    return CloudAccess::isEntitled() && !isAutomatedRun() && run && SyncModel::wantsSync(*run)
        && !run->value(SyncModel::Keys::folder.toString()).toString().isEmpty();
}

SyncEngine *AppEnvironment::syncEngine()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_syncEngine && syncsWithFolder()) {
        const std::optional<QString> directory = dataDirectory();
        Store *const made = store();
        if (made && directory && syncCoordinator()) {
            m_syncEngine = std::make_unique<SyncEngine>(made, *directory,
                settings()->value(SyncModel::Keys::folder.toString()).toString());
            if (SyncModel *const model = syncModel()) {
                QObject::connect(m_syncEngine.get(), &SyncEngine::syncEvent, model,
                    [model](const SyncEvent &event) { model->receive(event); });
                // Nothing of the other folder comes in before the backup is made.
                m_syncEngine->safetyBackup = [model = QPointer<SyncModel>(model)] {
                    return model ? model->accountChanged(QDateTime::currentDateTimeUtc())
                                 : noSafetyBackup();
                };
            }
        }
    }
    return m_syncEngine.get();
}

TimeTracker *AppEnvironment::timeTracker()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_timeTracker) {
        if (Business *const made = business()) {
            m_timeTracker = std::make_unique<TimeTracker>(store()->viewContext(), made,
                [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
                std::make_unique<ContinuousTimer>());
        }
    }
    return m_timeTracker.get();
}

DockBadge *AppEnvironment::dockBadge()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_dockBadge)
        m_dockBadge = std::make_unique<DockBadge>();
    return m_dockBadge.get();
}

NotificationService *AppEnvironment::notifications()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_notifications && business()) {
        m_notifications = std::make_unique<NotificationService>(store()->viewContext(),
            settings(), dockBadge(), [] { return QDateTime::currentDateTimeUtc(); },
            DayCalendar::system());
        if (!store()->location().isInMemory())
            m_notifications->setReader(BackgroundRead::readerOf(*store()));
    }
    return m_notifications.get();
}

DesktopNotifications *AppEnvironment::desktopNotifications()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_desktopNotifications && !isAutomatedRun())
        m_desktopNotifications = std::make_unique<DesktopNotifications>();
    return m_desktopNotifications.get();
}

LauncherBadge *AppEnvironment::launcherBadge()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_launcherBadge && !isAutomatedRun())
        m_launcherBadge = std::make_unique<LauncherBadge>(dockBadge());
    return m_launcherBadge.get();
}

QuickOpen *AppEnvironment::quickOpen()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_quickOpen && business()) {
        m_searchIndex = std::make_unique<SearchIndex>(store()->viewContext());
        m_quickOpen = std::make_unique<QuickOpen>(m_searchIndex.get());
        QuickOpenSetup::install(m_quickOpen.get(),
            {navigator(), clients(), catalog(), documentsModel(), timeTracker()});
        connect(lock(), &AppLock::isLockedChanged, m_quickOpen.get(),
            [palette = m_quickOpen.get(), lock = lock()] {
                if (lock->isLocked())
                    palette->setPresented(false);
            });
    }
    return m_quickOpen.get();
}

void AppEnvironment::readAhead(std::function<void()> invoicesRead)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!quickOpen() || !documentsModel() || store()->location().isInMemory())
        return;
    // The quotes' rows are read once both reads below are in, so that what their read drops
    // doesn't lie among what those keep, and wait packed for the first visit.
    auto readQuotes = [this, waiting = std::make_shared<int>(2)] {
        if (--*waiting == 0 && documentsModel())
            documentsModel()->prepareRows(DocumentListModel::kinds(DocumentKind::quote),
                BackgroundRead::readerOf(*store()), {}, PreparedRows::Form::packed);
    };
    documentsModel()->prepareRows(DocumentListModel::kinds(DocumentKind::invoice),
        BackgroundRead::readerOf(*store()),
        [invoicesRead = std::move(invoicesRead), readQuotes] {
            if (invoicesRead)
                invoicesRead();
            readQuotes();
        });
    StartupTrace::mark("quick open index reading");
    m_searchIndex->buildInBackground(BackgroundRead::readerOf(*store()));
    // Last, after the reads the start waits for: the first visit of Reports then only shows
    // its report.
    if (reports())
        reports()->prepareTaxReport(
            BackgroundRead::readerOf(*store()), QDateTime::currentDateTimeUtc());
    connect(m_searchIndex.get(), &SearchIndex::built, this,
        [this, index = m_searchIndex.get(), readQuotes] {
            readQuotes();
            // What the first list and the index's landing dropped goes back once all is still.
            BackgroundRead::releaseFreePagesWhenStill();
            if (StartupTrace::enabled()) {
                const QByteArray line = "quick open index built, "
                    + QByteArray::number(index->size()) + " entries, about "
                    + QByteArray::number(double(index->bytes()) / (1024 * 1024), 'f', 1) + " MB";
                StartupTrace::mark(line.constData());
            }
        },
        Qt::SingleShotConnection);
}

void AppEnvironment::prepareOverview()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!navigator() || navigator()->section() != SidebarSection::overview || !reports()
        || store()->location().isInMemory())
        return;
    reports()->prepareOverview(
        BackgroundRead::readerOf(*store()), QDateTime::currentDateTimeUtc());
}

RecurringScheduler *AppEnvironment::recurringScheduler()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_recurringScheduler && documentsModel()) {
        // The backups model is made when the first run asks, once panels and file manager
        // are given.
        const QPointer<AppEnvironment> self(this);
        m_recurringScheduler = std::make_unique<RecurringScheduler>(documentsModel(),
            notifications(),
            [self](const QDateTime &now) {
                if (self)
                    self->backUpOnceChecked(now);
            },
            [] { return QDateTime::currentDateTimeUtc(); },
            std::make_unique<RecurringScheduler::SystemTriggers>());
    }
    return m_recurringScheduler.get();
}

LibraryChecker *AppEnvironment::libraryChecker()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_libraryChecker && store() && m_dataDirectory && !store()->location().isInMemory()) {
        m_libraryChecker = std::make_unique<LibraryChecker>(
            store(), BackupsModel::folder(*m_dataDirectory, *settings()));
    }
    return m_libraryChecker.get();
}

// A copy of a damaged library would push the good copies out of the automatic ones kept.
void AppEnvironment::backUpOnceChecked(const QDateTime &now)
{
    BackupsModel *const model = backups();
    if (!model)
        return;
    LibraryChecker *const checker = libraryChecker();
    if (checker && (checker->isRunning() || !checker->result())) {
        if (!m_backupWaitsForCheck) {
            m_backupWaitsForCheck = true;
            connect(
                checker, &LibraryChecker::finished, this,
                [this] {
                    m_backupWaitsForCheck = false;
                    backUpOnceChecked(QDateTime::currentDateTimeUtc());
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    using Outcome = LibraryCheck::Outcome;
    const Outcome outcome = checker ? checker->result()->outcome : Outcome::sound;
    // The app is quitting.
    if (outcome == Outcome::cancelled)
        return;
    if (outcome == Outcome::damaged || (m_store && m_store->refusesWrites())) {
        log(QStringLiteral("Quillmoor: the automatic backup was skipped: the library is damaged."));
        return;
    }
    if (outcome == Outcome::unfinished) {
        log(QStringLiteral("Quillmoor: the automatic backup was skipped: the library's check "
                           "could not finish."));
        return;
    }
    (void)model->backUpIfDue(now);
}

void AppEnvironment::openFromNotification(const std::optional<QUuid> &recordID,
    DocumentsModel *documents, std::optional<PlannedNotification::Kind> kind)
{
    using Kind = PlannedNotification::Kind;
    Navigator *const navigation = navigator();
    if (recordID && documents) {
        if (Document *document = documents->document(*recordID)) {
            navigation->setSection(CommandTargets::section(document->kind()));
            documents->open(*document);
            return;
        }
    }
    if (kind == Kind::timerRunning) {
        navigation->setSection(SidebarSection::time);
        return;
    }
    if (kind == Kind::overdue && documents) {
        DocumentFilter overdue;
        overdue.status = DocumentFilter::Status::overdue;
        documents->setFilter(overdue, DocumentKind::invoice);
    }
    navigation->setSection(SidebarSection::invoices);
}

AppEnvironment::SocketPath AppEnvironment::assistantSocketPath() const
{
    const AssistantChannel::Environment environment = channelEnvironment(m_inputs.environment);
    if (!isAutomatedRun())
        return socketPathFrom(AssistantChannel::socketPath(environment));
    const auto configured = environment.find(AssistantChannel::socketVariable);
    if (configured != environment.end())
        return {QFile::decodeName(QByteArray::fromStdString(configured->second)), {}};
    AssistantChannel::Location folder = AssistantChannel::userTemporaryDirectory(environment);
    if (folder.found())
        folder.path += DeadRuns::socketName(QCoreApplication::applicationPid()).toStdString();
    return socketPathFrom(folder);
}

QString AppEnvironment::relayPath()
{
    return DesktopInstallation::helperPath(QCoreApplication::applicationFilePath());
}

AssistantsModel *AppEnvironment::assistants()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_assistants && business()) {
        m_assistants = std::make_unique<AssistantsModel>(
            store()->viewContext(), business(), settings(), dataDirectory());
        m_assistants->setHost(assistantHost());
        m_assistants->setRelay(m_inputs.relayPath,
            DesktopInstallation::isInApplications(QCoreApplication::applicationFilePath()));
    }
    return m_assistants.get();
}

AppAssistantHost *AppEnvironment::assistantHost()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_assistantHost && documentsModel())
        m_assistantHost = std::make_unique<AppAssistantHost>(documentsModel(), navigator());
    return m_assistantHost.get();
}

AssistantServer *AppEnvironment::assistantServer()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_assistantServer && assistants()) {
        m_assistantServer = std::make_unique<AssistantServer>(assistantSocketPath().path,
            // The server goes before the model, so the model is there for every connection.
            [this] { return m_assistants->makeSession(); },
            m_inputs.relayPath);
    }
    return m_assistantServer.get();
}

void AppEnvironment::log(const QString &line) const
{
    if (m_inputs.log)
        m_inputs.log(line);
}

#include "moc_AppEnvironment.cpp"
