/*
 * Drives AssistantServer through real Unix sockets, with the server and its clients mostly on one
 * thread. Peer is the client's end, and its waits run the event loop, without which the server's
 * sessions couldn't go on. The fixture gives the server a factory of sessions whose approval step
 * notes the calling program and then waits while ApprovalGate is closed, so a test can hold one
 * call and watch what queues behind it. A test starts the server, connects, sends the hello line
 * first and only then JSON-RPC lines. This executable plays the relay, so the program a hello has
 * to name is this process's parent.
 */
#include "ui/models/assistant/AssistantServer.h"

#include "core/assistant/MCPSession.h"
#include "core/model/Business.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <thread>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the relay names in its hello when this process starts it: its parent's executable.
QByteArray launcher()
{
    char target[PATH_MAX] = {};
    const QByteArray link = "/proc/" + QByteArray::number(::getppid()) + "/exe";
    // readlink() writes no terminating zero, so the length it returns bounds the copy. On failure
    // it returns -1 and the result is empty.
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// The test's side of one connection: non-blocking, pumping the event loop while it waits, so
// that the server's sessions on this same main thread go on.
class Peer
{
public:
    // Connects while the socket still blocks and makes it non-blocking afterwards, so the outcome
    // is settled when the constructor returns. A Unix connect needs only a place in the listener's
    // queue, not an accept, so it can be made from the thread the server lives on. A failure is
    // kept for connected() rather than thrown, as some tests expect one.
    explicit Peer(const QString &path)
        : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toUtf8();
        // The zeroed address supplies the terminating zero, so the path must be shorter than
        // sun_path's 108 bytes.
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::fcntl(m_socket, F_SETFL, O_NONBLOCK);
    }
    ~Peer() { ::close(m_socket); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] int socket() const { return m_socket; }

    // False once the server closed its end.
    bool send(const QByteArray &bytes)
    {
        // `written` marks where the next send resumes, since a non-blocking socket may take only
        // part of the bytes. When it is full, the loop runs events so that sessions on this thread
        // can go on and make room. After 20 s it gives up, and the last comparison then returns
        // false as well.
        qsizetype written = 0;
        const QDeadlineTimer deadline(20000);
        while (written < bytes.size() && !deadline.hasExpired()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
            // SIGPIPE would end the whole test program.
            const ssize_t count = ::send(m_socket, bytes.constData() + written,
                size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (count > 0)
                written += count;
            else if (count < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return written == bytes.size();
    }

    // Has to be the first line on a connection. The default names this process's parent, because
    // to the server this process is the relay and its parent the program that started it.
    void hello(const QByteArray &program = launcher())
    {
        send(R"({"program":")" + program + R"(","quillmoor_relay":1})" "\n");
    }

    // Closes only the sending half: the server sees the end of input while its replies can still
    // be read.
    void endInput() { ::shutdown(m_socket, SHUT_WR); }

    // The next line without its "\n"; "(end)" once the server closed, "(nothing)" when
    // nothing came in time.
    QByteArray line(int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            // Looked for before the end of the connection is considered, so lines that arrived
            // ahead of the close are still handed out one by one. An unfinished last line stays in
            // m_received and the caller gets "(end)".
            const qsizetype end = m_received.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_received.left(end);
                m_received.remove(0, end + 1);
                return line;
            }
            if (m_ended)
                return "(end)";
            if (deadline.hasExpired())
                return "(nothing)";
            pump();
        }
    }

    // Everything up to the server's end of the connection.
    QByteArray rest(int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_ended && !deadline.hasExpired())
            pump();
        // A time-out gives "(open)" rather than an empty array, so a test that expects "" passes
        // only if the server really closed without a word.
        return m_ended ? std::exchange(m_received, {}) : QByteArray("(open)");
    }

private:
    void pump()
    {
        // Events run before the read, so a reply the server writes in this round can be picked up
        // at once.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        char buffer[65536];
        // Zero bytes mean an orderly end, and an error other than "nothing yet" or an
        // interruption, such as a reset, counts as the end too. With nothing to read it sleeps
        // half a millisecond, so the waiting loops don't spin.
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0)
            m_received.append(buffer, count);
        else if (count == 0 || (errno != EAGAIN && errno != EINTR))
            m_ended = true;
        else
            ::usleep(500);
    }

    const int m_socket;
    bool m_connected = false;
    bool m_ended = false;
    QByteArray m_received;
};

QByteArray ping(int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":"ping"})";
}

// Compared byte for byte with what the server sends, so the order of the keys matters here: "id",
// "jsonrpc", "result".
QByteArray pong(int id)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"jsonrpc":"2.0","result":{}})";
}

// `replyBytes` asks ServerActions for a text of that length; 0 brings the short answer "found".
QByteArray callFindClients(int id, int replyBytes = 0)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id)
        + R"(,"method":"tools/call","params":{"name":"find_clients","arguments":{"bytes":)"
        + QByteArray::number(replyBytes) + "}}}";
}

