#include "ui/views/time/TrayTimerScene.h"

#include "ui/models/settings/GeneralForm.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimerSettings.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/time/TrayTimer.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSettings>
#include <QTimer>

TrayTimerScene::TrayTimerScene(MenuBarTimer *timer, QSettings *settings, Sidebar *sidebar,
    TrayAvailable trayAvailable, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_settings(settings)
    , m_sidebar(sidebar)
    , m_trayAvailable(std::move(trayAvailable))
{
    connect(m_timer, &MenuBarTimer::titleChanged, this, &TrayTimerScene::showSidebarClock);
    update();
}

TrayTimerScene::~TrayTimerScene() = default;

void TrayTimerScene::update()
{
    const bool wanted = GeneralForm::isOn(*m_settings,
        QLatin1String(TimerSettings::showsMenuBarTimerKey));
    const bool available = m_trayAvailable && m_trayAvailable();
    if (wanted && available) {
        if (!m_tray) {
            m_tray = std::make_unique<TrayTimer>(m_timer);
            m_tray->show();
        }
    } else {
        m_tray.reset();
    }
    m_sidebarShowsClock = wanted && !available;
    showSidebarClock();
}

void TrayTimerScene::watchTrayHosts()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    // Qt learns of the new host from the same signal; ask once it has.
    auto later = [this] { QTimer::singleShot(0, this, &TrayTimerScene::update); };
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, later);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, later);
}

void TrayTimerScene::showSidebarClock()
{
    if (m_sidebar)
        m_sidebar->setTrailingText(
            SidebarSection::time, m_sidebarShowsClock ? m_timer->title() : QString());
}

#include "moc_TrayTimerScene.cpp"
