#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// Listens on D-Bus for the moments at which the app lock engages: the computer going to
// sleep (logind), the user's session being locked or switched away (logind), and the
// desktop's screen lock (the screen-saver interfaces on the session bus). Without a bus it
// quietly listens to nothing.
class SystemLockWatcher : public QObject
{
    Q_OBJECT

public:
    // Watches the system and session buses of this process.
    explicit SystemLockWatcher(QObject *parent = nullptr);
    // Watches the given connections; tests pass a private bus for both.
    SystemLockWatcher(
        const QDBusConnection &system, const QDBusConnection &session, QObject *parent = nullptr);

    // The logind session being watched; empty until logind has named it, or when it cannot.
    [[nodiscard]] QString sessionPath() const { return m_sessionPath; }

signals:
    void lockRequested();
    // The computer woke from sleep.
    void resumed();

private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionLocked();
    void sessionPropertiesChanged(
        const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watchSession(QDBusPendingCallWatcher *call);

    QDBusConnection m_system;
    QString m_sessionPath;
};