// The condition is tried once more after the deadline, so one that came true in the last round of
// events still counts. With a condition that is always false this is a plain pause that keeps the
// event loop running, which several tests use between sends.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Given to the server as its relay: a Peer lives in this process or in a fork of it, and for both
// /proc/<pid>/exe leads to this same file.
QString testExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The same bytes as Peer::hello() sends, for tests that alter them or send them from a forked
// process.
QByteArray helloLine(const QByteArray &program)
{
    return R"({"program":")" + program + R"(","quillmoor_relay":1})" + '\n';
}

// A process running the relay (this test executable) connects and forks; its child, holding
// the socket, sends `firstBytes`, reads until the server closes and reports whether nothing
// came back (0), else 1. With `execAway` the connecting process replaces itself with another
// program before those bytes are sent. Only system calls in the forked processes.
int sentByAForkedChild(const QString &socketPath, const QByteArray &firstBytes, bool execAway)
{
    // The verdict comes through a pipe because the process that reads the socket is a grandchild,
    // which waitpid() here can't reach.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    // The address is filled in before the fork, so the forked processes needn't allocate memory
    // for it.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(
        address.sun_path, socketPath.toUtf8().constData(), size_t(socketPath.toUtf8().size()));
    // The inode of this executable, against which the grandchild later tells whether the relay has
    // become another program.
    struct stat relayFile {};
    ::stat("/proc/self/exe", &relayFile);
    const pid_t relay = ::fork();
    if (relay == 0) {
        // The relay itself connects, so the kernel records its process as the peer; the child
        // below only inherits the descriptor.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(2);
        // Read before the second fork, since the child needs its parent's number to look it up
        // under /proc.
        const pid_t relayID = ::getpid();
        char exe[64];
        std::snprintf(exe, sizeof exe, "/proc/%d/exe", int(relayID));
        if (::fork() == 0) {
            struct stat running {};
            // Waits until the relay's executable is another file, at most 2000 × 2.5 ms, or 5 s.
            // Without `execAway` the loop ends before its first round and the bytes go out at
            // once.
            for (int tries = 0; execAway && tries < 2000; ++tries) {
                if (::stat(exe, &running) == 0 && running.st_ino != relayFile.st_ino)
                    break;
                ::usleep(2500);
            }
            // A socket the server closed at once must not end this process by a signal.
            (void)::send(socket, firstBytes.constData(), size_t(firstBytes.size()), MSG_NOSIGNAL);
            char byte = 0;
            // Blocks until the server answers or closes. A reset counts as nothing received,
            // because that is how a close looks when the server left some of the sent bytes
            // unread.
            const ssize_t count = ::read(socket, &byte, 1);
            const char nothing
                = count == 0 || (count < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 0 : 1;
            (void)::write(report[1], &nothing, 1);
            ::_exit(0);
        }
        ::close(socket);
        // The process keeps its number but runs another file, and stays alive as "sleep" until the
        // SIGKILL below, so the server finds a living process with the wrong executable rather
        // than none.
        if (execAway) {
            // Time for the server to accept and check the relay first, as it does at once.
            ::usleep(200000);
            ::execl("/bin/sleep", "sleep", "30", static_cast<char *>(nullptr));
            ::_exit(3);
        }
        // Without the exec the relay must outlive its child's exchange; otherwise the refusal
        // could come from a dead peer instead of from what the hello says.
        int status = 0;
        ::wait(&status);
        ::_exit(0);
    }
    ::close(report[1]);
    // The event loop doesn't run during this wait, so a verdict comes in time only if the server
    // can refuse without the main thread. If the relay fails to connect, it exits and the pipe's
    // last writing end closes; poll() then wakes, the read gets no byte and the result is -1
    // without waiting out the 20 s.
    struct pollfd ready {report[0], POLLIN, 0};
    char nothing = -1;
    if (::poll(&ready, 1, 20000) == 1 && ::read(report[0], &nothing, 1) != 1)
        nothing = -1;
    ::close(report[0]);
    ::kill(relay, SIGKILL);
    ::waitpid(relay, nullptr, 0);
    return nothing;
}

// Why start() failed; "(started)" when it didn't.
QString startFailure(AssistantServer &server)
{
    // Turns the exception into text, so a test can compare the reason for a failure in one
    // expectation.
    try {
        server.start();
    } catch (const AssistantServer::ServerError &error) {
        return error.message();
    }
    return QStringLiteral("(started)");
}

// This process's resident memory.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line gives the size in KiB after its label: from "VmRSS:  2048 kB" mid(6) and
        // trimmed() leave "2048 kB", the first word is 2048, and the result is 2097152 bytes.
        // Without such a line the function returns -1.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// find_clients answers "found", or a text of its "bytes" argument's length.
class ServerActions : public AssistantActions
{
public:
    using AssistantActions::AssistantActions;

