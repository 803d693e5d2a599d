/*
 * Notes which companion files exist before a library is opened and, unless dismissed, removes an
 * empty new log and then the new index.
 */
#include "core/store/CompanionGuard.h"

#include <QFile>
#include <QFileInfo>

CompanionGuard::CompanionGuard(const QString &file)
    : m_wal(file + QStringLiteral("-wal"))
    , m_shm(file + QStringLiteral("-shm"))
    , m_hadWal(QFileInfo::exists(m_wal))
    , m_hadShm(QFileInfo::exists(m_shm))
{ }

CompanionGuard::~CompanionGuard()
{
    if (m_dismissed)
        return;
    const QFileInfo wal(m_wal);
    if (!m_hadWal && wal.exists() && wal.size() == 0)
        QFile::remove(m_wal);
    // The index stays while a log remains.
    if (!m_hadShm && !QFileInfo::exists(m_wal))
        QFile::remove(m_shm);
}
