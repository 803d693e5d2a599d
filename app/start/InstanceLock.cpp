/*
 * Holds an exclusive flock for as long as one descriptor stays open. `m_fd` is the whole state: -1
 * means not held, and closing it frees the lock.
 */
#include "app/start/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::acquire(const QString &dataDirectory, std::chrono::milliseconds wait)
{
    if (isHeld())
        return true;
    const QByteArray path = QFile::encodeName(QDir(dataDirectory).filePath(fileName.toString()));
    // O_CLOEXEC keeps started programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    m_openError = fd < 0 ? errno : 0;
    if (fd < 0)
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        // Time is checked after each try, so a zero wait still tries once; 250 ms gives tries at
        // about 0, 100, 200 and 300 ms.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(fd);
    return false;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