    // Runs at the start of a call whose "busy" argument isn't 0; the fixture uses it to put "call"
    // into `events`.
    std::function<void()> onBusyCall;

protected:
    QCoro::Task<std::optional<ToolResult>> run(QString name, JSON arguments) override
    {
        if (name == u"find_clients") {
            // An argument that is missing or isn't a number ends up as 0, so a plain find_clients
            // call neither sleeps nor makes a long text.
            const int64_t bytes = arguments[QStringLiteral("bytes")].value_or(JSON()).intValue().value_or(0);
            if (const int64_t busy
                = arguments[QStringLiteral("busy")].value_or(JSON()).intValue().value_or(0)) {
                // Work that holds the main thread, as a long read does.
                if (onBusyCall)
                    onBusyCall();
                // Sleeps instead of awaiting a timer: a co_await would give the thread back to the
                // event loop, and the test of timers between calls would then prove nothing.
                std::this_thread::sleep_for(std::chrono::milliseconds(busy));
            }
            co_return ToolResult {bytes > 0 ? QString(bytes, u'x') : QStringLiteral("found")};
        }
        co_return co_await AssistantActions::run(std::move(name), std::move(arguments));
    }
};

} // namespace

// Holds tool calls at the approval while closed.
class ApprovalGate : public QObject
{
    Q_OBJECT

public:
    // Read by the approval step in makeSession() when a call arrives and again after each
    // opened(). A test closes it by setting it directly and lets the held calls go with open().
    bool closed = false;
    void open()
    {
        // Cleared before the signal, because a waiting approval looks at `closed` again as it
        // resumes; the other way round it would go back to waiting for a signal that has already
        // passed.
        closed = false;
        emit opened();
    }

signals:
    void opened();
};

class AssistantServerTest : public ::testing::Test
{
protected:
    // Serves as the server's session factory. The session's tools are ServerActions on the
    // in-memory store, with a fixed locale so that the machine's own settings play no part.
    std::unique_ptr<MCPSession> makeSession()
    {
        auto actions = std::make_unique<ServerActions>(
            store.context(), Business::current(store.context(), QLocale(QStringLiteral("en_US"))));
        actions->onBusyCall = [this] { events.append(QStringLiteral("call")); };
        auto session = std::make_unique<MCPSession>(std::move(actions));
        session->setAuthorize([this](MCPSession::ClientInfo client,
                                  AssistantTool) -> QCoro::Task<std::optional<QString>> {
            // Noted before the gate is looked at, so `programs` growing tells a test that a call
            // has reached its approval even while it is held there.
            programs.append(client.program);
            while (gate.closed)
                co_await qCoro(&gate, &ApprovalGate::opened);
            // No text means no objection: the call goes on to ServerActions.
            co_return std::nullopt;
        });
        return session;
    }

    // Returned without being started, so a test can prepare the path or expect start() to fail.
    // The factory captures the fixture, so the server must be gone before the fixture is.
    std::unique_ptr<AssistantServer> server(const QString &relay = testExecutable())
    {
        return std::make_unique<AssistantServer>(socketPath, [this] { return makeSession(); }, relay);
    }

    // The connection's worker waits at the approval of a first call, so that lines queue.
    bool holdTheWorker(Peer &peer)
    {
        // Closed before anything is sent, or the call could slip through. The call takes id 0,
        // which leaves the ids from 1 up to the test, and the gate stays closed on return: the
        // test has to open it.
        gate.closed = true;
        peer.hello();
        peer.send(callFindClients(0) + '\n');
        return waitFor([&] { return programs.size() == 1; });
    }

    [[nodiscard]] bool isSocket(const QString &path) const
    {
        struct stat found {};
        // lstat() doesn't follow a symbolic link, so a link to a socket doesn't count as one.
        return ::lstat(path.toUtf8().constData(), &found) == 0 && S_ISSOCK(found.st_mode);
    }

    InMemoryStore store;
    // What the main thread ran, in order.
    QStringList events;
    ApprovalGate gate;
    // One entry per approval asked for, holding the program the session was told its client is.
    QStringList programs;
    QTemporaryDir folder;
    // Built from `folder`, so it must be declared after it.
    QString socketPath = folder.filePath(QStringLiteral("s"));
};

