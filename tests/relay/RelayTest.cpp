/*
 * Runs the built relay as a child process and checks the bytes it carries between its standard
 * streams and a Unix socket, its exit status and its error text. The fixture keeps the socket, a
 * copy of the relay with a fake app beside it, and a fake service manager in temporary folders of
 * their own. Tests that play the server by hand open a Listener before they start the relay, and
 * take the hello line before anything else. Launch tests leave the socket absent and then read the
 * files the fake app wrote. The last test joins the relay to the real AssistantServer.
 */
#include "core/assistant/MCPSession.h"
#include "core/model/Business.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ChildProcess.h"
#include "ui/models/assistant/AssistantServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString relayProgram = QStringLiteral(QUILLMOOR_RELAY);
const QString socketVariable = QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET");

// The relay names the program that started it in its hello. QProcess starts it straight from this
// process, so the name to expect is the path that /proc/self/exe links to.
QString ownExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The hello is compared byte for byte, so key order and the lack of spaces count. The newline is
// left out because readLine() drops it, and the path goes in unescaped, which suits only paths
// that need no JSON escaping.
QByteArray helloOf(const QString &program)
{
    return R"({"program":")" + program.toUtf8() + R"(","quillmoor_relay":1})";
}

// A plain listening socket, as a server of the test's own.
class Listener
{
public:
    // A failure is kept in m_listening instead of being thrown, so a test can assert on
    // listening(). Binding creates the socket file; the destructor closes the descriptor but
    // leaves that file to the temporary folder's removal.
    explicit Listener(const QString &path)
        : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.toUtf8().constData());
        m_listening = ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_socket, 8) == 0;
    }
    ~Listener() { ::close(m_socket); }

    [[nodiscard]] bool listening() const { return m_listening; }

    // The next connection; -1 when none came in time.
    [[nodiscard]] int accept(int timeoutMs = 10000) const
    {
        // The poll bounds the wait: a relay that never connects gives -1 and a failed test instead
        // of a hang in accept4.
        struct pollfd ready {m_socket, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1)
            return -1;
        // Close-on-exec keeps child processes started later from inheriting the connection, which
        // would hold it open after the test closed its own end.
        return ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    const int m_socket;
    bool m_listening = false;
};

// Reads one line ("\n" dropped) from a blocking socket, byte by byte so that nothing after it
// is taken.
QByteArray readLine(int socket)
{
    // The loop also stops at the end of the stream or on an error, so an empty result can mean an
    // empty line or a peer that has gone.
    QByteArray line;
    char byte = 0;
    while (::read(socket, &byte, 1) == 1 && byte != '\n')
        line.append(byte);
    return line;
}

// The default status of -1 stands for a relay that had to be killed. It equals none of the
// expected results, so a timeout fails the comparison.
struct Ended
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;

    bool operator==(const Ended &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Ended.
// Output is cut to 200 bytes because some tests carry far more; errors are short and shown whole.
void PrintTo(const Ended &ended, std::ostream *out)
{
    *out << "status " << ended.exitCode << ", output \"" << ended.output.left(200).toStdString()
         << "\", errors \"" << ended.errors.toStdString() << '"';
}

} // namespace

class RelayTest : public ::testing::Test
{
protected:
    RelayTest() { ::chmod(runtime.path().toUtf8().constData(), 0700); }

