#include "app/modes/AutomatedModes.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDelegate.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/AppEnvironment.h"
#include "app/start/AssistantWindow.h"
#include "app/start/DesktopInstallation.h"
#include "app/start/DocumentScreens.h"
#include "app/start/InstanceActivation.h"
#include "app/start/LibraryRefusal.h"
#include "app/start/ProgramEntry.h"
#include "app/start/SettingsScreens.h"
#include "core/values/OwnPool.h"
#include "ui/views/settings/SettingsWindow.h"
#include "app/start/ProgramOptions.h"
#include "app/start/QuillmoorApplication.h"
#include "app/start/Relaunch.h"
#include "app/start/StartupTrace.h"
#include "core/model/Business.h"
#include "core/store/Autosaver.h"
#include "core/store/BackgroundRead.h"
#include "core/store/QuickCheckAhead.h"
#include "core/store/Store.h"
#include "core/values/Identity.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/backup/LibraryChecker.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientAlerts.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/commands/UpdateResultAlert.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/models/time/TimerSettings.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/TemporaryPDFs.h"
#include "ui/views/backup/BackupAlerts.h"
#include "ui/views/pdf/RenderProgressBar.h"
#include "ui/views/backup/DesktopFileManager.h"
#include "ui/views/sync/SidebarSyncStatus.h"
#include "ui/views/catalog/CatalogView.h"
#include "ui/views/clients/ClientsView.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/RecordPaymentSheet.h"
#include "ui/views/email/EmailSheet.h"
#include "ui/views/lock/PasswordDialogPrompt.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/views/main/FileDialogPanels.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/Sidebar.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/views/reports/OverviewView.h"
#include "ui/views/search/QuickOpenPanel.h"
#include "ui/views/reports/ReportsView.h"
#include "ui/views/onboarding/OnboardingView.h"
#include "ui/views/settings/SettingsWindowOpener.h"
#include "ui/views/pdf/PDFDocumentExporter.h"
#include "ui/views/pdf/PreviewPresenter.h"
#include "ui/views/time/TimeView.h"
#include "ui/views/time/TrackedTimeSheet.h"
#include "ui/views/time/TrayTimerScene.h"
#include "ui/views/widgets/ComboBoxAccessible.h"
#include "ui/views/widgets/ComboBoxLabels.h"
#include "ui/views/widgets/FieldInput.h"
#include "ui/views/widgets/FocusInView.h"
#include "ui/views/widgets/FocusReturn.h"
#include "ui/views/widgets/FocusedEdit.h"
#include "ui/views/widgets/LineEditAccessible.h"
#include "ui/views/widgets/PlainTextEditAccessible.h"
#include "ui/views/widgets/StackAccessible.h"
#include "ui/views/widgets/TabOrder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

