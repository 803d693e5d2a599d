#pragma once

#include "app/start/InstanceLock.h"
#include "app/start/ProgramOptions.h"
#include "app/start/SystemLog.h"
#include "core/notify/PlannedNotification.h"
#include "core/backup/Backups.h"
#include "ui/models/backup/BackupsModel.h"

#include <QLocale>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppAssistantHost;
class AppLock;
class AssistantServer;
class AssistantsModel;
class AppUpdater;
class Autosaver;
class BackupsModel;
class Business;
class CatalogModel;
class ClientsModel;
class DesktopNotifications;
class DockBadge;
class DocumentsModel;
class FileManager;
class FilePanels;
class LauncherBadge;
class LibraryChecker;
class Navigator;
class NotificationService;
class Onboarding;
class QSettings;
class QuickCheckAhead;
class QuickOpen;
class RecurringScheduler;
class ReportsModel;
class SearchIndex;
class Store;
class SyncCoordinator;
class SyncModel;
class SyncEngine;
class TimeTracker;

// The composition root: the one place where the app's long-lived objects are made. Each
// member is made on first use, exactly once, with the members it needs made before it, and
// kept until the environment goes (at the end of main). A member whose inputs failed stays
// absent for the whole run, and every user tests for presence.
//
// It also decides whether this run is automated (self-check, sample rendering, a show mode),
// which data directory and which settings the run uses, and the error the windows show when
// the data directory, the store or the business record cannot be made.
//
// Main thread only.
class AppEnvironment final : public QObject
{
    Q_OBJECT

public:
    // What the environment reads from the process; tests pass their own.
    struct Inputs
    {
        QStringList arguments;
        QProcessEnvironment environment;
        // Where the settings files live (~/.config).
        QString configDirectory;
        // Where automated runs make their throw-away data directory.
        QString temporaryDirectory;
        // The data directory of ordinary runs without an override; throws Identity::Error.
        std::function<QString()> defaultDataDirectory;
        // The user's locale; a new business record is filled from it.
        QLocale locale;
        // Writes one line to the system log.
        std::function<void(const QString &line)> log = &SystemLog::write;
        // The relay the assistant server lets in; empty for none (the server then can't start).
        QString relayPath;
        // A full check of the library begun before the environment existed (main starts it
        // beside the window system's start); the store's opening waits for it and takes its
        // verdict when the file is still the one checked.
        std::shared_ptr<QuickCheckAhead> libraryCheck;
    };

    // Inputs taken from this process.
    [[nodiscard]] static Inputs processInputs(const QStringList &arguments);
    // The library file an ordinary run with these arguments opens, told before the application
    // object exists and without making any folder or file; nothing for automated runs.
    [[nodiscard]] static std::optional<QString> expectedLibrary(const QStringList &arguments);

    // The key of the data-directory override in the user's own settings.
    static constexpr QLatin1StringView dataDirectoryKey {"QuillmoorDataDirectory"};
    // The name of the settings suite of automated runs.
    [[nodiscard]] static QString selfCheckDefaultsSuite();
    // How long the autosaver waits after the last change.
    static constexpr int autosaveDelayMs = 600;

    explicit AppEnvironment(Inputs inputs, QObject *parent = nullptr);
    // Closes the store, then removes the data directory this run created, if any.
    ~AppEnvironment() override;

    // The environment of this process; set by main for the life of the run.
    [[nodiscard]] static AppEnvironment *shared();
    static void setShared(AppEnvironment *environment);

    // Command line.
    [[nodiscard]] const ProgramOptions &options() const { return m_options; }
    [[nodiscard]] bool isAutomatedRun() const { return m_options.isAutomatedRun(); }
    [[nodiscard]] const std::optional<QString> &selfCheckReportPath() const
    {
        return m_options.selfCheckReportPath();
    }
    [[nodiscard]] const std::optional<QString> &renderSamplesFolder() const
    {
        return m_options.renderSamplesFolder();
    }
    [[nodiscard]] const std::optional<QString> &screenshotsFolder() const
    {
        return m_options.screenshotsFolder();
    }