TEST_F(AssistantServerTest, start_refuses_what_it_cannot_use_and_makes_no_file)
{
    // One byte too many: sun_path has 108 bytes and needs one for the terminating zero, so 107 is
    // the longest usable path. With a folder path of 27 characters the sum is 27 + 1 + 80 = 108.
    const QString longPath = folder.path() + u'/' + QString(107 - folder.path().size(), u'x');
    ASSERT_EQ(longPath.toUtf8().size(), 108);
    const struct
    {
        QString path;
        QString relay;
        QString message;
    } rows[] = {
        {longPath, testExecutable(), QStringLiteral("The socket path is too long.")},
        {socketPath, folder.filePath(QStringLiteral("quillmoor-mcp")),
            QStringLiteral("The relay tool quillmoor-mcp isn't beside Quillmoor.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        AssistantServer server(row.path, [this] { return makeSession(); }, row.relay);

        try {
            server.start();
            ADD_FAILURE() << "started";
        } catch (const AssistantServer::ServerError &error) {
            EXPECT_EQ(error.message(), row.message);
        }

        EXPECT_FALSE(QFile::exists(row.path));
        EXPECT_FALSE(server.isListening());
    }
}

TEST_F(AssistantServerTest, replaces_a_stale_socket_and_makes_a_private_socket)
{
    {
        // Binding creates the file, and closing the descriptor doesn't remove it, which leaves
        // what a crashed server would: a socket file with nobody listening.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.toUtf8().constData());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(stale);
    }
    {
        const std::unique_ptr<AssistantServer> made = server();

        made->start();
        made->start(); // listening already: nothing changes

        struct stat found {};
        ASSERT_EQ(::lstat(socketPath.toUtf8().constData(), &found), 0);
        EXPECT_TRUE(S_ISSOCK(found.st_mode));
        // The mask keeps the permission bits, including set-user-ID and sticky, and drops the file
        // type that st_mode also holds.
        EXPECT_EQ(found.st_mode & 07777, 0600u);
        Peer peer(socketPath);
        peer.hello();
        peer.send(ping(1) + '\n');
        EXPECT_EQ(peer.line(), pong(1));

        made->stop();

        EXPECT_FALSE(QFile::exists(socketPath));
        // The earlier Peer is still open here, so this and the count below show that stop() ends
        // existing connections as well as turning new ones away.
        EXPECT_FALSE(Peer(socketPath).connected());
        EXPECT_EQ(made->connectionCount(), 0);
    }
}

TEST_F(AssistantServerTest, keeps_a_regular_file_at_the_path_and_fails)
{
    QFile file(socketPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    file.close();
    const std::unique_ptr<AssistantServer> made = server();

    // The reason tells the two kinds of occupied path apart: "File exists" for a file that isn't a
    // socket, "Address already in use" for a socket somebody listens on.
    EXPECT_EQ(startFailure(*made),
        QStringLiteral("Couldn't listen at ") + socketPath + QStringLiteral(": File exists"));
    // A stop() after a failed start must leave the path alone, since the file there isn't the
    // server's; the content read back below proves it.
    made->stop();

    EXPECT_FALSE(made->isListening());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "notes");
}

TEST_F(AssistantServerTest, keeps_a_live_socket_and_fails)
{
    const std::unique_ptr<AssistantServer> first = server();
    first->start();
    struct stat before {};
    // The inode is kept because a path alone wouldn't show a replacement: a socket removed and
    // made anew would have the same name.
    ASSERT_EQ(::lstat(socketPath.toUtf8().constData(), &before), 0);
    const std::unique_ptr<AssistantServer> second = server();

    EXPECT_EQ(startFailure(*second),
        QStringLiteral("Couldn't listen at ") + socketPath
            + QStringLiteral(": Address already in use"));
    // The second server never got the path, so its stop() must not take away the first one's
    // socket.
    second->stop();

    struct stat after {};
    ASSERT_EQ(::lstat(socketPath.toUtf8().constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    Peer peer(socketPath);
    peer.hello();
    peer.send(ping(1) + '\n');
    EXPECT_EQ(peer.line(), pong(1));
}

TEST_F(AssistantServerTest, removes_only_the_socket_it_made)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    // Swaps the server's socket for a regular file while it still listens, so at stop() the path
    // no longer leads to what the server made.
    ASSERT_TRUE(QFile::remove(socketPath));
    QFile replacement(socketPath);
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.close();

    made->stop();

    EXPECT_TRUE(QFile::exists(socketPath));
    EXPECT_FALSE(isSocket(socketPath));
}

TEST_F(AssistantServerTest, a_process_ending_without_stop_leaves_no_socket)
{
    // Needs a process of its own, because std::exit() would end the test program.
    const int status = ChildProcess::runInChild([this] {
        AssistantServer made(socketPath, [] { return std::unique_ptr<MCPSession>(); }, testExecutable());
        made.start();
        // Leaves at once with 3 as the sign that there was no socket to clean up; otherwise the
        // check for a missing file would pass without having tested anything.
        if (!isSocket(socketPath))
            ::_exit(3);
        // std::exit() runs the exit handlers but doesn't destroy local objects, so `made` never
        // reaches its destructor and the socket has to be removed some other way.
        std::exit(0);
    });

    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 3);
    EXPECT_FALSE(QFile::exists(socketPath));
}

TEST_F(AssistantServerTest, serves_only_the_relay_it_was_given)
{
    const QString copy = folder.filePath(QStringLiteral("copy-of-the-relay"));
    // The copy has the same bytes but is another file. The peer runs the first one, so equal
    // content alone must not get it served.
    ASSERT_TRUE(QFile::copy(testExecutable(), copy));
    const std::unique_ptr<AssistantServer> strict = server(copy);
    strict->start();
    Peer peer(socketPath);

    peer.hello();
    peer.send(ping(1) + '\n');

    EXPECT_EQ(peer.rest(), "");
    // The peer can see the close before the counter has moved, so the count is waited for rather
    // than read once.
    EXPECT_TRUE(waitFor([&] { return strict->refused() == 1; }));
    EXPECT_EQ(strict->connectionCount(), 0);
}

TEST_F(AssistantServerTest, refuses_another_user_by_uid)
{
    // Only root may become another user, so elsewhere this case can't be made.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    // A QTemporaryDir is open to its owner alone. Unless the folder and, below, the socket are
    // opened up, the file system would turn the other user away and the server's own check would
    // never be reached.
    ASSERT_EQ(::chmod(folder.path().toUtf8().constData(), 0755), 0);
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    ASSERT_EQ(::chmod(socketPath.toUtf8().constData(), 0666), 0);

    // The child is the test executable too: only its user differs.
    const pid_t child = ChildProcess::startChild([this] {
        // The group goes first: once the user is no longer root, setgid() isn't allowed. The exit
        // codes tell the failures apart: 2 for changing the user, 3 for connecting, 4 for getting
        // an answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        Peer peer(socketPath);
        if (!peer.connected())
            ::_exit(3);
        peer.hello();
        peer.send(ping(1) + '\n');
        // The socket is made blocking again for this read, so that the child waits for the
        // server's close instead of getting EAGAIN.
        char byte = 0;
        ::fcntl(peer.socket(), F_SETFL, 0);
        // Closed with the hello unread, the end may come as a reset.
        const ssize_t count = ::read(peer.socket(), &byte, 1);
        ::_exit(count == 0 || (count < 0 && errno == ECONNRESET) ? 0 : 4);
    });

    EXPECT_TRUE(waitFor([&] { return made->refused() == 1; }));
    const int status = ChildProcess::waitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(made->connectionCount(), 0);
}

TEST_F(AssistantServerTest, the_peer_check_wants_the_relay_alive_and_run_by_us)
{
    // The test listens by itself, without a server, to get accepted sockets it can hand to
    // isOurRelay() directly.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.toUtf8().constData());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    const auto acceptOne = [listener] { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); };

    Peer alive(socketPath);
    // Accepted before the child connects, since accept takes connections in the order they came
    // and the two sockets must not be mixed up.
    const int aliveSocket = acceptOne();
    // The child connects and ends. Its connection stays in the listener's queue, so the accept
    // that follows gets a socket whose peer process is gone.
    const int status = ChildProcess::runInChild([this] { (void)Peer(socketPath).connected(); });
    const int goneSocket = acceptOne();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(AssistantServer::isOurRelay(aliveSocket, testExecutable()));
    EXPECT_FALSE(AssistantServer::isOurRelay(aliveSocket, folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(AssistantServer::isOurRelay(goneSocket, testExecutable()));
    ::close(aliveSocket);
    ::close(goneSocket);
    ::close(listener);
}

TEST_F(AssistantServerTest, the_hello_names_the_program_and_nothing_else_opens_a_connection)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    {
        Peer peer(socketPath);
        peer.hello();
        peer.send(callFindClients(1) + '\n');
        EXPECT_EQ(peer.line(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"found","type":"text"}],"isError":false}})");
        // The program named in the hello is what the approval step is told.
        EXPECT_EQ(programs, QStringList({QString::fromUtf8(launcher())}));
    }

    // An accepted hello holds a "program" that names the launcher and a "quillmoor_relay" of 1,
    // and nothing else. The rows depart from that with another program, a request in its place,
    // excessive length, another number, a value of the wrong type, an extra key and an empty line.
    const QByteArray refusedFirstLines[] = {
        helloLine("/opt/agent/bin/agent").chopped(1), // not what started this relay
        ping(1),
        R"({"program":")" + QByteArray(9 * 1024, 'a') + R"(","quillmoor_relay":1})",
        QByteArray(9 * 1024, 'a'), // and no line end yet
        R"({"program":"/bin/x","quillmoor_relay":2})",
        R"({"program":7,"quillmoor_relay":1})",
        R"({"program":"/bin/x","quillmoor_relay":1,"more":true})",
        "",
    };
    int refusedSoFar = 0;
    for (const QByteArray &first : refusedFirstLines) {
        SCOPED_TRACE(first.left(60).toStdString());
        Peer peer(socketPath);

        // A correct ping follows each first line, so the lack of a pong shows that the connection
        // ended rather than that the bad line was skipped. The row of bare a's gets no "\n" of its
        // own: its line runs on into the ping.
        peer.send(first + (first.startsWith("aaa") ? "" : "\n") + ping(2) + '\n');

        EXPECT_EQ(peer.rest(), "");
        // Exactly one more than before, so a connection counted twice would fail here.
        EXPECT_TRUE(waitFor([&] { return made->refused() == refusedSoFar + 1; }));
        refusedSoFar = made->refused();
    }
    EXPECT_TRUE(waitFor([&] { return made->connectionCount() == 0; }));
}

