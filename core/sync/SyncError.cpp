/*
 * Builds the errors that sync phases report: a kind to act on plus a readable text, optionally
 * with part errors or a cause, and sorts errno values into those kinds.
 */
#include "core/sync/SyncError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

// The bytes come from m_description because the parameter is already moved from; m_description
// must stay declared before m_what.
SyncError::SyncError(Kind kind, QString description)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_what(m_description.toUtf8())
{ }

SyncError SyncError::partial(QList<SyncError> items, QString description)
{
    SyncError error(Kind::partialFailure, std::move(description));
    error.m_items = std::move(items);
    return error;
}

SyncError &SyncError::causedBy(const SyncError &cause)
{
    // Copies of this error share the one cause; a second call replaces it.
    m_underlying = std::make_shared<const SyncError>(cause);
    return *this;
}

SyncError SyncError::fromSystem(int error, const QString &path)
{
    // Both arguments go in at once, so a "%1" in a file name stays literal. ENOENT on /a/Sync
    // gives "No such file or directory (Sync)".
    const QString description = QStringLiteral("%1 (%2)").arg(
        QString::fromLocal8Bit(std::strerror(error)), QFileInfo(path).fileName());
    switch (error) {
    case ENOENT:
    // Also what systemFileSystem() answers when the path exists but isn't a folder.
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EHOSTDOWN:
    case ENOTCONN:
    case ESTALE:
    case EIO:
    case ETIMEDOUT:
        return SyncError(Kind::folderUnavailable, description);
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return SyncError(Kind::folderBusy, description);
    case EACCES:
    case EPERM:
    case EROFS:
        return SyncError(Kind::permissionDenied, description);
    case ENOSPC:
    case EDQUOT:
        return SyncError(Kind::diskFull, description);
    default:
        return SyncError(Kind::other, description);
    }
}