    // Settings. standardSettings() is the user's own file, read also in automated runs for the
    // few keys that stay there; settings() is what the run uses: the user's own file, or in
    // automated runs a suite of its own that starts empty.
    [[nodiscard]] QSettings *standardSettings();
    [[nodiscard]] QSettings *settings();
    [[nodiscard]] QString standardSettingsPath() const;
    // The settings file of an automated run, inside its throw-away data directory and removed
    // with it, so that runs at the same time never share one. Empty outside automated runs
    // and when that directory could not be made (the run's settings then live in memory).
    [[nodiscard]] QString automatedSettingsPath();

    // The data directory; absent when it could not be chosen (dataDirectoryError() says why).
    // A folder made here is private to the user (0700); an existing one keeps its mode, and
    // the system log says so once when other users can read it.
    [[nodiscard]] std::optional<QString> dataDirectory();
    [[nodiscard]] std::optional<QString> dataDirectoryError();
    // The throw-away directory this run made, removed again when the environment goes.
    [[nodiscard]] const std::optional<QString> &createdDataDirectory() const
    {
        return m_createdDataDirectory;
    }

    [[nodiscard]] Navigator *navigator();
    // Watches the system for moments to lock only outside automated runs.
    [[nodiscard]] AppLock *lock();
    // Null in automated runs, so that no update check starts during a self-check or a demo.
    [[nodiscard]] AppUpdater *updater();

    // Takes the data folder for this run, so that no second app opens the same library; a
    // run started with "--relaunch" waits up to relaunchWait for the one before it to end.
    // True also when there is no data directory (the store's error says why). The store
    // opens only once this holds.
    [[nodiscard]] bool holdDataFolder();
    static constexpr std::chrono::seconds relaunchWait {60};
    [[nodiscard]] static QString alreadyRunningMessage();
    // Whether holdDataFolder() failed because another run holds the folder; otherwise the folder
    // can't be written, which the store's error says.
    [[nodiscard]] bool isRunningElsewhere() const
    {
        return !m_instanceLock.isHeld() && m_instanceLock.openError() == 0;
    }
    // Whether the store's error is a data folder or library that can't be written: no backup
    // restored into it could help.
    [[nodiscard]] bool libraryCantBeWritten();

    // The store; null when it or the data directory failed (storeError() says why).
    [[nodiscard]] Store *store();
    [[nodiscard]] std::optional<QString> storeError();
    // What the restore staged for this start did, kept for the backups screen: the restored
    // backup, or the failure's message. Absent when nothing was staged.
    struct RestoreOutcome
    {
        std::optional<Backups::Restored> restored;
        QString failure;
    };
    [[nodiscard]] std::optional<RestoreOutcome> restoreOutcome();
    // The alert about that restore, for the window shortly after launch; whether sync was
    // turned off for it is read (and forgotten) from the run's settings once.
    [[nodiscard]] std::optional<BackupsModel::Message> restoreMessage();
    // The business record in the store's main context, found or made and saved; null when
    // that failed. businessError() is the store's error when the store failed.
    [[nodiscard]] Business *business();
    [[nodiscard]] std::optional<QString> businessError();
    // Null when the store failed.
    [[nodiscard]] Autosaver *autosaver();
    // The first-run welcome; null without a business record. It opens by itself only outside
    // automated runs, and only on a new store.
    [[nodiscard]] Onboarding *onboarding();
    // The one documents model over the store's main context; null when the store or the
    // business failed.
    [[nodiscard]] DocumentsModel *documentsModel();

    // Merges other writers' changes into the main context and cleans up what two computers
    // made twice; hands both to the documents model. Null when the store failed; without a
    // data directory the history position lives in memory only.
    [[nodiscard]] SyncCoordinator *syncCoordinator();

    // The screen models over the main context and the business; null without a business.
    [[nodiscard]] CatalogModel *catalog();
    [[nodiscard]] ClientsModel *clients();
    // The one time tracker over the main context and the business; null without a business.
    [[nodiscard]] TimeTracker *timeTracker();