TEST_F(AssistantServerTest, refuses_a_hello_from_a_child_of_the_relay_or_after_it_changed_program)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    const QByteArray request = ping(1) + '\n';
    const struct
    {
        const char *name;
        QByteArray program;
        // With true the hello names the right parent, so only the relay's changed executable can
        // cause the refusal. The relay was still the right program when it connected, so a check
        // made at accept alone would let this row through.
        bool execAway;
    } rows[] = {
        // The connecting relay's parent is this test executable; its child names another program.
        {"forked child names another program", "/usr/bin/claude-desktop", false},
        {"forked child names the relay's parent, after the relay became another program",
            testExecutable().toUtf8(), true},
    };
    int refusedSoFar = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);

        // 0 means that the child got no byte back; -1, for a child that never reported, fails as
        // well.
        EXPECT_EQ(
            sentByAForkedChild(socketPath, helloLine(row.program) + request, row.execAway), 0);

        EXPECT_TRUE(waitFor([&] { return made->refused() == refusedSoFar + 1; }));
        refusedSoFar = made->refused();
    }
    // The relay's own connection, from a process that started it, is still served.
    Peer peer(socketPath);
    peer.hello();
    peer.send(request);
    EXPECT_EQ(peer.line(), pong(1));
    EXPECT_EQ(made->refused(), refusedSoFar);
}

