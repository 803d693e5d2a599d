#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MenuBarTimer;
class QSettings;
class Sidebar;
class TrayTimer;

// Keeps the tray timer in step with its switch and with the desktop: the icon exists while
// "showsMenuBarTimer" is on (missing counts as on) and a tray is there to show it. Where the
// switch is on but no tray is, the sidebar's Time row shows the running clock instead.
class TrayTimerScene : public QObject
{
    Q_OBJECT

public:
    using TrayAvailable = std::function<bool()>;

    // `timer` and `settings` must outlive the scene; the sidebar may go first.
    TrayTimerScene(MenuBarTimer *timer, QSettings *settings, Sidebar *sidebar,
        TrayAvailable trayAvailable, QObject *parent = nullptr);
    ~TrayTimerScene() override;

    [[nodiscard]] TrayTimer *tray() const { return m_tray.get(); }

    // Reads the switch and the tray's availability again.
    void update();
    // Also updates when a StatusNotifierItem host comes or goes on the session bus.
    void watchTrayHosts();

private:
    void showSidebarClock();

    MenuBarTimer *const m_timer;
    QSettings *const m_settings;
    const QPointer<Sidebar> m_sidebar;
    const TrayAvailable m_trayAvailable;
    std::unique_ptr<TrayTimer> m_tray;
    bool m_sidebarShowsClock = false;
};
