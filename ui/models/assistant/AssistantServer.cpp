#include "ui/models/assistant/AssistantServer.h"

#include "channel/AssistantChannel.h"
#include "core/assistant/MCPSession.h"
#include "core/values/JSON.h"
#include "ui/models/assistant/Connection.h"
#include "ui/models/assistant/LineBuffer.h"
#include "ui/models/assistant/SocketCloser.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77 // Linux 6.5; older kernels refuse it and pidfd_open takes over
#endif

namespace {

// Called through syscall(): Debian 12's <sys/pidfd.h> lacks C linkage for C++.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdAlive(int pidfd)
{
    // Another user's process refuses even the empty signal, and lives all the same.
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
}

QString errorText(int error)
{
    return qt_error_string(error);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A process held by a pidfd: while it lives, its id names no other process.
class PinnedProcess
{
public:
    PinnedProcess() = default;
    PinnedProcess(pid_t pid, int pidfd)
        : m_pid(pid)
        , m_pidfd(pidfd)
    { }
    ~PinnedProcess() { release(); }
    PinnedProcess(PinnedProcess &&other) noexcept
        : m_pid(std::exchange(other.m_pid, 0))
        , m_pidfd(std::exchange(other.m_pidfd, -1))
    { }
    PinnedProcess &operator=(PinnedProcess &&other) noexcept
    {
        if (this != &other) {
            release();
            m_pid = std::exchange(other.m_pid, 0);
            m_pidfd = std::exchange(other.m_pidfd, -1);
        }
        return *this;
    }

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] bool alive() const { return m_pidfd >= 0 && pidfdAlive(m_pidfd); }

    void release()
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        m_pidfd = -1;
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_pidfd = -1;
};

// The process that called connect() on an accepted socket, if this user runs it.
PinnedProcess pinSocketPeer(int socket)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return {};
    if (peer.uid != ::geteuid() || peer.pid <= 0)
        return {};
    int pidfd = -1;
    length = sizeof pidfd;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0)
        pidfd = pidfdOpen(peer.pid);
    if (pidfd < 0)
        return {};
    return {peer.pid, pidfd};
}

// Whether the pinned process runs the file at `path`, read while the pin holds.
bool runsFile(const PinnedProcess &process, const QString &path)
{
    struct stat file {};
    struct stat executable {};
    const QByteArray exe = "/proc/" + QByteArray::number(process.pid()) + "/exe";
    const bool same = !path.isEmpty() && ::stat(path.toUtf8().constData(), &file) == 0
        && ::stat(exe.constData(), &executable) == 0 && sameFile(file, executable);
    return same && process.alive();
}

// The parent process id in /proc/<pid>/stat; 0 when unreadable.
pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses: the fields start after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields
        = close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : 0;
}

// The executable of the pinned process's parent, as the relay names it in its hello: the
// link's target, or nothing for a target that isn't UTF-8 or not ours to read. None when it
// can't be read surely.
std::optional<QString> launcherOf(const PinnedProcess &process)
{
    const pid_t parent = parentOf(process.pid());
    if (parent <= 1)
        return std::nullopt;
    const PinnedProcess pinnedParent(parent, pidfdOpen(parent));
    if (!pinnedParent.alive())
        return std::nullopt;
    const QByteArray exe = "/proc/" + QByteArray::number(parent) + "/exe";
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(exe.constData(), target.data(), size_t(target.size()));
    // Another user's program (the relay started through sudo) can't be read by the relay
    // either: it names none, and its answers last one session.
    const bool hidden = length < 0 && (errno == EACCES || errno == EPERM);
    if (!hidden && (length <= 0 || length >= target.size()))
        return std::nullopt;
    target.truncate(hidden ? 0 : length);
    // Still the parent, and still the same process, after the link was read.
    if (parentOf(process.pid()) != parent || !pinnedParent.alive() || !process.alive())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString program = decoder(target);
    return decoder.hasError() ? QString() : program;
}

// The socket file the process made last, removed when the process exits without stop(). Plain
// data, since the exit handler must not depend on objects being destroyed meanwhile.
struct MadeSocket
{
    char path[sizeof(sockaddr_un::sun_path)] = {};
    dev_t device = 0;
    ino_t inode = 0;
};
MadeSocket g_made;
std::mutex g_madeLock;
bool g_madeArmed = false;

void removeIfMade(const char *path, dev_t device, ino_t inode)
{
    struct stat found {};
    if (::lstat(path, &found) == 0 && found.st_dev == device && found.st_ino == inode)
        ::unlink(path);
}

