#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DockBadge;

// Shows the badge's count on the app's taskbar entry through the launcher-entry signal that
// taskbars and docks of several desktops honour. A dock that starts after the app asks with
// Query, or hears the last signal again once it owns the launcher's bus name. Without a bus it
// shows nothing.
class LauncherBadge final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.Unity.LauncherEntry")

public:
    // Follows `badge` from now on; tests pass a private bus.
    explicit LauncherBadge(DockBadge *badge,
        const QDBusConnection &connection = QDBusConnection::sessionBus(),
        QObject *parent = nullptr);
    ~LauncherBadge() override;

    // The entry the signal names.
    [[nodiscard]] static QString applicationURI();
    // Where the entry is exported and the signal comes from.
    [[nodiscard]] static QString objectPath();

public slots:
    // The entry and its count as the last signal gave them.
    Q_SCRIPTABLE QString Query(QVariantMap &properties) const;

private:
    void show();
    [[nodiscard]] QVariantMap properties() const;

    DockBadge *const m_badge;
    QDBusConnection m_connection;
};
