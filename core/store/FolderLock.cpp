/*
 * Opens the folder itself and ties the lock to that descriptor, so closing it gives the lock up.
 */
#include "core/store/FolderLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    // Waits while another holder has it; a signal only restarts the wait.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            break;
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