TEST_F(AssistantServerTest, frames_one_message_per_line)
{
    // The id is null because none could be read from a line that isn't JSON.
    const QByteArray unparsable
        = R"({"error":{"code":-32700,"message":"That isn't JSON."},"id":null,"jsonrpc":"2.0"})";
    const struct
    {
        const char *name;
        // Each entry is sent by itself, with a pause after it. `replies` is everything the server
        // sends up to its close, so a reply too many fails as surely as a missing one.
        QList<QByteArray> reads;
        QByteArray replies;
    } rows[] = {
        {"two in one read", {ping(1) + '\n' + ping(2) + '\n'}, pong(1) + '\n' + pong(2) + '\n'},
        {"one over three reads", {R"({"jsonrpc":"2.0",)", R"("id":3,"meth)", R"(od":"ping"})" "\n"}, pong(3) + '\n'},
        {"CRLF", {ping(4) + "\r\n"}, pong(4) + '\n'},
        {"blank lines", {"\n   \n\r\n \r \n" + ping(5) + '\n'}, pong(5) + '\n'},
        {"a tab alone", {"\t\n"}, unparsable + '\n'},
        {"no line end at the end", {ping(6) + '\n' + ping(7)}, pong(6) + '\n'},
        {"a notification, then a request",
            {R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + ping(8) + '\n'}, pong(8) + '\n'},
    };
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Peer peer(socketPath);
        peer.hello();

        for (const QByteArray &bytes : row.reads) {
            peer.send(bytes);
            // Keeps the loop running for 30 ms so that the server can take in each piece before
            // the next; without the pause the pieces could arrive as one read.
            waitFor([] { return false; }, 30);
        }
        // Ends the input so that the server finishes and closes, which rest() waits for. In the
        // row without a last line end, ping 7 is dropped at this point and only pong 6 comes back.
        peer.endInput();

        EXPECT_EQ(peer.rest(), row.replies);
    }
    EXPECT_TRUE(waitFor([&] { return made->connectionCount() == 0; }));
}

TEST_F(AssistantServerTest, a_connection_waits_for_its_own_calls_only)
{
    const std::unique_ptr<AssistantServer> made = server();
    QList<int> counts;
    QObject::connect(made.get(), &AssistantServer::connectionCountChanged, made.get(),
        [&] { counts.append(made->connectionCount()); });
    made->start();
    gate.closed = true;
    Peer a(socketPath);
    Peer b(socketPath);
    a.hello();
    b.hello();

    // The ping needs no approval, yet it has to wait behind the held call, since a connection's
    // lines are answered in order.
    a.send(callFindClients(1) + '\n' + ping(2) + '\n');
    ASSERT_TRUE(waitFor([&] { return programs.size() == 1; }));
    // Sent only once the first connection is known to be held, so its answer proves that
    // connections don't wait for one another.
    b.send(ping(3) + '\n');

    EXPECT_EQ(b.line(), pong(3));
    EXPECT_EQ(a.line(200), "(nothing)");
    gate.open();
    EXPECT_EQ(a.line(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"found","type":"text"}],"isError":false}})");
    EXPECT_EQ(a.line(), pong(2));
    a.endInput();
    EXPECT_EQ(a.rest(), "");
    EXPECT_TRUE(waitFor([&] { return made->connectionCount() == 1; }));
    b.endInput();
    EXPECT_EQ(b.rest(), "");
    EXPECT_TRUE(waitFor([&] { return made->connectionCount() == 0; }));
    // One signal for each change: both connections opening, then each one ending.
    EXPECT_EQ(counts, QList<int>({1, 2, 1, 0}));
}

TEST_F(AssistantServerTest, calls_waiting_at_once_let_the_windows_timers_run_between_them)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    Peer a(socketPath);
    Peer b(socketPath);
    a.hello();
    b.hello();
    // Due again whenever a call has held the thread: one tick between any two calls.
    QTimer window;
    window.setTimerType(Qt::PreciseTimer);
    window.setInterval(1);
    QObject::connect(&window, &QTimer::timeout, &window, [this] {
        // Ticks in a row are kept as one, so the list stays short however long the waits are.
        // While `events` is empty the index is -1, for which value() gives an empty string, and
        // the first tick is recorded.
        if (events.value(events.size() - 1) != u"tick")
            events.append(QStringLiteral("tick"));
    });
    window.start();
    // Each call holds the thread for 4 ms against the timer's 1 ms, so the timer is due by the
    // time the call ends.
    const auto busyCall = [](int id) {
        return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id)
            + R"(,"method":"tools/call","params":{"name":"find_clients","arguments":{"busy":4}}})"
            + '\n';
    };

    // Lines sent in one go, on one connection and on two.
    a.send(busyCall(1) + busyCall(2) + busyCall(3));
    b.send(busyCall(4) + busyCall(5));
    // The comma after the number makes the match exact: "id":1, isn't found in a reply to 10.
    for (int id : {1, 2, 3})
        EXPECT_TRUE(a.line().contains(R"("id":)" + QByteArray::number(id) + ','));
    for (int id : {4, 5})
        EXPECT_TRUE(b.line().contains(R"("id":)" + QByteArray::number(id) + ','));

    EXPECT_EQ(events.count(QStringLiteral("call")), 5);
    // Two calls with no timer between them would stand side by side as "call call"; a good run
    // reads like "tick call tick call".
    EXPECT_FALSE(events.join(u' ').contains(QStringLiteral("call call"))) << events.join(u' ').toStdString();
}

