#include "app/start/AppDelegate.h"

#include "app/start/StartupTrace.h"

#include "app/start/AppEnvironment.h"
#include "app/start/TerminationSignal.h"
#include "app/update/AppUpdater.h"
#include "core/store/Autosaver.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/notify/DesktopNotifications.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/notify/RecurringScheduler.h"
#include "ui/models/update/AppUpdates.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSessionManager>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// The light and dark looks of automated runs, which make pictures for the documentation.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xed));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0x9e, 0xff));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x7a));
    return palette;
}

// Whether `window` is the one window whose closing leaves the app without any, by the rule Qt
// applies before it quits: visible, quitting on close, and not a dialog, popup or tool window
// that belongs to another.
bool countsAsLastWindow(const QWidget *window)
{
    return window->isWindow() && window->isVisible() && !window->parentWidget()
        && window->testAttribute(Qt::WA_QuitOnClose)
        && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

bool isLastWindow(const QWidget *closing)
{
    if (!countsAsLastWindow(closing))
        return false;
    const auto windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [closing](const QWidget *window) {
        return window != closing && countsAsLastWindow(window);
    });
}

void activateFirstWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->isWindow()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

} // namespace

AppDelegate::AppDelegate(AppEnvironment *environment, ExitHandler exit, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_exit(exit ? std::move(exit) : ExitHandler([](int code) { QCoreApplication::exit(code); }))
{ }

AppDelegate::~AppDelegate()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void AppDelegate::launch()
{
    Q_ASSERT(m_state == State::launching);
    Q_ASSERT(m_environment);

    // SIGTERM and SIGINT run the ordinary quit path, unsaved-changes question included.
    m_terminateSignal = new TerminationSignal(this);
    connect(m_terminateSignal, &TerminationSignal::received, this, &AppDelegate::requestQuit);

    // Quit events (closing the last window, QCoreApplication::quit(), the session manager's
    // "die") are turned into quit requests as well; so is the end of the desktop session.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData);

    // Made here so that automatic update checks run from the start; absent in automated runs.
    // The menu item and the General pane reach it only through the shared slot.
    AppUpdates::setShared(m_environment->updater());
    StartupTrace::mark("updater");

    if (m_environment->isAutomatedRun())
        applyAppearance();

    // At the latest here the data directory is chosen, the store opens and the business
    // record is found or made; the autosaver starts watching.
    (void)m_environment->business();
    StartupTrace::mark("store and business");
    // As soon as the store is open: the window's first frame waits for the Overview's figures,
    // read on the reads' thread while the rest of the start goes on.
    m_environment->prepareOverview();
    (void)m_environment->autosaver();
    // A client import that a crash, a kill or a power cut ended kept the steps it saved: the
    // window says how many once it shows. Before anything else is changed, so that the mark's
    // removal is saved alone.
    if (ClientsModel *clients = m_environment->clients())
        clients->tellOfCutShortImport();
    // Items left blank when the app last quit or crashed; the autosaver writes the deletions.
    if (CatalogModel *catalog = m_environment->catalog())
        catalog->removeBlankItems();
    // Clients left blank when the app last quit or crashed; the autosaver writes the deletions.
    if (ClientsModel *clients = m_environment->clients())
        clients->removeBlankClients();
    StartupTrace::mark("catalog and clients");
    // Decides now, on the store as it was at start, whether the welcome opens.
    (void)m_environment->onboarding();
    StartupTrace::mark("onboarding");
    // Other writers' changes since the last run reach the main context; from here on every
    // change another writer saves follows. Records made twice are merged with the deferred
    // work: finding them reads every record, which the first frame doesn't wait for.
    QPointer<SyncCoordinator> sync = m_environment->syncCoordinator();
    if (sync)
        sync->startWatching();
    // This computer's changes go out and the others' come in through the sync folder.
    if (SyncEngine *const engine = m_environment->syncEngine())
        engine->start();
    StartupTrace::mark("sync");

    std::function<void()> notificationWork = startNotifications();
    StartupTrace::mark("notifications");
    // Merged before the badge counts and the scheduler makes invoices.
    auto work = [sync, notificationWork = std::move(notificationWork)] {
        if (sync)
            (void)sync->cleanUpNow();
        if (notificationWork)
            notificationWork();
    };
    if (m_defer)
        m_defer(std::move(work));
    else
        work();
    // Calls are served from the event loop on, when the window exists.
    startAssistantServer();

    setState(State::running);
}

void AppDelegate::startAssistantServer()
{
    AssistantServer *const server = m_environment->assistantServer();
    if (!server)
        return;
    // The app runs on without assistants; the reason goes to the system log.
    const AppEnvironment::SocketPath where = m_environment->assistantSocketPath();
    try {
        if (!where.problem.isEmpty())
            throw AssistantServer::ServerError(where.problem);
        server->start();
    } catch (const AssistantServer::ServerError &error) {
        m_environment->log(QStringLiteral("Quillmoor: assistants can't connect: ") + error.message());
    }
}

std::function<void()> AppDelegate::startNotifications()
{
    NotificationService *const notifications = m_environment->notifications();
    StartupTrace::mark("notification service");
    if (!notifications)
        return {};
    if (DesktopNotifications *const desktop = m_environment->desktopNotifications()) {
        NotificationService::post() = [desktop = QPointer<DesktopNotifications>(desktop)](
                                          const PlannedNotification &notification,
                                          NotificationService::Answer answer) {
            if (desktop)
                desktop->post(notification, std::move(answer));
            else
                answer(false);
        };
    }
    (void)m_environment->launcherBadge();
    auto work = [notifications = QPointer<NotificationService>(notifications),
                    environment = m_environment] {
        if (!notifications || !environment)
            return;
        notifications->becomeDelegate();
        StartupTrace::mark("badge");
        // Only a run of the user's own: a self-check or a demo must not make invoices on a
        // schedule or back up.
        if (!environment->isAutomatedRun()) {
            if (RecurringScheduler *const scheduler = environment->recurringScheduler())
                scheduler->start();
        }
        StartupTrace::mark("recurring scheduler");
    };
    notifications->open = [environment = m_environment](std::optional<QUuid> recordID,
                              std::optional<PlannedNotification::Kind> kind) {
        // While locked the click only brings the lock screen forward.
        if (!environment || AppLock::blocks())
            return;
        DocumentsModel *const documents = environment->documentsModel();
        if (!documents)
            return;
        documents->requestClose([environment, documents = QPointer<DocumentsModel>(documents),
                                    recordID, kind] {
            if (environment && documents)
                environment->openFromNotification(recordID, documents, kind);
        });
    };
    return work;
}

void AppDelegate::applyAppearance()
{
    const std::optional<QString> appearance
        = m_environment->options().firstWithPrefix(QStringLiteral("--appearance="));
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!appearance || !app)
        return;
    // Fusion draws the palette as given on every desktop, so both looks are the same
    // everywhere the pictures are made.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(appearance->endsWith(QLatin1String("dark"))
            ? darkPalette()
            : QApplication::style()->standardPalette());
    QTimer::singleShot(1000, this, &activateFirstWindow);
}