    // The environment of the relay: this test's runtime folder, a place for windows, and the
    // socket variable only when given.
    QProcessEnvironment environment(const std::optional<QString> &socket) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed first, so that a value inherited from whoever runs the tests can't reach the
        // relay when the caller passes no socket.
        environment.remove(socketVariable);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // An optional holding an empty string still sets the variable. "Set but empty" and "not
        // set" are different cases for the relay: only the second may launch the app.
        if (socket)
            environment.insert(socketVariable, *socket);
        return environment;
    }

    void start(QProcess &relay, const std::optional<QString> &socket, const QString &program = relayProgram)
    {
        relay.setProcessEnvironment(environment(socket));
        // The arguments mean nothing to the relay; passing them in these tests shows that it runs
        // the same with them.
        relay.start(program, {QStringLiteral("ignored"), QStringLiteral("--arguments")});
        ASSERT_TRUE(relay.waitForStarted());
    }

    // Waits for the end before reading. QProcess gathers the output while it waits, so a relay
    // that writes a lot isn't held up by a full pipe.
    static Ended ended(QProcess &relay, int timeoutMs = 20000)
    {
        if (!relay.waitForFinished(timeoutMs)) {
            relay.kill();
            // The second wait collects the killed process, so that the QProcess isn't destroyed
            // while its child still runs.
            relay.waitForFinished();
            return {};
        }
        return {relay.exitCode(), relay.readAllStandardOutput(), relay.readAllStandardError()};
    }

    Ended runToEnd(const std::optional<QString> &socket, const QString &program = relayProgram,
        int timeoutMs = 20000)
    {
        QProcess relay;
        start(relay, socket, program);
        relay.closeWriteChannel();
        return ended(relay, timeoutMs);
    }

    // The relay as assistant apps built on the protocol's SDK start it: HOME, LOGNAME, PATH,
    // SHELL, TERM and USER only (and this test's runtime folder, so that the socket is its
    // own). PATH leads to `tools`, where a stand-in for the service manager may be.
    Ended runBare(const QString &program)
    {
        QProcessEnvironment bare;
        // A variable missing from the test's own environment gets "x", so the set of names stays
        // the same wherever the tests run.
        for (const char *name : {"LOGNAME", "SHELL", "TERM", "USER"})
            bare.insert(QString::fromLatin1(name), qEnvironmentVariable(name, QStringLiteral("x")));
        bare.insert(QStringLiteral("HOME"), QStringLiteral("/home/relay-test"));
        // `tools` comes first, so a fake systemctl there is found before the system's.
        bare.insert(QStringLiteral("PATH"), tools.path() + QStringLiteral(":/usr/bin:/bin"));
        bare.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess relay;
        relay.setProcessEnvironment(bare);
        relay.start(program, {});
        EXPECT_TRUE(relay.waitForStarted());
        relay.closeWriteChannel();
        return ended(relay);
    }

    // A `systemctl` in `tools` that runs `script` (shell) for any arguments.
    void fakeServiceManager(const QByteArray &script)
    {
        // Opening for writing truncates the file, so a test can call this again for each of its
        // rows.
        QFile file(QDir(tools.path()).filePath(QStringLiteral("systemctl")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // A copy of the relay in a folder of its own with `app` written beside it as "quillmoor"
    // (none when empty), made executable unless said otherwise; the copy's path.
    QString relayBesideApp(const QByteArray &app, bool executable = true)
    {
        // The relay looks for the app beside its own executable, hence the copy. QFile::copy never
        // overwrites: a second call in one test needs the old copy removed first.
        const QString relay = apps.filePath(QStringLiteral("quillmoor-mcp"));
        EXPECT_TRUE(QFile::copy(relayProgram, relay));
        if (!app.isEmpty()) {
            QFile file(apps.filePath(QStringLiteral("quillmoor")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(app);
            file.close();
            if (executable)
                file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return relay;
    }

    // A Python program that writes its arguments, where its standard streams go and whether it
    // leads its own session into "marker" beside itself; then, when `listens`, it listens at
    // the default socket path after half a second and says "hi" to the first peer after its
    // hello line.
    static QByteArray fakeApp(bool listens)
    {
        // Both files are written and closed before the script goes on to listen. A test that has
        // received "hi" can therefore read them whole.
        QByteArray script = "#!" QUILLMOOR_PYTHON3 R"(
import os, socket, sys, time
here = os.path.dirname(os.path.realpath(__file__))
streams = [os.readlink("/proc/self/fd/%d" % n) for n in (0, 1, 2)]
with open(os.path.join(here, "marker"), "w") as marker:
    marker.write(" ".join(sys.argv[1:]) + "\n" + " ".join(streams) + "\n" + str(os.getsid(0) == os.getpid()) + "\n")
with open(os.path.join(here, "environment"), "w") as environment:
    for name in ("DISPLAY", "HOME", "GREETING"):
        environment.write(name + "=" + repr(os.environ.get(name)) + "\n")
)";
        if (listens) {
            // The delay keeps the path absent for at least half a second after the app starts, so
            // the relay gets through only by trying again. The path must match defaultPath.
            script += R"(time.sleep(0.5)
path = os.environ["XDG_RUNTIME_DIR"].rstrip("/") + "/com.brell.brindle.mcp"
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(1)
peer, _ = server.accept()
peer.makefile("rb").readline()
peer.sendall(b"hi\n")
peer.close()
os.unlink(path)
)";
        }
        return script;
    }

    [[nodiscard]] QByteArray marker() const
    {
        // "(none)" tells an app that never ran from one that left an empty file.
        QFile file(apps.filePath(QStringLiteral("marker")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // What the fake app found in its environment, one "NAME='value'" line each.
    [[nodiscard]] QByteArray appEnvironment() const
    {
        QFile file(apps.filePath(QStringLiteral("environment")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // The folders are declared before the paths below because members are initialised in
    // declaration order and the paths are made from `runtime`.
    QTemporaryDir runtime;
    QTemporaryDir apps;
    QTemporaryDir tools;
    QString socketPath = runtime.filePath(QStringLiteral("s"));
    QString defaultPath = runtime.filePath(QStringLiteral("com.brell.brindle.mcp"));
};

TEST_F(RelayTest, says_hello_first_then_copies_bytes_unchanged_both_ways)
{
    Listener listener(socketPath);
    ASSERT_TRUE(listener.listening());
    QProcess relay;
    start(relay, socketPath);
    const int server = listener.accept();
    ASSERT_GE(server, 0);
    // Written by the echo thread and read by the test only after join(), so it needs no lock. The
    // echo has a thread of its own because sending and echoing must go on together: otherwise full
    // buffers would stop both sides.
    QByteArray hello;
    // Echoes what comes after the hello in the pieces it arrives in, then ends the connection.
    std::thread echo([server, &hello] {
        hello = readLine(server);
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(server, buffer, sizeof buffer)) > 0) {
            if (::write(server, buffer, size_t(count)) != count)
                break;
        }
        ::close(server);
    });

    QByteArray sent;
    for (int piece = 0; piece < 40; ++piece) {
        // bounded(70000) gives 0 to 69999, so a piece has 1 to 70000 bytes. The larger ones exceed
        // the echo's 4096-byte buffer many times over and arrive split.
        QByteArray bytes(1 + int(QRandomGenerator::global()->bounded(70000)), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        sent += bytes;
        relay.write(bytes);
        relay.waitForBytesWritten();
    }
    // The length is given because the text begins with a NUL, where a plain C string would end.
    // These bytes make sure that NUL, line endings and a byte invalid in UTF-8 are in every run.
    sent += QByteArray("\0\r\n\xff", 4);
    relay.write(QByteArray("\0\r\n\xff", 4));
    relay.closeWriteChannel();
    const Ended end = ended(relay);
    // The thread ends when its read sees the relay's end of input. Had the relay been killed for
    // lateness, its closed socket would end the read as well, so this doesn't hang.
    echo.join();

    EXPECT_EQ(hello, helloOf(ownExecutable()));
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.errors, "");
    EXPECT_EQ(end.output.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of random bytes; the
    // size check above gives the first hint.
    EXPECT_TRUE(end.output == sent);
}

TEST_F(RelayTest, a_reply_after_the_end_of_input_still_arrives)
{
    Listener listener(socketPath);
    QProcess relay;
    start(relay, socketPath);
    const int server = listener.accept();
    ASSERT_GE(server, 0);

    relay.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    relay.closeWriteChannel();
    relay.waitForBytesWritten();
    (void)readLine(server);
    const QByteArray request = readLine(server);
    char byte = 0;
    // A read of 0 shows that the relay has passed the end of its input on by closing only its
    // sending direction: the reply written next still has to reach its output.
    const ssize_t afterRequest = ::read(server, &byte, 1); // the relay's end of input
    const QByteArray reply = R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n";
    EXPECT_EQ(::write(server, reply.constData(), size_t(reply.size())), reply.size());
    ::close(server);

    EXPECT_EQ(request, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(afterRequest, 0);
    EXPECT_EQ(ended(relay), (Ended {0, reply, ""}));
}

TEST_F(RelayTest, ends_well_when_either_side_goes)
{
    Listener listener(socketPath);
    {
        SCOPED_TRACE("the server closes");
        QProcess relay;
        start(relay, socketPath);
        const int server = listener.accept();
        (void)readLine(server);
        ::close(server);

        // The relay's standard input is still open here, so it has to end because of the closed
        // connection alone.
        EXPECT_EQ(ended(relay), (Ended {0, "", ""}));
    }
    {
        SCOPED_TRACE("the assistant stops reading");
        // Its standard output is a pipe whose reader has already gone; the shell passes on
        // the relay's status.
        QProcess relay;
        relay.setProcessEnvironment(environment(socketPath));
        // The program path after the script becomes "$0". A pipeline's own status would be that of
        // `true`, so the script exits with PIPESTATUS[0], the relay's.
        relay.start(QStringLiteral("/bin/bash"),
            {QStringLiteral("-c"), QStringLiteral(R"("$0" | true; exit "${PIPESTATUS[0]}")"), relayProgram});
        const int server = listener.accept();
        ASSERT_GE(server, 0);
        (void)readLine(server);
        // The relay may close the connection before it has taken all of this. MSG_NOSIGNAL makes
        // the send fail then, where SIGPIPE would end the test process.
        const QByteArray reply(200000, 'x');

        (void)::send(server, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);

        // Checked before the server closes its end, so it is the failed output that ends the relay
        // and not a closed connection.
        EXPECT_EQ(ended(relay), (Ended {0, "", ""}));
        ::close(server);
    }
}

TEST_F(RelayTest, a_socket_named_by_the_environment_launches_nothing)
{
    // A socket address holds 108 bytes including the final NUL, so 107 is the longest path. With a
    // runtime path of 20 characters this makes 20 + 1 + 87 = 108, one too many.
    const QString tooLong = runtime.path() + u'/' + QString(107 - runtime.path().size(), u'x');
    ASSERT_EQ(tooLong.toUtf8().size(), 108);
    // A working app lies beside the relay, so a missing marker means that the relay chose not to
    // start it.
    const QString relay = relayBesideApp(fakeApp(true));
    const struct
    {
        const char *name;
        QString variable;
        QByteArray errors;
    } rows[] = {
        {"a silent path", socketPath, "quillmoor-mcp: nothing is listening at " + socketPath.toUtf8() + '\n'},
        {"set but empty", QString(), "quillmoor-mcp: nothing is listening at " + defaultPath.toUtf8() + '\n'},
        {"too long", tooLong, "quillmoor-mcp: the socket path is too long: " + tooLong.toUtf8() + '\n'},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);

        const Ended end = runToEnd(row.variable, relay);

        EXPECT_EQ(end, (Ended {1, "", row.errors}));
        ::usleep(200000);
        // The pause above gives an app started in the background time to leave its marker.
        EXPECT_EQ(marker(), "(none)");
    }
}

TEST_F(RelayTest, starts_the_app_beside_it_in_the_background_and_waits_for_it)
{
    const QString relay = relayBesideApp(fakeApp(true));

    const Ended end = runToEnd(std::nullopt, relay);

    EXPECT_EQ(end, (Ended {0, "hi\n", ""}));
    // The marker's lines are the app's arguments, its three standard streams and whether it leads
    // a session, which detaches it from the relay's.
    EXPECT_EQ(marker(), "--background\n/dev/null /dev/null /dev/null\nTrue\n");
}

TEST_F(RelayTest, a_bare_environment_starts_the_app_with_the_desktop_sessions_display)
{
    const QString relay = relayBesideApp(fakeApp(true));
    // Exit 3 or 4 tells the relay nothing but failure, so a wrong argument or a missing runtime
    // folder shows as a failed start. The shell's double quotes turn the last line into
    // GREETING=$'tab\there \'quoted\'', the quoted form the relay has to decode.
    fakeServiceManager(R"([ "$*" = "--user show-environment" ] || exit 3
[ -n "$XDG_RUNTIME_DIR" ] || exit 4
echo "DISPLAY=:7"
echo "HOME=/home/session"
echo "GREETING=\$'tab\\there \\'quoted\\''"
)");

    const Ended end = runBare(relay);

    EXPECT_EQ(end, (Ended {0, "hi\n", ""}));
    // DISPLAY and GREETING come from the session, while HOME keeps the value the relay already
    // had. The script writes Python's repr, which uses double quotes for GREETING because the text
    // contains single ones.
    EXPECT_EQ(appEnvironment(),
        "DISPLAY=':7'\nHOME='/home/relay-test'\nGREETING=\"tab\\there 'quoted'\"\n");
}

TEST_F(RelayTest, says_so_when_no_desktop_session_is_found)
{
    const struct
    {
        const char *name;
        // The first script prints a display and then fails, so the status must count above the
        // output. The last sleeps longer than the 20 seconds ended() allows, so the relay has to
        // give up by itself.
        QByteArray serviceManager; // shell
    } rows[] = {
        {"the service manager fails", "echo DISPLAY=:7\nexit 1\n"},
        {"no display in the session", "echo LANG=C\n"},
        {"no answer in time", "sleep 30\n"},
    };
    const QString relay = relayBesideApp(fakeApp(true));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fakeServiceManager(row.serviceManager);

        const Ended end = runBare(relay);

        EXPECT_EQ(end,
            (Ended {1, "",
                "quillmoor-mcp: No desktop session was found to open Quillmoor in. Open Quillmoor, "
                "then try again.\n"}));
        EXPECT_EQ(marker(), "(none)");
    }
}

TEST_F(RelayTest, says_so_when_the_app_cannot_be_started)
{
    const bool installed = QFile::exists(QStringLiteral(QUILLMOOR_INSTALLED_APP));
    const struct
    {
        const char *name;
        QByteArray app;
        bool executable;
    } rows[] = {
        {"missing", {}, true},
        {"not executable", fakeApp(true), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.app.isEmpty() && installed)
            continue; // the installed app would be started in its place
        QFile::remove(apps.filePath(QStringLiteral("quillmoor")));
        // Removed because relayBesideApp() can't copy over the relay of the row before. In the
        // first row there is nothing to remove, and the result is ignored.
        QFile::remove(apps.filePath(QStringLiteral("quillmoor-mcp")));
        const QString relay = relayBesideApp(row.app, row.executable);

        const Ended end = runToEnd(std::nullopt, relay);

        EXPECT_EQ(end, (Ended {1, "", "quillmoor-mcp: Quillmoor isn't installed, or couldn't be opened.\n"}));
    }
}

TEST_F(RelayTest, gives_up_when_the_started_app_never_listens)
{
    const QString relay = relayBesideApp(fakeApp(false));
    QElapsedTimer timer;
    timer.start();

    // The limit is well above the relay's own wait of about half a minute, so that the relay gives
    // up and isn't killed. This fake app exits once its files are written, and the relay waits on
    // regardless.
    const Ended end = runToEnd(std::nullopt, relay, 60000);

    EXPECT_EQ(end, (Ended {1, "", "quillmoor-mcp: Quillmoor didn't answer. Open it, and check Settings \u203A AI.\n"}));
    EXPECT_GE(timer.elapsed(), 29000);
    EXPECT_EQ(marker(), "--background\n/dev/null /dev/null /dev/null\nTrue\n");
}

TEST_F(RelayTest, refuses_another_users_socket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    QTemporaryDir open;
    // The child gives up root before it binds, so the folder must let other users create files.
    ASSERT_EQ(::chmod(open.path().toUtf8().constData(), 0777), 0);
    const QString path = open.filePath(QStringLiteral("s"));
    // The child's status tells whether anything reached it: 0 when nothing did.
    const pid_t child = ChildProcess::startChild([&path] {
        // The group is changed first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        Listener listener(path);
        // Status 0 needs a connection that closed without sending a byte, so the relay must check
        // the owner before it says hello. No peer in time, or any byte received, gives 5.
        const int peer = listener.accept(20000);
        char byte = 0;
        ::_exit(peer >= 0 && ::read(peer, &byte, 1) == 0 ? 0 : 5);
    });
    // Waits up to 400 × 10 ms = 4 seconds for the child's socket file to appear.
    for (int i = 0; i < 400 && !QFile::exists(path); ++i)
        ::usleep(10000);

    const Ended end = runToEnd(path);

    EXPECT_EQ(end, (Ended {1, "", "quillmoor-mcp: the socket at " + path.toUtf8() + " belongs to another user\n"}));
    const int status = ChildProcess::waitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(RelayTest, carries_a_session_with_the_assistant_server)
{
    InMemoryStore store;
    Business *business = Business::current(store.context(), QLocale(QStringLiteral("en_US")));
    QStringList programs;
    AssistantServer server(socketPath, [&] {
        auto session = std::make_unique<MCPSession>(std::make_unique<AssistantActions>(store.context(), business));
        // Every tool call is turned down with this text, which should come back as the tool's
        // error result; the program noted is the one the relay's hello named.
        session->setAuthorize([&programs](MCPSession::ClientInfo client, AssistantTool)
                                  -> QCoro::Task<std::optional<QString>> {
            programs.append(client.program);
            co_return QStringLiteral("Not now.");
        });
        return session;
    }, relayProgram);
    server.start();
    QProcess relay;
    start(relay, socketPath);

    relay.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":"codex"}}})" "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n"
                R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"find_clients"}})" "\n");
    relay.closeWriteChannel();
    // The server's sessions run on this thread: wait by turning the event loop.
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // ended() would block this thread in waitForFinished(), and the server could then never
    // answer.
    while (relay.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        output += relay.readAllStandardOutput();
    }
    output += relay.readAllStandardOutput();

    const QList<QByteArray> lines = output.split('\n');
    // Four messages went in, but the notification gets no reply: three reply lines, and the empty
    // piece after the last newline, make four.
    ASSERT_EQ(lines.size(), 4) << output.toStdString();
    const JSON initialized = JSON::parsing(lines[0]);
    EXPECT_EQ(initialized[QStringLiteral("id")], JSON(1));
    EXPECT_EQ(initialized[QStringLiteral("result")].value_or(JSON())[QStringLiteral("protocolVersion")], JSON("2025-06-18"));
    EXPECT_EQ(lines[1], R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(lines[2], R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"Not now.","type":"text"}],"isError":true}})");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(relay.exitCode(), 0);
    EXPECT_EQ(programs, QStringList({ownExecutable()}));
    EXPECT_EQ(server.refused(), 0);
    EXPECT_EQ(server.connectionCount(), 0);
}
