/*
 * Answers where the running copy is installed and controls how its window appears on the desktop.
 * Both path questions start from resolvedExecutable(), so they agree about a linked executable.
 * The bundle identifier is the common root of the desktop entry, the application's desktop name
 * and the icon resource.
 */
#include "app/start/DesktopInstallation.h"

#include "core/values/Identity.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QWidget>

namespace {

// The executable's real path; a path that does not exist is only made absolute and clean.
QString resolvedExecutable(const QString &executablePath)
{
    const QFileInfo info(executablePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

QString DesktopInstallation::desktopEntryName()
{
    return Identity::bundleIdentifier() + QStringLiteral(".desktop");
}

QString DesktopInstallation::helperPath(const QString &executablePath)
{
    return QFileInfo(resolvedExecutable(executablePath)).dir().filePath(helperName);
}

bool DesktopInstallation::isInApplications(const QString &executablePath)
{
    // For /usr/bin/app the folder is "bin", cdUp() leads to /usr, and the entry is looked for in
    // /usr/share/applications. A copy in /home/u/build fails at the folder's name.
    QDir folder = QFileInfo(resolvedExecutable(executablePath)).dir();
    if (folder.dirName() != QLatin1String("bin") || !folder.cdUp())
        return false;
    return QFileInfo(folder.filePath(QStringLiteral("share/applications/") + desktopEntryName()))
        .isFile();
}

void DesktopInstallation::identifyApplication()
{
    // Qt expects this name without the ".desktop" ending, hence not desktopEntryName().
    QGuiApplication::setDesktopFileName(Identity::bundleIdentifier());
    QGuiApplication::setWindowIcon(
        QIcon(QStringLiteral(":/") + Identity::bundleIdentifier() + QStringLiteral(".svg")));
}

void DesktopInstallation::bringForward(QWidget *window)
{
    // show() alone keeps the minimised state, so that is cleared first.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void DesktopInstallation::showMainWindow(QWidget *window, bool background)
{
    if (!background) {
        window->show();
        return;
    }
    // Must be set before the window is shown, as it is showing that would activate it.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->showMinimized();
    // Only this first showing: the user's later ones activate the window as usual.
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}