void removeMadeSocketAtExit()
{
    const std::lock_guard guard(g_madeLock);
    if (g_madeArmed)
        removeIfMade(g_made.path, g_made.device, g_made.inode);
    g_madeArmed = false;
}

void rememberMadeSocket(const QByteArray &path, dev_t device, ino_t inode)
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(removeMadeSocketAtExit); });
    const std::lock_guard guard(g_madeLock);
    std::memset(g_made.path, 0, sizeof g_made.path);
    std::memcpy(g_made.path, path.constData(), std::min<size_t>(path.size(), sizeof g_made.path - 1));
    g_made.device = device;
    g_made.inode = inode;
    g_madeArmed = true;
}

void forgetMadeSocket(dev_t device, ino_t inode)
{
    const std::lock_guard guard(g_madeLock);
    if (g_made.device == device && g_made.inode == inode)
        g_madeArmed = false;
}

} // namespace

AssistantServer::ServerError::ServerError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

// What both threads share of one connection: its socket and the count of lines read but not
// yet taken by the worker.
struct AssistantServer::Link
{
    Link(int socket, const std::shared_ptr<std::atomic<int>> &open)
        : closer(socket, [open] { --*open; })
    { }

    SocketCloser closer;
    std::mutex lock;
    int queued = 0;
    qsizetype queuedBytes = 0;
    bool paused = false;

    // Whether reading pauses, once `lines` of `bytes` were queued. Under the lock.
    bool queueLines(qsizetype lines, qsizetype bytes)
    {
        queued += int(lines);
        queuedBytes += bytes;
        paused = queued >= maximumQueuedLines || queuedBytes > maximumQueuedBytes;
        return paused;
    }

    // Whether reading resumes, once a line of `bytes` was taken. Under the lock.
    bool takeLine(qsizetype bytes)
    {
        --queued;
        queuedBytes -= bytes;
        const bool resume
            = paused && queued <= maximumQueuedLines / 2 && queuedBytes <= maximumQueuedBytes / 2;
        if (resume)
            paused = false;
        return resume;
    }
};

// The server thread's side: accepting, peer checks, hellos and reading. Everything it finds
// goes to the server on the main thread as queued calls, in the order it was found.
class AssistantServer::Reading final : public QObject
{
public:
    Reading(AssistantServer *server, QString relayPath, std::shared_ptr<std::atomic<int>> open)
        : m_server(server)
        , m_relayPath(std::move(relayPath))
        , m_open(std::move(open))
        , m_buffer(65536, Qt::Uninitialized)
    { }

    void listen(int listener, quint64 generation)
    {
        m_listener = listener;
        m_generation = generation;
        m_acceptor = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
        connect(m_acceptor.get(), &QSocketNotifier::activated, this, [this] { acceptOne(); });
    }

    void stopAll()
    {
        m_acceptor.reset();
        m_listener = -1;
        while (!m_readers.empty())
            finish(m_readers.begin()->first, false);
    }

    void resume(quint64 id)
    {
        const auto found = m_readers.find(id);
        if (found != m_readers.end())
            found->second->notifier->setEnabled(true);
    }

private:
    struct Reader
    {
        std::shared_ptr<Link> link;
        QSocketNotifier *notifier = nullptr; // deleted later: it may be the one signalling
        LineBuffer lines {maximumLineBytes};
        QByteArray hello;
        bool helloSeen = false;
        // Held from the accept to the hello, which is checked against its parent.
        PinnedProcess relay;
    };

    template<typename Function>
    void toServer(Function function)
    {
        QMetaObject::invokeMethod(m_server, std::move(function), Qt::QueuedConnection);
    }

    void acceptOne()
    {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            return;
        PinnedProcess relay
            = m_open->load() < maximumConnections ? pinSocketPeer(socket) : PinnedProcess();
        if (!runsFile(relay, m_relayPath)) {
            ::close(socket);
            toServer([server = m_server] { server->addRefused(); });
            return;
        }
        ++*m_open;
        const quint64 id = ++m_nextID;
        auto reader = std::make_unique<Reader>();
        reader->link = std::make_shared<Link>(socket, m_open);
        reader->relay = std::move(relay);
        reader->notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(reader->notifier, &QSocketNotifier::activated, this, [this, id] { read(id); });
        m_readers.emplace(id, std::move(reader));
    }

