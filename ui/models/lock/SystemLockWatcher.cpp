/*
 * Turns signals from logind and the desktop's screen saver into lockRequested and resumed. The
 * constructor subscribes at once to the signals whose address is known and asks logind for the
 * session's path without waiting. The session's own signals are connected when that answer
 * arrives, so they start later than the others. Several sources can report one event, so listeners
 * must cope with repeated lockRequested signals.
 */
#include "ui/models/lock/SystemLockWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString login1Session = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

SystemLockWatcher::SystemLockWatcher(QObject *parent)
    : SystemLockWatcher(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{ }

SystemLockWatcher::SystemLockWatcher(
    const QDBusConnection &system, const QDBusConnection &session, QObject *parent)
    : QObject(parent)
    , m_system(system)
{
    if (m_system.isConnected()) {
        // The slot is matched by its text, so its parameter types must stay in step with the
        // signal's arguments.
        m_system.connect(login1Service, login1Path, login1Manager,
            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        QDBusMessage request = QDBusMessage::createMethodCall(
            login1Service, login1Path, login1Manager, QStringLiteral("GetSessionByPID"));
        request << quint32(getpid());
        // Asynchronous, so a slow logind does not hold up construction.
        auto *call = new QDBusPendingCallWatcher(m_system.asyncCall(request), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, &SystemLockWatcher::watchSession);
    }

    if (session.isConnected()) {
        // Desktops differ in which of the two they emit, and on which path.
        for (const QString &interface : {QStringLiteral("org.freedesktop.ScreenSaver"),
                 QStringLiteral("org.gnome.ScreenSaver")}) {
            // The empty service and path match any sender and any object. The parameter is const,
            // so connect is called on a copy, which refers to the same bus connection.
            QDBusConnection(session).connect(QString(), QString(), interface,
                QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        }
    }
}

void SystemLockWatcher::watchSession(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    // Not every process runs inside a login session (a service, a container); then only the
    // other signals apply.
    if (reply.isError())
        return;
    const QString path = reply.value().path();
    m_system.connect(
        login1Service, path, login1Session, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
    m_system.connect(login1Service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), this,
        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    // Set after both connects, so a non-empty path means the session subscriptions have been
    // requested.
    m_sessionPath = path;
}

void SystemLockWatcher::prepareForSleep(bool start)
{
    if (start)
        emit lockRequested();
    else
        emit resumed();
}

void SystemLockWatcher::screenSaverActiveChanged(bool active)
{
    if (active)
        emit lockRequested();
}

void SystemLockWatcher::sessionLocked()
{
    emit lockRequested();
}

void SystemLockWatcher::sessionPropertiesChanged(
    const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // The session stops being active when the user switches to another one.
    if (interface != login1Session)
        return;
    // Looked up rather than read with a default: an update that leaves Active out would otherwise
    // read as false and request a lock.
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active != changed.constEnd() && !active->toBool())
        emit lockRequested();
}

#include "moc_SystemLockWatcher.cpp"
