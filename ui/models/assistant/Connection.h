#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

class MCPSession;
class QSocketNotifier;
class SocketCloser;

// The main-thread side of one accepted assistant connection: a worker hands the lines the
// server thread read to the connection's own session, strictly one at a time and in order,
// and writes each reply whole, with "\n", before it takes the next line. Writes never block:
// a peer that stops reading stalls only its own worker. Owned through shared pointers, so
// that a worker waiting on its session keeps the connection alive.
class Connection final : public QObject, public std::enable_shared_from_this<Connection>
{
    Q_OBJECT

public:
    Connection(std::shared_ptr<SocketCloser> closer, std::unique_ptr<MCPSession> session);
    ~Connection() override;

    [[nodiscard]] MCPSession &session() const { return *m_session; }

    // Runs once, when the worker has finished; set before start().
    std::function<void()> onClose;
    // Runs each time the worker takes a line of so many bytes off the queue.
    std::function<void(qsizetype)> onLineTaken;

    void start();
    void addLines(const QList<QByteArray> &lines);
    // No more lines will come; those queued are still answered.
    void endInput();
    // The server stops: the line in hand is finished, nothing more is written.
    void stop();

private:
    // Suspends the worker until wake().
    struct Wait
    {
        Connection *connection;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> worker) noexcept { connection->m_waiting = worker; }
        void await_resume() const noexcept { }
    };

    // Suspends the worker until its next turn, behind the connections woken before it.
    struct Turn
    {
        Connection *connection;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> worker) noexcept
        {
            connection->m_waiting = worker;
            connection->wake();
        }
        void await_resume() const noexcept { }
    };

    // Something the worker may wait for happened: a line, the end, a writable socket. The
    // worker resumes from the event loop, never inside the caller, so no caller (a socket
    // notifier's signal among them) sees the worker's changes under its feet.
    void wake();
    // Woken connections take turns, one call per pass of the event loop: a posted event each
    // would run every waiting call back to back, and the window would freeze for all of them.
    // The turns come from a zero-time timer, so the window's input, paints and timers come
    // between two calls: a turn posted as an event ran ahead of the loop's timers, which saw
    // two calls' work at a time.
    static void postTurn();
    static void takeTurn();
    static QCoro::Task<> work(std::shared_ptr<Connection> connection);
    QCoro::Task<> send(QByteArray bytes);
    void finished();

    const std::shared_ptr<SocketCloser> m_closer;
    const std::unique_ptr<MCPSession> m_session;
    QList<QByteArray> m_lines;
    bool m_inputEnded = false;
    bool m_stopped = false;
    bool m_started = false;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::coroutine_handle<> m_waiting;
    bool m_wakePosted = false;
};
