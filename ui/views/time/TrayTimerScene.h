#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class DockBadge;
class MenuBarTimer;
class QSettings;
class Sidebar;
class StatusNotifierItem;
class TrayTimer;

// Keeps the tray timer in step with its switch and with the desktop: the icon exists while
// "showsMenuBarTimer" is on (missing counts as on) and a tray is there to show it. Qt's own tray
// icon serves the tray Qt found at start; a StatusNotifierWatcher that comes onto the bus later
// gets the app's own StatusNotifierItem. Where the switch is on but no tray is, the sidebar's
// Time row shows the running clock instead.
class TrayTimerScene : public QObject
{
    Q_OBJECT

public:
    using TrayAvailable = std::function<bool()>;

    // `timer`, `settings` and `badge` (which may be null) must outlive the scene; the sidebar
    // may go first. `trayAvailable` tells whether Qt's tray icon can show.
    TrayTimerScene(MenuBarTimer *timer, QSettings *settings, Sidebar *sidebar,
        TrayAvailable trayAvailable, DockBadge *badge = nullptr, QObject *parent = nullptr);
    ~TrayTimerScene() override;

    // What the tray shows, also while no tray shows it.
    [[nodiscard]] MenuBarTimer *timer() const { return m_timer; }
    [[nodiscard]] TrayTimer *tray() const { return m_tray.get(); }
    // The app's own item while it shows the tray, else null.
    [[nodiscard]] StatusNotifierItem *statusNotifierItem() const { return m_item.get(); }
    // Whether the timer can go into a tray now.
    [[nodiscard]] bool hasTray() const;

    // Reads the switch and the tray's availability again.
    void update();
    // Follows StatusNotifierWatchers on `bus` from now on; tests pass a private bus.
    void watchTrayHosts(const QDBusConnection &bus = QDBusConnection::sessionBus());

private:
    void showSidebarClock();

    MenuBarTimer *const m_timer;
    QSettings *const m_settings;
    const QPointer<Sidebar> m_sidebar;
    const TrayAvailable m_trayAvailable;
    const QPointer<DockBadge> m_badge;
    QDBusConnection m_bus {QString()};
    bool m_watcherPresent = false;
    std::unique_ptr<TrayTimer> m_tray;
    std::unique_ptr<StatusNotifierItem> m_item;
    bool m_sidebarShowsClock = false;
};
