#include "ui/models/assistant/SocketCloser.h"

#include <unistd.h>

SocketCloser::SocketCloser(int socket, std::function<void()> closed)
    : m_socket(socket)
    , m_closed(std::move(closed))
{ }

// A side that never said it was done (the process is ending) still gets its socket closed.
SocketCloser::~SocketCloser()
{
    if (m_readingDone && m_writingDone)
        return;
    ::close(m_socket);
    if (m_closed)
        m_closed();
}

void SocketCloser::readingDone()
{
    closeIfBothDone(m_readingDone);
}

void SocketCloser::writingDone()
{
    closeIfBothDone(m_writingDone);
}

void SocketCloser::closeIfBothDone(bool &side)
{
    {
        const std::lock_guard guard(m_lock);
        if (side)
            return;
        side = true;
        if (!(m_readingDone && m_writingDone))
            return;
    }
    ::close(m_socket);
    if (m_closed)
        m_closed();
}
