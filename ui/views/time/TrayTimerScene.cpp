/*
 * Decides where the timer shows: in Qt's tray icon, in the app's own StatusNotifierItem, or as a
 * clock in the sidebar. update() chooses from the setting, the `trayAvailable` callback and the
 * watcher flag, and the bus signals set that flag before calling it again. Nothing here listens to
 * the settings, so a changed switch takes effect at the next update().
 */
#include "ui/views/time/TrayTimerScene.h"

#include "ui/models/notify/DockBadge.h"
#include "ui/models/settings/GeneralForm.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimerSettings.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/time/StatusNotifierItem.h"
#include "ui/views/time/TrayTimer.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSettings>

namespace {

const QString sceneWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayTimerScene::TrayTimerScene(MenuBarTimer *timer, QSettings *settings, Sidebar *sidebar,
    TrayAvailable trayAvailable, DockBadge *badge, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_settings(settings)
    , m_sidebar(sidebar)
    , m_trayAvailable(std::move(trayAvailable))
    , m_badge(badge)
{
    connect(m_timer, &MenuBarTimer::titleChanged, this, &TrayTimerScene::showSidebarClock);
    update();
}

TrayTimerScene::~TrayTimerScene()
{
    // The item shows the tray icon's state.
    m_item.reset();
}

bool TrayTimerScene::hasTray() const
{
    return (m_trayAvailable && m_trayAvailable()) || m_watcherPresent;
}

void TrayTimerScene::update()
{
    const bool wanted = GeneralForm::isOn(*m_settings,
        QLatin1String(TimerSettings::showsMenuBarTimerKey));
    const bool qtTray = m_trayAvailable && m_trayAvailable();
    // Qt's tray wins when both could serve, so there is one icon at most.
    const bool ownItem = !qtTray && m_watcherPresent;
    if (wanted && (qtTray || ownItem)) {
        // A tray of the wrong kind is dropped and built anew; one of the right kind stays, so
        // repeated calls don't make the icon flicker. The item goes first because it was made from
        // the tray timer.
        if (m_tray && (m_item != nullptr) != ownItem) {
            m_item.reset();
            m_tray.reset();
        }
        if (!m_tray) {
            m_tray = std::make_unique<TrayTimer>(m_timer, m_badge.data());
            // With an own item, the TrayTimer is never shown itself and only supplies the state
            // the item presents.
            if (ownItem)
                m_item = std::make_unique<StatusNotifierItem>(m_tray.get(), m_bus);
            else
                m_tray->show();
        }
    } else {
        m_item.reset();
        m_tray.reset();
    }
    m_sidebarShowsClock = wanted && !qtTray && !ownItem;
    showSidebarClock();
}

void TrayTimerScene::watchTrayHosts(const QDBusConnection &bus)
{
    // Without a bus nothing is watched, and what update() chose before stays.
    if (!bus.isConnected())
        return;
    m_bus = bus;
    auto *watcher = new QDBusServiceWatcher(sceneWatcherService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_watcherPresent = true;
        update();
    });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        m_watcherPresent = false;
        update();
    });
    // Asked only after the signals are connected, so a watcher that registers in between isn't
    // missed.
    m_watcherPresent = m_bus.interface()->isServiceRegistered(sceneWatcherService);
    if (m_watcherPresent)
        update();
}

// Passing an empty text clears a clock left over from when the sidebar was in charge.
void TrayTimerScene::showSidebarClock()
{
    if (m_sidebar)
        m_sidebar->setTrailingText(
            SidebarSection::time, m_sidebarShowsClock ? m_timer->title() : QString());
}

#include "moc_TrayTimerScene.cpp"
