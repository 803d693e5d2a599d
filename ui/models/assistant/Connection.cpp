#include "ui/models/assistant/Connection.h"

#include "core/assistant/MCPSession.h"
#include "ui/models/assistant/SocketCloser.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>

Connection::Connection(std::shared_ptr<SocketCloser> closer, std::unique_ptr<MCPSession> session)
    : m_closer(std::move(closer))
    , m_session(std::move(session))
{ }

namespace {

// The woken connections in the order they woke.
QList<Connection *> &woken()
{
    static QList<Connection *> connections;
    return connections;
}

// A turn is running: the next is started when it ends.
bool turnRunning = false;

} // namespace

Connection::~Connection()
{
    woken().removeAll(this);
}

void Connection::start()
{
    if (std::exchange(m_started, true))
        return;
    // The task runs on by itself; its frame holds the connection until it ends.
    (void)work(shared_from_this());
}

void Connection::addLines(const QList<QByteArray> &lines)
{
    if (m_inputEnded || lines.isEmpty())
        return;
    m_lines.append(lines);
    wake();
}

void Connection::endInput()
{
    m_inputEnded = true;
    wake();
}

void Connection::stop()
{
    m_stopped = true;
    m_inputEnded = true;
    m_lines.clear();
    wake();
}

void Connection::wake()
{
    if (!m_waiting || std::exchange(m_wakePosted, true))
        return;
    woken().append(this);
    postTurn();
}

void Connection::postTurn()
{
    // One timer for all connections, made with the application and gone with it.
    static QPointer<QTimer> turns;
    if (!turns) {
        turns = new QTimer(QCoreApplication::instance());
        turns->setSingleShot(true);
        turns->setInterval(0);
        connect(turns, &QTimer::timeout, &Connection::takeTurn);
    }
    if (!turnRunning && !woken().isEmpty() && !turns->isActive())
        turns->start();
}

void Connection::takeTurn()
{
    if (woken().isEmpty())
        return;
    Connection *next = woken().takeFirst();
    next->m_wakePosted = false;
    if (const std::coroutine_handle<> worker = std::exchange(next->m_waiting, nullptr)) {
        const QScopedValueRollback running(turnRunning, true);
        worker.resume();
    }
    // Started once this turn's work is done, the next turn falls due after the timers that
    // fell due during it, and the loop runs those first.
    postTurn();
}

QCoro::Task<> Connection::work(std::shared_ptr<Connection> connection)
{
    while (!connection->m_stopped) {
        if (connection->m_lines.isEmpty()) {
            if (connection->m_inputEnded)
                break;
            co_await Wait {connection.get()};
            continue;
        }
        const QByteArray line = connection->m_lines.takeFirst();
        if (connection->onLineTaken)
            connection->onLineTaken(line.size());
        std::optional<QByteArray> reply;
        try {
            reply = co_await connection->m_session->handle(line);
        } catch (...) {
            // The session answers every fault itself; anything else leaves this line unanswered.
        }
        if (reply && !connection->m_stopped)
            co_await connection->send(*reply + '\n');
        // Lines sent at once are answered one per turn too, not all in one go.
        if (!connection->m_lines.isEmpty() && !connection->m_stopped)
            co_await Turn {connection.get()};
    }
    connection->finished();
}

QCoro::Task<> Connection::send(QByteArray bytes)
{
    const int socket = m_closer->socket();
    qsizetype written = 0;
    while (written < bytes.size() && !m_stopped) {
        const ssize_t count = ::send(socket, bytes.constData() + written,
            size_t(bytes.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            written += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_writable) {
                m_writable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
                connect(m_writable.get(), &QSocketNotifier::activated, this, &Connection::wake);
            }
            m_writable->setEnabled(true);
            co_await Wait {this};
            m_writable->setEnabled(false);
        } else {
            // The peer is gone: the rest of this reply has nowhere to go.
            break;
        }
    }
}

void Connection::finished()
{
    m_writable.reset();
    m_closer->writingDone();
    if (const std::function<void()> closed = std::exchange(onClose, nullptr))
        closed();
}

#include "moc_Connection.cpp"