    void read(quint64 id)
    {
        const auto found = m_readers.find(id);
        if (found == m_readers.end())
            return;
        Reader &reader = *found->second;
        // A few reads per event, so that one busy peer can't hold up the others.
        for (int round = 0; round < 16; ++round) {
            const ssize_t count = ::read(reader.link->closer.socket(), m_buffer.data(), size_t(m_buffer.size()));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (count <= 0) {
                finish(id, false);
                return;
            }
            QByteArray bytes(m_buffer.constData(), count);
            if (!reader.helloSeen) {
                reader.hello.append(bytes);
                const qsizetype end = reader.hello.indexOf('\n');
                if (end < 0 && reader.hello.size() <= maximumHelloBytes)
                    continue;
                const std::optional<QString> program
                    = end >= 0 && end <= maximumHelloBytes ? helloProgram(reader.hello.left(end)) : std::nullopt;
                // The hello may come from any process holding the socket: the server reads the
                // relay's parent itself, and the relay must still be the process that connected.
                if (!program || !runsFile(reader.relay, m_relayPath)
                    || launcherOf(reader.relay) != *program) {
                    finish(id, true);
                    return;
                }
                reader.relay.release();
                bytes = reader.hello.mid(end + 1);
                reader.hello.clear();
                reader.helloSeen = true;
                toServer([server = m_server, id, program = *program, link = reader.link,
                             generation = m_generation] { server->accepted(id, program, link, generation); });
            }
            const QList<QByteArray> lines = reader.lines.add(bytes);
            if (lines.isEmpty() && !reader.lines.overflowed())
                continue;
            bool pause = false;
            if (!lines.isEmpty()) {
                qsizetype lineBytes = 0;
                for (const QByteArray &line : lines)
                    lineBytes += line.size();
                {
                    const std::lock_guard guard(reader.link->lock);
                    pause = reader.link->queueLines(lines.size(), lineBytes);
                }
                toServer([server = m_server, id, lines] {
                    if (const std::shared_ptr<Connection> connection
                        = server->m_connections.value(id))
                        connection->addLines(lines);
                });
            }
            // The lines before an over-long one are still answered: the connection ends after them.
            if (reader.lines.overflowed()) {
                finish(id, false);
                return;
            }
            if (pause) {
                reader.notifier->setEnabled(false);
                return;
            }
        }
    }

    // Ends reading a connection; one that never passed its hello is closed unanswered.
    void finish(quint64 id, bool refuse)
    {
        auto node = m_readers.extract(id);
        Reader &reader = *node.mapped();
        reader.notifier->setEnabled(false);
        reader.notifier->deleteLater();
        if (reader.helloSeen) {
            toServer([server = m_server, id] {
                if (const std::shared_ptr<Connection> connection = server->m_connections.value(id))
                    connection->endInput();
            });
            reader.link->closer.readingDone();
            return;
        }
        reader.link->closer.readingDone();
        reader.link->closer.writingDone();
        if (refuse)
            toServer([server = m_server] { server->addRefused(); });
    }

    AssistantServer *const m_server;
    const QString m_relayPath;
    const std::shared_ptr<std::atomic<int>> m_open;
    int m_listener = -1;
    quint64 m_generation = 0;
    quint64 m_nextID = 0;
    std::unique_ptr<QSocketNotifier> m_acceptor;
    std::map<quint64, std::unique_ptr<Reader>> m_readers;
    QByteArray m_buffer;
};