    // The Quick Open palette's model over an index of the main context, with its routing and
    // actions installed; it hides when the lock engages. Null without a business.
    [[nodiscard]] QuickOpen *quickOpen();
    // Reads ahead, on threads of their own over read-only connections, the invoice list's rows
    // and Quick Open's index, so that the first visit and the first opening find them ready.
    // Called once the first frame is out, before anything may change the library;
    // `invoicesRead` runs once the invoice rows are read.
    void readAhead(std::function<void()> invoicesRead);
    // When the window opens on the Overview, has its figures read on a thread of their own
    // over a read-only connection while the window is made, so that its first frame doesn't
    // wait for them.
    void prepareOverview();

    // The text of the taskbar badge, which the notification service keeps.
    [[nodiscard]] DockBadge *dockBadge();
    // The notification service over the main context and the run's settings; null without a
    // business.
    [[nodiscard]] NotificationService *notifications();
    // The poster of notifications on the desktop and the taskbar entry's count; both null in
    // automated runs, which never reach the user's desktop.
    [[nodiscard]] DesktopNotifications *desktopNotifications();
    [[nodiscard]] LauncherBadge *launcherBadge();
    // Makes due recurring invoices, announces them, checks notifications and gives the
    // automatic backup its chance, on its own triggers once started; null without the
    // documents model. The backup waits for the library's check under way or not yet begun,
    // and is skipped (the system log says why) while the library is damaged or the check
    // could not finish.
    [[nodiscard]] RecurringScheduler *recurringScheduler();
    // The full check of the store's library, which main starts once the window is up; null
    // without a store in a data directory.
    [[nodiscard]] LibraryChecker *libraryChecker();
    // Shows what a clicked notification stands for: a document that still exists in its
    // kind's section, else the section of the kind (the overdue invoices for "overdue").
    void openFromNotification(const std::optional<QUuid> &recordID, DocumentsModel *documents,
        std::optional<PlannedNotification::Kind> kind);

    // The file dialogs models open; main gives them before anything asks for reports().
    // Not owned; they must outlive the environment's models.
    void setFilePanels(FilePanels *panels) { m_filePanels = panels; }
    // The one reports model over the main context and the business, with the file panels;
    // null without a business or panels.
    [[nodiscard]] ReportsModel *reports();
    // The desktop's file manager the backups screen asks; not owned, given by main.
    void setFileManager(FileManager *fileManager) { m_fileManager = fileManager; }
    // The one backups model over the store, the data directory and the run's settings, with
    // the sync switch as its hooks; null without a data directory, panels or file manager.
    // Made also when the store failed, so that the window can offer a restore.
    [[nodiscard]] BackupsModel *backups();
    // The one sync model over the store, the run's settings, backups() and the file panels;
    // its first look at the sync folder starts when it is made. Null without a store. Active
    // when this launch syncs with the folder.
    [[nodiscard]] SyncModel *syncModel();
    // Whether this launch syncs through the sync folder: built with sync, not an automated
    // run, the switch "iCloudSyncEnabled" on and a folder chosen.
    [[nodiscard]] bool syncsWithFolder();
    // The engine over the store and the chosen folder, its events and account changes going
    // to syncModel(); made after syncCoordinator(). Null unless syncsWithFolder() and the
    // store lives in a data directory.
    [[nodiscard]] SyncEngine *syncEngine();