TEST_F(AssistantServerTest, a_huge_reply_to_a_slow_reader_leaves_the_app_running)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    Peer peer(socketPath);
    peer.hello();
    // Far more than the socket takes at once, so the server has to write it in many pieces while
    // the reader catches up.
    const int replyBytes = 20 * 1000 * 1000;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start();

    peer.send(callFindClients(1, replyBytes) + '\n');
    QByteArray received;
    std::atomic<bool> done {false};
    // Reads on a thread of its own so that the main thread is left to the server and the timer.
    // `received` belongs to this thread until join(), and only `done` is shared before that.
    std::thread reader([&] {
        char buffer[65536];
        // Takes at most 64 KiB and then rests for 1 ms: 20,000,000 bytes need at least 306 reads,
        // so over 0.3 s. A 5 ms timer on a free main thread has time for some 60 ticks, well above
        // the 20 asked for.
        while (!received.endsWith('\n')) {
            struct pollfd ready {peer.socket(), POLLIN, 0};
            ::poll(&ready, 1, 1000);
            const ssize_t count = ::recv(peer.socket(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (count == 0)
                break;
            if (count > 0)
                received.append(buffer, count);
            ::usleep(1000);
        }
        done = true;
    });
    const int ticksBefore = ticks;
    waitFor([&] { return done.load(); }, 60000);
    reader.join();

    EXPECT_GT(ticks - ticksBefore, 20);
    ASSERT_TRUE(received.endsWith("}\n"));
    const JSON reply = JSON::parsing(received.chopped(1));
    // Follows result, content, first entry, text. A missing step yields an empty value instead of
    // a failure on the way, so a reply of the wrong shape shows up as a size of 0.
    const QString text = reply[QStringLiteral("result")]
                             .value_or(JSON())[QStringLiteral("content")]
                             .value_or(JSON())
                             .array()
                             .value_or(JSON::Array())
                             .value(0)[QStringLiteral("text")]
                             .value_or(JSON())
                             .string()
                             .value_or(QString());
    EXPECT_EQ(text.size(), replyBytes);
}

TEST_F(AssistantServerTest, an_overlong_line_ends_its_connection)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    Peer peer(socketPath);
    peer.hello();

    peer.send(ping(1) + '\n');
    EXPECT_EQ(peer.line(), pong(1));
    // The last line is one byte over the limit and has no "\n", so the server must act on the
    // length so far and not wait for the line's end.
    peer.send(
        ping(2) + '\n' + ping(3) + '\n' + QByteArray(AssistantServer::maximumLineBytes + 1, ' '));

    // Lines that came before the over-long one are answered first.
    EXPECT_EQ(peer.rest(), pong(2) + '\n' + pong(3) + '\n');
    EXPECT_TRUE(waitFor([&] { return made->connectionCount() == 0; }));
}

TEST_F(AssistantServerTest, a_long_queue_pauses_reading_and_loses_nothing)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    Peer peer(socketPath);
    ASSERT_TRUE(holdTheWorker(peer));

    // Three times what the queue may hold, so reading has to pause while the first call is held.
    const int lines = 3 * AssistantServer::maximumQueuedLines;
    for (int batch = 0; batch < lines / 100; ++batch) {
        QByteArray bytes;
        // Ids run on across the batches, 1 to 100, then 101 to 200, so that order and completeness
        // can be checked at the end.
        for (int i = 1; i <= 100; ++i)
            bytes += ping(batch * 100 + i) + '\n';
        ASSERT_TRUE(peer.send(bytes));
        waitFor([] { return false; }, 10);
    }
    // Gives the server time to read as much as it is going to before the unread rest is measured.
    waitFor([] { return false; }, 200);

    // What the server left unread still sits in the socket.
    int unread = 0;
    // For a Unix socket this counts the bytes sent that the other side hasn't read yet.
    ASSERT_EQ(::ioctl(peer.socket(), SIOCOUTQ, &unread), 0);
    EXPECT_GT(unread, 0);
    gate.open();
    // Answers the call with id 0 from holdTheWorker(), which comes before the pings queued behind
    // it.
    EXPECT_EQ(peer.line(), R"({"id":0,"jsonrpc":"2.0","result":{"content":[{"text":"found","type":"text"}],"isError":false}})");
    for (int id = 1; id <= lines; ++id) {
        const QByteArray line = peer.line();
        // Stops at the first wrong line: after a lost one, the rest would differ as well, or each
        // would wait out its 10 s.
        if (line != pong(id)) {
            ADD_FAILURE() << "line " << id << ": " << line.toStdString();
            break;
        }
    }
}