void AppDelegate::requestQuit()
{
    if (m_state != State::running)
        return;
    setState(State::quitRequested);

    if (std::function<void()> interrupted = std::exchange(m_interruption, {})) {
        interrupted();
        return;
    }
    // A self-check quits without asking; its unsaved edits are lost on purpose.
    if (!m_quitQuestion || (m_environment && m_environment->selfCheckReportPath())) {
        terminate();
        return;
    }
    m_quitQuestion([self = QPointer<AppDelegate>(this)](bool mayQuit) {
        if (self)
            self->answerQuit(mayQuit);
    });
    if (m_state == State::quitRequested && m_terminateSignal)
        m_terminateSignal->setQuitWaiting(true);
}

void AppDelegate::answerQuit(bool mayQuit)
{
    if (m_state != State::quitRequested)
        return;
    if (m_terminateSignal)
        m_terminateSignal->setQuitWaiting(false);
    if (mayQuit)
        terminate();
    else
        setState(State::running);
}

void AppDelegate::terminate()
{
    setState(State::terminating);
    willTerminate();
    m_exit(0);
}

void AppDelegate::endProcess(int exitCode)
{
    setState(State::ended);
    m_exit(exitCode);
}

void AppDelegate::willTerminate()
{
    // Nothing was opened before launch, and an automated mode's exit skips the last save.
    if (m_finished || m_state == State::launching || m_state == State::ended)
        return;
    m_finished = true;
    if (!m_environment)
        return;
    // No assistant call changes anything after the last save.
    if (AssistantServer *const server = m_environment->assistantServer())
        server->stop();
    // A client import cut short keeps nothing, as its Cancel does: its steps were saved.
    if (ClientsModel *const clients = m_environment->clients())
        clients->cancelImportNow();
    if (Autosaver *autosaver = m_environment->autosaver())
        autosaver->saveNow();
}

void AppDelegate::commitData(QSessionManager &manager)
{
    requestQuit();
    // The session may not end while the user is still answering the question.
    if (m_state == State::quitRequested && manager.allowsInteraction()) {
        manager.cancel();
        manager.release();
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    const bool ending = m_state == State::terminating || m_state == State::ended;
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !ending) {
        requestQuit();
        return true;
    }
    // Closing the last window quits, and the question comes while the window is still there:
    // should the user cancel, they keep their window instead of a process without one.
    if (event->type() == QEvent::Close && !ending && watched->isWidgetType()
        && isLastWindow(static_cast<QWidget *>(watched))) {
        event->ignore();
        requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

#include "moc_AppDelegate.cpp"
