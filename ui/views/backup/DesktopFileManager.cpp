/*
 * Asks the desktop over D-Bus to show a file selected in its folder, and opens the folder through
 * QDesktopServices when that call fails or when only a folder is wanted.
 */
#include "ui/views/backup/DesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void DesktopFileManager::showItem(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QString folder = QFileInfo(path).absolutePath();
    // Asked without waiting: a file manager that is slow to start must not hold the window.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    // The watcher is the context of its own connection and deletes itself once done. The lambda
    // holds a copy of the folder and not `this`, so the reply is handled even if this object is
    // gone by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [folder](QDBusPendingCallWatcher *finished) {
            if (finished->isError())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            finished->deleteLater();
        });
}

void DesktopFileManager::openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