TEST_F(AssistantServerTest, a_flood_of_long_lines_waits_in_the_socket_not_in_the_app)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    Peer peer(socketPath);
    ASSERT_TRUE(holdTheWorker(peer));
    const QByteArray head = R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"pad":")";
    // The 3 allows for the closing quote and braces, so the line has exactly 15 × 1024 × 1024 =
    // 15,728,640 bytes before its "\n".
    QByteArray line = head + QByteArray(15 * 1024 * 1024 - head.size() - 3, 'x') + "\"}}\n";
    // Measured after the line is built, so the test's own 15 MiB don't count as growth.
    const qint64 before = residentBytes();

    // 48 lines of 15 MiB, never reading a reply, from a thread that gives up once the
    // socket has taken nothing for a second.
    std::atomic<qint64> written {0};
    std::atomic<bool> done {false};
    // Works on the bare socket because Peer::send() runs the event loop, which is the main
    // thread's part here.
    std::thread writer([&] {
        for (int i = 0; i < 48 && !done; ++i) {
            for (qsizetype offset = 0; offset < line.size() && !done;) {
                struct pollfd ready {peer.socket(), POLLOUT, 0};
                // Waits only 50 ms at a time, so the thread soon notices `done` when the socket
                // stays full.
                if (::poll(&ready, 1, 50) != 1)
                    continue;
                const ssize_t count = ::send(peer.socket(), line.constData() + offset,
                    size_t(line.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count > 0) {
                    offset += count;
                    written += count;
                } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
                    done = true;
                }
            }
        }
        done = true;
    });
    qint64 peak = before;
    // No real count is -1, so the first round counts as progress and starts the second of
    // stillness afresh.
    qint64 lastWritten = -1;
    QDeadlineTimer still(1000);
    const QDeadlineTimer limit(120000);
    while (!done && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sampled in every round, since memory may be given back before the end and a single
        // reading would miss the peak.
        peak = std::max(peak, residentBytes());
        if (written != lastWritten) {
            lastWritten = written;
            still.setRemainingTime(1000);
        } else if (still.hasExpired()) {
            done = true;
        }
    }
    done = true;
    writer.join();

    // Had every byte been taken, the server would have gone on reading without bound.
    EXPECT_LT(written.load(), 48ll * line.size());
    // Growth may reach the queue's own limit plus 100 MB for whatever else the process needs; the
    // whole flood would be 720 MiB.
    EXPECT_LT(peak - before, AssistantServer::maximumQueuedBytes + 100ll * 1000 * 1000)
        << "from " << before << " to " << peak << " with " << written.load() << " bytes sent";
    // Stopped before the gate opens, so the held call doesn't resume into a server still at work
    // on a queue of pings whose replies nobody reads.
    made->stop();
    gate.open();
}

TEST_F(AssistantServerTest, refuses_connections_beyond_the_limit)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < AssistantServer::maximumConnections; ++i) {
        peers.push_back(std::make_unique<Peer>(socketPath));
        peers.back()->hello();
    }
    // All places must be seen as taken before one more connects, or it could still find one free.
    ASSERT_TRUE(waitFor([&] { return made->connectionCount() == AssistantServer::maximumConnections; }));

    Peer oneTooMany(socketPath);
    oneTooMany.hello();

    EXPECT_EQ(oneTooMany.rest(), "");
    EXPECT_TRUE(waitFor([&] { return made->refused() == 1; }));
    EXPECT_EQ(made->connectionCount(), AssistantServer::maximumConnections);
    peers.front()->endInput();
    ASSERT_EQ(peers.front()->rest(), "");
    // The next peer connects only after the count has dropped; any earlier it could be refused for
    // a place not yet given back.
    ASSERT_TRUE(waitFor([&] { return made->connectionCount() == AssistantServer::maximumConnections - 1; }));
    Peer next(socketPath);
    next.hello();
    next.send(ping(1) + '\n');
    EXPECT_EQ(next.line(), pong(1));
}

TEST_F(AssistantServerTest, stop_lets_the_line_in_hand_finish_and_writes_nothing_more)
{
    const std::unique_ptr<AssistantServer> made = server();
    made->start();
    gate.closed = true;
    Peer peer(socketPath);
    peer.hello();
    peer.send(callFindClients(1) + '\n' + ping(2) + '\n');
    // Now the call is held at its approval and the ping waits behind it, the state in which stop()
    // is to be tried.
    ASSERT_TRUE(waitFor([&] { return programs.size() == 1; }));

    made->stop();
    // The held call resumes only after the server has stopped, so it can finish but its reply must
    // not be sent. The empty rest below covers the queued ping as well.
    gate.open();

    EXPECT_EQ(peer.rest(), "");
    EXPECT_EQ(made->connectionCount(), 0);
}

#include "AssistantServerTest.moc"
