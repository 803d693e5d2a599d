#pragma once

#include <functional>
#include <mutex>

// Closes a connection's socket once both of its sides are done with it: the reading side on
// the server thread and the writing side on the main thread each say so once, and whichever
// comes second closes the descriptor, exactly once.
class SocketCloser
{
public:
    // `closed` runs once, on the thread that closed the socket, right after it was closed.
    SocketCloser(int socket, std::function<void()> closed);
    ~SocketCloser();
    SocketCloser(const SocketCloser &) = delete;
    SocketCloser &operator=(const SocketCloser &) = delete;

    [[nodiscard]] int socket() const { return m_socket; }

    void readingDone();
    void writingDone();

private:
    void closeIfBothDone(bool &side);

    const int m_socket;
    const std::function<void()> m_closed;
    std::mutex m_lock;
    bool m_readingDone = false;
    bool m_writingDone = false;
};
