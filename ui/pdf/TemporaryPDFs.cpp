/*
 * Hands out a private folder for each temporary PDF under one root, and removes the folders again.
 * makeFolder() notes each one in m_own, and removeOwn() deletes those as the application quits.
 * release() takes a folder off that list and marks it as handed over, so that it outlives the
 * application until a later removeStale() finds it too old.
 */
#include "ui/pdf/TemporaryPDFs.h"

#include "channel/AssistantChannel.h"
#include "core/values/Identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TemporaryPDFs", text);
}

// Marks a folder whose file went to another program; its own time is the hand-over's.
const QString kHandedOver = QStringLiteral(".handed-over");

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// m_what is built from the member, since the parameter has been moved from by then; m_message must
// therefore stay declared before m_what.
TemporaryPDFs::Error::Error(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

QString TemporaryPDFs::defaultRoot()
{
    // A relative runtime folder is invalid and ignored, as its convention says.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // "/run/user/1000" gives a folder inside it named by the bundle identifier; an unset or
    // relative value such as "run/user" leads to the channel's fallback folder.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(Identity::bundleIdentifier());
    return QString::fromStdString(AssistantChannel::fallbackFolder());
}

void TemporaryPDFs::ensurePrivateFolder(const QString &path)
{
    // The same rule as the assistant socket's folder, which may be this very folder.
    const std::optional<AssistantChannel::FolderProblem> problem
        = AssistantChannel::ensurePrivateFolder(QFile::encodeName(path).toStdString());
    if (!problem)
        return;
    switch (problem->kind) {
    case AssistantChannel::FolderProblem::Kind::cannotMake:
        throw Error(tr("The folder for temporary files “%1” couldn't be made: %2")
                        .arg(path, systemReason(problem->error)));
    case AssistantChannel::FolderProblem::Kind::cannotRead:
        throw Error(tr("The folder for temporary files “%1” couldn't be read: %2")
                        .arg(path, systemReason(problem->error)));
    case AssistantChannel::FolderProblem::Kind::notPrivate:
        break;
    }
    // Reached for notPrivate, which has no system error to name.
    throw Error(
        tr("The folder for temporary files “%1” isn't private to you, so no file was put there.")
            .arg(path));
}

// Makes the instance on the first call and never deletes it. That call should come once the
// application exists, as only then is removeOwn() tied to its quitting.
TemporaryPDFs &TemporaryPDFs::shared()
{
    static TemporaryPDFs *instance = [] {
        auto *made = new TemporaryPDFs(defaultRoot());
        made->removeStale();
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, app, [made] { made->removeOwn(); });
        return made;
    }();
    return *instance;
}

TemporaryPDFs::TemporaryPDFs(QString root)
    : m_root(std::move(root))
{ }

QString TemporaryPDFs::makeFolder()
{
    ensurePrivateFolder(m_root);
    const QString folder = QDir(m_root).filePath(
        QStringLiteral("pdf-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir() fails on a name that exists, so the folder is new, and its mode lets no other user
    // in.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        throw Error(tr("The folder for temporary files “%1” couldn't be made: %2")
                        .arg(folder, systemReason(errno)));
    }
    m_own.append(folder);
    return folder;
}

// Acts only on a file directly inside a "pdf-" folder directly under the root. With the root
// /run/x, /run/x/pdf-A/a.pdf qualifies, while /home/a.pdf is ignored.
void TemporaryPDFs::release(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.fileName().startsWith(QStringLiteral("pdf-"))
        || QFileInfo(folderInfo.absolutePath()).absoluteFilePath()
            != QFileInfo(m_root).absoluteFilePath())
        return;
    // Off the list before the marker is written: should that write fail, the file still survives
    // quitting, and removeStale() goes by the folder's own time.
    m_own.removeAll(folder);
    // Written afresh, so a second hand-over starts the week again.
    QFile marker(QDir(folder).filePath(kHandedOver));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.close();
}

void TemporaryPDFs::removeOwn()
{
    for (const QString &folder : std::as_const(m_own))
        QDir(folder).removeRecursively();
    m_own.clear();
}

void TemporaryPDFs::removeStale(const QDateTime &cutoff, const QDateTime &handedOverCutoff)
{
    // Only a folder that passes the checks is ours to clean.
    try {
        ensurePrivateFolder(m_root);
    } catch (const Error &) {
        return;
    }
    const QDir root(m_root);
    // Links are left out, so a "pdf-" link to a folder elsewhere is never taken for one of ours.
    const QFileInfoList entries = root.entryInfoList({QStringLiteral("pdf-*")},
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // A folder this instance still holds stays, however old it is.
        if (m_own.contains(entry.absoluteFilePath()))
            continue;
        const QFileInfo marker(QDir(entry.absoluteFilePath()).filePath(kHandedOver));
        // The marker's time wins over the folder's: a folder made on Monday and handed over on
        // Friday is judged by Friday, against handedOverCutoff.
        const bool stale = marker.exists() ? marker.lastModified() < handedOverCutoff
                                           : entry.lastModified() < cutoff;
        if (stale)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}