AssistantServer::AssistantServer(
    QString socketPath, MakeSession makeSession, QString relayPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_makeSession(std::move(makeSession))
    , m_relayPath(std::move(relayPath))
    , m_open(std::make_shared<std::atomic<int>>(0))
{
    m_thread.setObjectName(QStringLiteral("Quillmoor assistant server"));
    m_reading = new Reading(this, m_relayPath, m_open);
    m_reading->moveToThread(&m_thread);
    m_thread.start();
}

AssistantServer::~AssistantServer()
{
    stop();
    m_thread.quit();
    m_thread.wait();
    delete m_reading;
}

void AssistantServer::start()
{
    if (m_listener >= 0)
        return;
    const QByteArray path = m_socketPath.toUtf8();
    const std::optional<AssistantChannel::Address> address
        = AssistantChannel::address(std::string_view(path.constData(), size_t(path.size())));
    if (!address)
        throw ServerError(QString::fromUtf8(AssistantChannel::pathTooLong.data(), qsizetype(AssistantChannel::pathTooLong.size())));
    struct stat relay {};
    if (m_relayPath.isEmpty() || ::stat(m_relayPath.toUtf8().constData(), &relay) != 0 || !S_ISREG(relay.st_mode))
        throw ServerError(QStringLiteral("The relay tool quillmoor-mcp isn't beside Quillmoor."));
    const auto cannotListen = [this](int error) {
        return ServerError(QStringLiteral("Couldn't listen at ") + m_socketPath + QStringLiteral(": ") + errorText(error));
    };

    // A socket left at the path goes only when nothing accepts on it: a live socket is another
    // Quillmoor's, and stays. Any other file is someone's, and stays too.
    struct stat existing {};
    if (::lstat(path.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            throw cannotListen(EEXIST);
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const bool live = probe >= 0
            && ::connect(probe, reinterpret_cast<const sockaddr *>(&address->address), address->length) == 0;
        const int error = errno;
        if (probe >= 0)
            ::close(probe);
        if (live)
            throw cannotListen(EADDRINUSE);
        if (error == ECONNREFUSED)
            ::unlink(path.constData());
    }

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        throw ServerError(QStringLiteral("No socket: ") + errorText(errno));
    // Born private: no moment in which another user could connect.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address->address), address->length);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        ::close(listener);
        throw cannotListen(bindError);
    }
    if (::listen(listener, 8) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        ::close(listener);
        throw cannotListen(error);
    }
    ::chmod(path.constData(), 0600);
    struct stat made {};
    if (::lstat(path.constData(), &made) == 0) {
        m_device = made.st_dev;
        m_inode = made.st_ino;
        rememberMadeSocket(path, m_device, m_inode);
    }
    m_listener = listener;
    QMetaObject::invokeMethod(m_reading, [reading = m_reading, listener, generation = m_generation] {
        reading->listen(listener, generation);
    }, Qt::BlockingQueuedConnection);
}

void AssistantServer::stop()
{
    QMetaObject::invokeMethod(m_reading, [reading = m_reading] { reading->stopAll(); },
        Qt::BlockingQueuedConnection);
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        removeIfMade(m_socketPath.toUtf8().constData(), m_device, m_inode);
        forgetMadeSocket(m_device, m_inode);
    }
    ++m_generation;
    const QHash<quint64, std::shared_ptr<Connection>> connections = std::exchange(m_connections, {});
    for (const std::shared_ptr<Connection> &connection : connections)
        connection->stop();
    if (!connections.isEmpty())
        emit connectionCountChanged();
}

bool AssistantServer::isOurRelay(int socket, const QString &relayPath)
{
    return runsFile(pinSocketPeer(socket), relayPath);
}

std::optional<QString> AssistantServer::helloProgram(const QByteArray &line)
{
    const std::optional<JSON> hello = JSON::tryParsing(line);
    const std::optional<JSON::Object> members = hello ? hello->object() : std::nullopt;
    if (!members || members->size() != 2)
        return std::nullopt;
    const JSON relay = members->value(QStringLiteral("quillmoor_relay"));
    const JSON program = members->value(QStringLiteral("program"));
    if (relay.intPayload() != 1 || program.type() != JSON::Type::string)
        return std::nullopt;
    return program.string();
}

void AssistantServer::accepted(
    quint64 id, const QString &program, const std::shared_ptr<Link> &link, quint64 generation)
{
    std::unique_ptr<MCPSession> session;
    if (generation == m_generation && m_listener >= 0) {
        try {
            session = m_makeSession();
        } catch (...) {
            // No session, no service: the peer sees its connection end.
        }
    }
    if (!session) {
        ::shutdown(link->closer.socket(), SHUT_RDWR);
        link->closer.writingDone();
        return;
    }
    session->setProgram(program);
    auto connection = std::make_shared<Connection>(
        std::shared_ptr<SocketCloser>(link, &link->closer), std::move(session));
    connection->onClose = [server = QPointer(this), id] {
        if (server)
            server->removeConnection(id);
    };
    connection->onLineTaken = [link, reading = QPointer<QObject>(m_reading), id](qsizetype bytes) {
        bool resume = false;
        {
            const std::lock_guard guard(link->lock);
            resume = link->takeLine(bytes);
        }
        if (resume && reading) {
            QMetaObject::invokeMethod(reading, [reading = static_cast<Reading *>(reading.data()), id] {
                reading->resume(id);
            }, Qt::QueuedConnection);
        }
    };
    m_connections.insert(id, connection);
    emit connectionCountChanged();
    connection->start();
}

void AssistantServer::addRefused()
{
    ++m_refused;
    emit refusedChanged();
}

void AssistantServer::removeConnection(quint64 id)
{
    if (m_connections.remove(id))
        emit connectionCountChanged();
}

#include "moc_AssistantServer.cpp"