int run(int argc, char **argv)
{
    BackgroundRead::shapeHeaps();
    StartupTrace::mark("main");
    // Read before any Qt object exists: the one-shot options touch nothing of the app.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ProgramOptions options = ProgramOptions::parse(arguments);
    if (const std::optional<int> exitCode = ProgramEntry::answerPrintOptions(options, stdout))
        return *exitCode;
    if (!options.usageError().isEmpty()) {
        std::fprintf(stderr, "quillmoor: %s\n", options.usageError().toLocal8Bit().constData());
        return 2;
    }
    if (const std::optional<int> exitCode = ProgramEntry::refuseUnbuiltModes(options, stderr))
        return *exitCode;
    // The library's full check reads the whole file: it runs while the window system's
    // connection, the environment and the delegate are made, and the store waits for it.
    std::shared_ptr<QuickCheckAhead> libraryCheck;
    if (const std::optional<QString> library = AppEnvironment::expectedLibrary(arguments))
        libraryCheck = std::make_shared<QuickCheckAhead>(*library);

    QuillmoorApplication app(argc, argv);
    QApplication::setApplicationName(Identity::productName());
    // Window titles name what they show ("Overview"); the desktop adds the app's name.
    QApplication::setApplicationDisplayName(Identity::productName());
    // Before any window exists: the window system reads the app id and icon when one is made.
    DesktopInstallation::identifyApplication();
    // Before any window exists, so that every combo box is labelled when it first shows.
    new ComboBoxLabels(&app);
    // Before any combo box is read, so that each tells a reader its value and its changes.
    ComboBoxAccessible::install();
    // Before any line edit is read, so that an assistive tool's text is an edit like typing.
    LineEditAccessible::install();
    // The same for multi-line fields, each change of a tool's one undo step.
    PlainTextEditAccessible::install();
    // Before any stack is read, so that a reader passes over the app's unnamed stacks.
    StackAccessible::install();
    // Before any button shows, so that every button acts on the text its window shows.
    new FocusedEdit(&app);
    // Pasted, dropped and dictated text reaches one-line fields as they can hold it.
    new FieldInput(&app);
    // Before any dialog shows, so that every one gives the focus back when it ends.
    new FocusReturn(&app);
    // Before any window shows, so that a control taking the focus shows in its scroll area.
    new FocusInView(&app);
    // Before any window shows, so that Tab follows every window's layout.
    new TabOrder::Keeper(&app);
    StartupTrace::mark("application");

    // Made first so that it outlives the models that open it.
    FileDialogPanels filePanels;
    DesktopFileManager fileManager;
    AppEnvironment::Inputs inputs = AppEnvironment::processInputs(arguments);
    inputs.libraryCheck = std::move(libraryCheck);
    AppEnvironment environment(std::move(inputs));
    AppEnvironment::setShared(&environment);
    environment.setFilePanels(&filePanels);
    environment.setFileManager(&fileManager);
    // Two apps on one library would overwrite each other's changes. A relaunch after a restore
    // waits for the app before it to end, and gives up quietly when it doesn't. A folder that
    // can't be written is the store's error, in the window.
    if (!environment.holdDataFolder() && environment.isRunningElsewhere()) {
        if (options.contains(Relaunch::option.toString()))
            return 0;
        std::fprintf(stderr, "quillmoor: %s\n",
            AppEnvironment::alreadyRunningMessage().toLocal8Bit().constData());
        // A start in the background (the relay's, for an assistant) has no one to tell; the
        // user's start brings the running app's window forward, or says why nothing opened.
        if (options.contains(QStringLiteral("--background")))
            return 0;
        const std::optional<QString> folder = environment.dataDirectory();
        if (!folder || !InstanceActivation::activateRunning(*folder))
            QMessageBox::information(
                nullptr, Identity::productName(), AppEnvironment::alreadyRunningMessage());
        return 0;
    }
    // The first use of the composition root: it makes the settings (in an automated run,
    // wiping their suite) before any window exists.
    AppLock::setShared(environment.lock());
    if (AppLock *lock = environment.lock())
        lock->setPasswordPrompt(new PasswordDialogPrompt(&app));

    AppDelegate delegate(&environment);
    // Clears temporary PDFs that an earlier run left behind; this run's go at quit.
    TemporaryPDFs::shared();

    // What the first paint doesn't need waits for it (see below).
    std::function<void()> afterFirstPaint;
    delegate.setDeferral([&afterFirstPaint](std::function<void()> work) {
        afterFirstPaint = std::move(work);
    });
    // The store waits for the library's check, which is likely still reading the file:
    // meanwhile what the window's first frame needs from the icon theme and fonts is loaded.
    Sidebar::prepare();
    StartupTrace::mark("sidebar prepared");
    // Launching installs the SIGTERM and SIGINT handler before the store opens, so the window is
    // made after it and shows the store's error, if any.
    delegate.launch();
    StartupTrace::mark("launched (store, business, models)");
    // A restore relaunches the app: a new process waits for this one to quit.
    BackupsModel::relaunch = [&delegate, arguments] {
        (void)Relaunch::start(arguments.mid(1));
        delegate.requestQuit();
    };

    // The settings window is made when first opened; screens reach it through the shared
    // opener, which must exist before they are made.
    SettingsWindowOpener settings([&environment] { return SettingsScreens::make(environment); });
    SettingsOpener::setShared(&settings);

    // Recording a payment is offered once its sheet can be shown.
    AppDocumentAlerts::installPaymentSheet(
        [](QWidget *parent, PaymentDraft *draft, DocumentsModel *model) -> QDialog * {
            return new RecordPaymentSheet(draft, model, parent);
        });

    // When the store failed, the business error is the store's. Screens whose models are not
    // built yet show placeholders, and their menu items are disabled.
    AppCommandTargets targets(&environment);
    StartupTrace::mark("command targets");
    std::optional<AppDocumentAlerts> documentAlerts;
    if (DocumentsModel *documents = environment.documentsModel()) {
        documentAlerts.emplace(documents);
        delegate.setQuitQuestion(
            [alerts = QPointer<AppDocumentAlerts>(&*documentAlerts)](auto answer) {
                if (alerts)
                    alerts->askToQuit(std::move(answer));
                else
                    answer(true);
            });
    }
    // E-mail is offered once both the compositions and their sheet are in; the sheet previews
    // through the window's preview, made with the window below.
    PreviewPresenting *emailPreview = nullptr;
    if (DocumentsModel *documents = environment.documentsModel()) {
        documents->setEmailComposing(EmailComposition::factory());
        // Asked now, without waiting, so that whether the portal takes e-mail is known when
        // the question comes.
        (void)MailHandoff::portalWatch();
        AppDocumentAlerts::installEmailSheet(
            [&environment, &emailPreview](QWidget *parent,
                std::shared_ptr<EmailComposing> composition, DocumentsModel *model) -> QDialog * {
                EmailSheet::Services services;
                services.navigator = environment.navigator();
                services.settings = SettingsOpener::shared();
                services.preview = emailPreview;
                services.emailAppName = &MailHandoff::emailAppName;
                services.noEmailApp = []() -> std::optional<QString> {
                    // A replaced hand-off (the self-check's recorder) takes every message.
                    if (MailHandoff::isComposeReplaced() || MailHandoff::canCompose({}, {}))
                        return std::nullopt;
                    return MailHandoff::noEmailApp().message();
                };
                return EmailSheet::make(parent, composition, model, std::move(services));
            });
    }
    // The palette is offered only when its panel goes into the window, below.
    StartupTrace::mark("alerts and e-mail");
    QuickOpen *const quickOpen = environment.quickOpen();
    StartupTrace::mark("quick open");
    targets.setHasQuickOpen(quickOpen != nullptr);
    RootView window(environment.navigator(), &targets, environment.businessError());
    // A PDF of hundreds of pages takes minutes: its progress and Cancel, wherever it is made.
    window.addFooter(new RenderProgressBar(&PDFRenderer::shared()));
    if (SyncModel *const sync = environment.syncModel())
        window.setSyncStatus(
            new SidebarSyncStatus(sync, environment.navigator(), SettingsOpener::shared()));
    // The way out of a library that couldn't be opened: restore a backup, or look at the folder.
    LibraryRefusal::offerWayOut(window.storeErrorView(), environment, window.presenter());
    // An automatic backup runs unasked: its failure is told here, not only in the Backups pane.
    BackupAlerts::installForMainWindow(
        window.presenter(), environment.backups(), &window, [&environment] {
            if (Navigator *navigator = environment.navigator())
                navigator->setSettingsTab(SettingsTab::backups);
            if (const QPointer<SettingsOpener> opener = SettingsOpener::shared())
                opener->openSettings();
        });
    StartupTrace::mark("main window");
    // The invoice list is made once its rows are read ahead, not at the first visit.
    QPointer<DocumentsView> invoiceScreen;
    StartupTrace::whenFirstPainted(&window, [&afterFirstPaint, &environment, &invoiceScreen] {
        // Before the deferred work, which may make invoices: what it changes then reaches
        // what is read ahead as any later change does.
        environment.readAhead([&invoiceScreen] {
            if (invoiceScreen)
                invoiceScreen->prepareList();
        });
        if (std::function<void()> work = std::exchange(afterFirstPaint, {}))
            work();
    });
    // A section left behind what its first visit dropped; once the app is still, those pages
    // go back to the system.
    QObject::connect(environment.navigator(), &Navigator::sectionChanged, &window,
        &BackgroundRead::releaseFreePagesWhenStill);
    if (quickOpen)
        window.setQuickOpenPanel(new QuickOpenPanel(quickOpen));
    window.followAutosaver(environment.autosaver());
    if (documentAlerts) {
        DialogPresenter *presenter = window.presenter();
        for (const AppDocumentAlerts::Trigger &trigger : documentAlerts->alerts())
            presenter->addAlert(trigger);
        presenter->addSheet(documentAlerts->paymentSheet());
        presenter->addSheet(documentAlerts->emailSheet());
        QObject::connect(&*documentAlerts, &AppDocumentAlerts::changed, presenter,
            &DialogPresenter::refresh);
    }
    // The documents model exports and previews through the window; both go before it.
    PDFDocumentExporter exporter(&window);
    PreviewPresenter preview(&window);
    emailPreview = &preview;
    if (DocumentsModel *documents = environment.documentsModel()) {
        documents->setExporting(&exporter);
        documents->setPreviewPresenting(&preview);
    }
    if (DocumentsModel *documents = environment.documentsModel()) {
        // Invoices, quotes, recurring. Each list goes into its view's list slot with setList();
        // until then the section's placeholder shows.
        // "Add Time…" in the line section bills the client's tracked time.
        auto timeSheet = [](QWidget *parent, DocumentsModel *model) -> std::unique_ptr<TimeSheet> {
            return std::make_unique<TrackedTimeSheet>(
                parent, [model] { return model->now(); }, model->calendar());
        };
        const QList<DocumentsView *> documentScreens
            = DocumentScreens::install(window, documents, DocumentScreens::appSlots(), timeSheet);
        invoiceScreen = documentScreens.value(0);
    }
    StartupTrace::mark("document screens");
    // The other sections' screens are made when each first shows, so that start-up builds
    // only the one on display.
    if (CatalogModel *catalog = environment.catalog()) {
        window.setScreenMaker(SidebarSection::catalog, [&window, &environment, catalog] {
            auto *view = new CatalogView(
                catalog, window.presenter(), environment.navigator(), SettingsOpener::shared());
            window.setScreen(SidebarSection::catalog, view, view->header());
        });
    }
    // The unbilled time of the Overview is what the time screen lists.
    std::unique_ptr<TrackerTimeEntries> timeEntries;
    if (TimeTracker *tracker = environment.timeTracker())
        timeEntries = std::make_unique<TrackerTimeEntries>(tracker);
    if (ReportsModel *reports = environment.reports()) {
        window.setScreenMaker(SidebarSection::overview, [&window, &environment, &timeEntries, reports] {
            auto *overview = new OverviewView(reports, environment.documentsModel(),
                timeEntries.get(), environment.navigator(),
                [] { return QDateTime::currentDateTimeUtc(); });
            window.setScreen(SidebarSection::overview, overview, overview->header());
        });
        window.setScreenMaker(SidebarSection::reports, [&window, &environment, reports] {
            auto *view = new ReportsView(reports, environment.documentsModel(),
                environment.navigator(), window.presenter(),
                [] { return QDateTime::currentDateTimeUtc(); });
            window.setScreen(SidebarSection::reports, view, view->header());
        });
    }
    if (TimeTracker *tracker = environment.timeTracker()) {
        // Entries go at once without a question; Undo is the way back.
        tracker->setUndoManager(window.undoManager());
        if (DocumentsModel *documents = environment.documentsModel()) {
            window.setScreenMaker(SidebarSection::time, [&window, &environment, tracker, documents] {
                auto *view = new TimeView(tracker, documents, environment.store()->viewContext(),
                    window.presenter(), [] { return QDateTime::currentDateTimeUtc(); });
                window.setScreen(SidebarSection::time, view, view->header());
            });
        }
    }
    if (ClientsModel *clients = environment.clients()) {
        window.setScreenMaker(SidebarSection::clients, [&window, clients] {
            auto *view = new ClientsView(clients, window.presenter());
            window.setScreen(SidebarSection::clients, view, view->header());
        });
    }
    StartupTrace::mark("other screens");
    // What an update check found, over the main window; the page opens in the user's browser.
    UpdateResultAlert updateResults(
        AppUpdates::shared(), [](const QUrl &page) { QDesktopServices::openUrl(page); });
    window.presenter()->addAlert([&updateResults] { return updateResults.alert(); });
    QObject::connect(&updateResults, &UpdateResultAlert::changed, window.presenter(),
        &DialogPresenter::refresh);
    QObject::connect(&window, &RootView::quitRequested, &delegate, &AppDelegate::requestQuit);
    // "--background": the relay started the app for an assistant.
    DesktopInstallation::showMainWindow(&window, options.contains(QStringLiteral("--background")));
    // A second start of the app on this library shows this window instead; the session bus
    // is joined once the first frame is out.
    std::optional<InstanceActivation> activation;
    // The full check of the library waits for the first frame too; quitting cancels it.
    LibraryChecker *libraryChecker = nullptr;
    window.presenter()->addAlert([&libraryChecker, &environment]() -> std::optional<PendingAlert> {
        if (!libraryChecker || !libraryChecker->message())
            return std::nullopt;
        PendingAlert alert;
        alert.id = QStringLiteral("damagedLibrary");
        alert.title = libraryChecker->message()->title;
        alert.message = libraryChecker->message()->text;
        alert.buttons = {{QObject::tr("Show Backups"), PendingAlert::Button::Role::normal,
                             [&environment] {
                                 if (Navigator *navigator = environment.navigator())
                                     navigator->setSettingsTab(SettingsTab::backups);
                                 if (const QPointer<SettingsOpener> opener = SettingsOpener::shared())
                                     opener->openSettings();
                             }},
            {QObject::tr("OK"), PendingAlert::Button::Role::cancel, {}}};
        alert.dismiss = [&libraryChecker] { libraryChecker->dismissMessage(); };
        return alert;
    });
    StartupTrace::whenFirstPainted(&window, [&activation, &environment, &window, &libraryChecker] {
        const std::optional<QString> folder = environment.dataDirectory();
        if (folder)
            activation.emplace(*folder, &window);
        if (LibraryChecker *const checker = environment.libraryChecker()) {
            libraryChecker = checker;
            QObject::connect(checker, &LibraryChecker::messageChanged, window.presenter(),
                &DialogPresenter::refresh);
            // Edits kept while the library refused saves go in once a repair mended it.
            if (Autosaver *const autosaver = environment.autosaver()) {
                QObject::connect(
                    checker, &LibraryChecker::writesResumed, autosaver, &Autosaver::saveNow);
            }
            checker->start(QDateTime::currentDateTimeUtc());
        }
    });
    StartupTrace::mark("shown");
    // A clicked notification brings the window back from wherever it was.
    NotificationService::activate() = [window = QPointer<RootView>(&window)] {
        if (window)
            DesktopInstallation::bringForward(window);
    };
    // The timer in the system tray, or in the sidebar where the desktop has no tray. "Open Time
    // Tracking…" and "Unlock…" bring the main window forward on the Time section; a locked app
    // shows its lock screen there.
    MenuBarTimer menuBarTimer(environment.timeTracker());
    menuBarTimer.openHook = [&environment, window = QPointer<RootView>(&window)] {
        if (Navigator *navigator = environment.navigator())
            navigator->setSection(SidebarSection::time);
        if (window)
            DesktopInstallation::bringForward(window);
    };
    // The tooltip carries the overdue count where no taskbar draws the badge.
    TrayTimerScene trayScene(&menuBarTimer, environment.settings(), window.sidebar(),
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, environment.dockBadge());
    trayScene.watchTrayHosts();
    TimerSettings::trayShown() = [&trayScene] { return trayScene.hasTray(); };
    TimerSettings::changed() = [&trayScene] { trayScene.update(); };
    StartupTrace::mark("tray");
    // An assistant's first call asks the user over the main window.
    if (AssistantsModel *assistants = environment.assistants())
        AssistantWindow::install(assistants, environment.assistantHost(), &window);
    // After show(), so that the sheet opens over the window; it waits behind the lock like every
    // other sheet.
    OnboardingView::present(environment.onboarding(), window.presenter(),
        window.menus()->quitAction());
    // What a restore staged by the last run did, once the window has settled.
    std::optional<BackupsModel::Message> restoreMessage;
    window.presenter()->addAlert([&restoreMessage]() -> std::optional<PendingAlert> {
        if (!restoreMessage)
            return std::nullopt;
        PendingAlert alert;
        alert.id = QStringLiteral("restore");
        alert.title = restoreMessage->title;
        alert.message = restoreMessage->text;
        alert.buttons = {{QObject::tr("OK"), PendingAlert::Button::Role::normal, {}}};
        alert.dismiss = [&restoreMessage] { restoreMessage.reset(); };
        return alert;
    });
    if (const std::optional<BackupsModel::Message> message = environment.restoreMessage()) {
        QTimer::singleShot(800, window.presenter(), [&restoreMessage, message, &window] {
            restoreMessage = message;
            window.presenter()->refresh();
        });
    }
    // What a client import that the last run left unfinished kept, found as the library opened.
    if (ClientsModel *clients = environment.clients()) {
        window.presenter()->addAlert([clients] { return ClientAlerts::cutShortImport(clients); });
        QObject::connect(clients, &ClientsModel::cutShortImportChanged, window.presenter(),
            &DialogPresenter::refresh);
        if (clients->cutShortImport())
            QTimer::singleShot(800, window.presenter(), &DialogPresenter::refresh);
    }
    // An automated mode takes over once everything above is in place; it ends the process.
    AutomatedModes::start({&environment, &delegate, &window, &settings, &trayScene, &preview});
    const int exitCode = QApplication::exec();
    // The hooks reach objects of this scope; nothing may call them past it.
    TimerSettings::changed() = {};
    TimerSettings::trayShown() = {};
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    const int exitCode = run(argc, argv);
    // A backup being zipped, or a call into a share that hangs, may still run on a pool of the
    // app's own; the exit handlers would free what it uses under it (a crash at quit, once in
    // some dozens of quits during a start's backup).
    OwnPool::endIfAtWork(exitCode);
    return exitCode;
}