    // Where the assistant server listens, or why it can't.
    struct SocketPath
    {
        QString path;
        QString problem; // the private folder is unsafe or can't be made; path is then empty
    };
    // Outside automated runs the channel's path, the one quillmoor-mcp connects to. Automated
    // runs take the socket variable whenever it is set (even empty), else a socket of their
    // own, "qm-<pid>.sock", in the same private folder, so that they never take over the
    // socket of the user's running app.
    [[nodiscard]] SocketPath assistantSocketPath() const;
    // The relay tool quillmoor-mcp beside the running executable, the only program the
    // assistant server lets in and the one assistant apps are set up with.
    [[nodiscard]] static QString relayPath();
    // The window side of the assistant tools over the documents model and the navigator;
    // null without the documents model.
    [[nodiscard]] AppAssistantHost *assistantHost();
    // The AI settings and the gate of every assistant call, over the main context, the
    // business and the run's settings, with assistantHost() as its host; null without a
    // business.
    [[nodiscard]] AssistantsModel *assistants();
    // The assistant server at assistantSocketPath(), whose connections get their sessions from
    // assistants(); null without them. Not started here: the delegate starts and stops it.
    [[nodiscard]] AssistantServer *assistantServer();

    // Writes one line to the system log (the inputs' writer).
    void log(const QString &line) const;

private:
    [[nodiscard]] static QString settingsPathIn(const QString &configDirectory);
    // The user's override when there is one, else the default (which may throw Identity::Error).
    [[nodiscard]] static QString chosenDataDirectory(
        const QString &override, const std::function<QString()> &defaultDirectory);
    void makeDataDirectory();
    void makePrivateFolder(const QString &path) const;
    void makeStore();
    void applyPendingRestore(const QString &directory);
    void makeBusiness();
    void backUpOnceChecked(const QDateTime &now);
    [[nodiscard]] QString makeThrowAwayDirectory() const;
    // The store's error for a data folder or library `path` that can't be written (`code`).
    void refuseUnwritable(const QString &path, int code);

    const Inputs m_inputs;
    const ProgramOptions m_options;

    std::unique_ptr<QSettings> m_standardSettings;
    std::unique_ptr<QSettings> m_automatedSettings;
    bool m_dataDirectoryAttempted = false;
    std::optional<QString> m_dataDirectory;
    std::optional<QString> m_dataDirectoryError;
    std::optional<QString> m_createdDataDirectory;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<AppUpdater> m_updater;
    std::unique_ptr<AppLock> m_lock;
    InstanceLock m_instanceLock;
    bool m_storeAttempted = false;
    std::unique_ptr<Store> m_store;
    std::optional<QString> m_storeError;
    bool m_cantBeWritten = false;
    std::optional<RestoreOutcome> m_restoreOutcome;
    std::optional<BackupsModel::Message> m_restoreMessage;
    bool m_businessAttempted = false;
    Business *m_business = nullptr; // owned by the store's main context
    std::optional<QString> m_businessError;
    std::unique_ptr<Autosaver> m_autosaver;
    std::unique_ptr<CatalogModel> m_catalog;
    std::unique_ptr<Onboarding> m_onboarding;
    std::unique_ptr<ClientsModel> m_clients;
    FilePanels *m_filePanels = nullptr;
    std::unique_ptr<ReportsModel> m_reports;
    FileManager *m_fileManager = nullptr;
    std::unique_ptr<BackupsModel> m_backups;
    std::unique_ptr<SyncModel> m_syncModel;
    std::unique_ptr<DocumentsModel> m_documentsModel;
    std::unique_ptr<SyncCoordinator> m_syncCoordinator;
    std::unique_ptr<SyncEngine> m_syncEngine;
    std::unique_ptr<TimeTracker> m_timeTracker;
    std::unique_ptr<SearchIndex> m_searchIndex;
    std::unique_ptr<QuickOpen> m_quickOpen;
    std::unique_ptr<DockBadge> m_dockBadge;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<RecurringScheduler> m_recurringScheduler;
    std::unique_ptr<LibraryChecker> m_libraryChecker;
    // An automatic backup waits for the check to end.
    bool m_backupWaitsForCheck = false;
    std::unique_ptr<DesktopNotifications> m_desktopNotifications;
    std::unique_ptr<LauncherBadge> m_launcherBadge;
    std::unique_ptr<AppAssistantHost> m_assistantHost;
    std::unique_ptr<AssistantsModel> m_assistants;
    std::unique_ptr<AssistantServer> m_assistantServer;
};
