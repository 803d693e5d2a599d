#pragma once

#include <QDBusConnection>
#include <QObject>

class DockBadge;

// Shows the badge's count on the app's taskbar entry through the launcher-entry signal that
// taskbars and docks of several desktops honour. Without a bus it shows nothing.
class LauncherBadge final : public QObject
{
    Q_OBJECT

public:
    // Follows `badge` from now on; tests pass a private bus.
    explicit LauncherBadge(DockBadge *badge,
        const QDBusConnection &connection = QDBusConnection::sessionBus(),
        QObject *parent = nullptr);

    // The entry the signal names.
    [[nodiscard]] static QString applicationURI();

private:
    void show();

    DockBadge *const m_badge;
    QDBusConnection m_connection;
};
