#pragma once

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
    explicit SystemLockWatcher(QObject *parent = nullptr);

signals:
    void lockRequested();

private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionLocked();
    void sessionPropertiesChanged(
        const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watchSession(QDBusPendingCallWatcher *call);
};
