#pragma once

// The assistant link end to end, for the benchmarks that time it: the app's assistant side in
// this process (the real AssistantsModel, AppAssistantHost over a DocumentsModel, and the
// AssistantServer that lets in only the built quillmoor-mcp) on a copy of the large library,
// and clients that each start a real relay and talk to it through its standard streams: the
// protocol SDK's own client in Node, as an assistant app does, or a bare line client from a
// thread of this process.

#include "core/assistant/AssistantAccess.h"
#include "core/assistant/MCPSession.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/Store.h"
#include "core/values/JSON.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"

#include "bench/support/BenchLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace AssistantLink {

using Clock = std::chrono::steady_clock;

// One relay process, driven from one thread: a request line goes to its input, the reply line
// comes from its output.
class RelayClient
{
public:
    RelayClient(const std::string &relay, const std::string &socket)
    {
        int input[2];
        int output[2];
        // Close-on-exec: another relay started meanwhile must not hold these ends open.
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> variables;
        for (char **entry = environ; *entry; ++entry) {
            if (std::string(*entry).rfind("QUILLMOOR_ASSISTANT_SOCKET=", 0) != 0)
                variables.emplace_back(*entry);
        }
        variables.push_back("QUILLMOOR_ASSISTANT_SOCKET=" + socket);
        std::vector<char *> environment;
        for (std::string &variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = relay;
        char *arguments[] = {program.data(), nullptr};
        const int failed = ::posix_spawn(
            &m_pid, relay.c_str(), &actions, nullptr, arguments, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        if (failed != 0)
            throw std::runtime_error("the relay did not start");
    }
    ~RelayClient() { (void)finish(); }
    RelayClient(const RelayClient &) = delete;
    RelayClient &operator=(const RelayClient &) = delete;

    // Writes the line and reads the next reply line; empty when the relay ended.
    QByteArray request(const QByteArray &line)
    {
        QByteArray bytes = line + '\n';
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t count
                = ::write(m_input, bytes.constData() + written, size_t(bytes.size() - written));
            if (count <= 0)
                return {};
            written += count;
        }
        return readLine();
    }

    QByteArray readLine()
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t count = ::read(m_output, chunk, sizeof chunk);
            if (count <= 0)
                return {};
            m_buffer.append(chunk, count);
        }
    }

    // Ends the input; the replies still owed can be read.
    void closeInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

    // Ends the input and waits for the relay: its exit status, -1 when it did not end well.
    int finish()
    {
        if (m_pid <= 0)
            return m_status;
        closeInput();
        ::close(m_output);
        int status = 0;
        m_status
            = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    QByteArray m_buffer;
};

inline QByteArray callLine(qint64 id, const QString &tool, const JSON &arguments)
{
    return JSON::fromPairs(
        {{QStringLiteral("jsonrpc"), JSON("2.0")}, {QStringLiteral("id"), JSON(id)},
            {QStringLiteral("method"), JSON("tools/call")},
            {QStringLiteral("params"),
                JSON::fromPairs({{QStringLiteral("name"), JSON(tool)},
                    {QStringLiteral("arguments"), arguments}})}})
        .encoded(false);
}

inline QByteArray methodLine(qint64 id, const char *method)
{
    return JSON::fromPairs(
        {{QStringLiteral("jsonrpc"), JSON("2.0")}, {QStringLiteral("id"), JSON(id)},
            {QStringLiteral("method"), JSON(method)}})
        .encoded(false);
}

inline QByteArray initializeLine(qint64 id, const QString &client)
{
    return JSON::fromPairs(
        {{QStringLiteral("jsonrpc"), JSON("2.0")}, {QStringLiteral("id"), JSON(id)},
            {QStringLiteral("method"), JSON("initialize")},
            {QStringLiteral("params"),
                JSON::fromPairs({{QStringLiteral("protocolVersion"), JSON("2025-11-25")},
                    {QStringLiteral("clientInfo"),
                        JSON::fromPairs({{QStringLiteral("name"), JSON(client)},
                            {QStringLiteral("version"), JSON("1.0")}})}})}})
        .encoded(false);
}

// The large library (BenchLibrary::fillDocuments, of `documents` documents the first time),
// made once and saved by a store that is closed again; each Host works on a copy of it.
inline QString libraryTemplate(int documents)
{
    static QTemporaryDir folder;
    static const bool made = [documents] {
        Store store(DataModel::model(), Store::Location::directory(folder.path()),
            BenchLibrary::quietStore());
        BenchLibrary::fillDocuments(store.viewContext(), documents);
        store.save();
        return true;
    }();
    Q_UNUSED(made);
    return folder.path();
}

// The app's assistant side over a fresh copy of the large library, listening in a private
// folder of its own. Assistants are on with every right, and every assistant is allowed.
struct Host
{
    explicit Host(int documentCount = BenchLibrary::documentCount)
        : Host(libraryTemplate(documentCount))
    { }

    // Over a copy of the saved library in the folder `library`, which no store has open.
    explicit Host(const QString &library)
    {
        QDir().mkpath(data.filePath(QStringLiteral("data")));
        for (const QString &name : QDir(library).entryList(QDir::Files))
            QFile::copy(QDir(library).filePath(name),
                QDir(data.filePath(QStringLiteral("data"))).filePath(name));
        store = std::make_unique<Store>(DataModel::model(),
            Store::Location::directory(data.filePath(QStringLiteral("data"))),
            BenchLibrary::quietStore());
        business = Business::current(
            store->viewContext(), QLocale(QLocale::English, QLocale::UnitedStates));
        navigator = std::make_unique<Navigator>(&settings);
        documents = std::make_unique<DocumentsModel>(
            store->viewContext(), business, navigator.get(),
            [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
            std::make_unique<ContinuousTimer>());
        host = std::make_unique<AppAssistantHost>(documents.get(), navigator.get());
        assistants = std::make_unique<AssistantsModel>(
            store->viewContext(), business, &settings, data.filePath(QStringLiteral("data")));
        assistants->setHost(host.get());
        assistants->setEnabled(true);
        assistants->setAccess(AssistantAccess::everything);
        AssistantsModel::askApproval()
            = [](QString, QString, AssistantAccess) -> QCoro::Task<bool> {
            co_return true;
        };
        server = std::make_unique<AssistantServer>(
            socketPath(),
            [this] {
                std::unique_ptr<MCPSession> session = assistants->makeSession();
                if (wrapSession)
                    wrapSession(*session);
                return session;
            },
            relayPath());
        server->start();
    }
    ~Host()
    {
        server->stop();
        server.reset();
        assistants.reset();
        host.reset();
        documents.reset();
    }

    static QString relayPath() { return QStringLiteral(QUILLMOOR_BENCH_RELAY); }
    [[nodiscard]] QString socketPath() const { return runtime.filePath(QStringLiteral("s")); }

    // Turns the event loop until `done` holds (asked every millisecond).
    static void serveUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }

    QTemporaryDir data;
    QTemporaryDir runtime;
    QSettings settings {data.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<Store> store;
    Business *business = nullptr;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<DocumentsModel> documents;
    std::unique_ptr<AppAssistantHost> host;
    std::unique_ptr<AssistantsModel> assistants;
    // Set before the first connection: may add to each session's hooks.
    std::function<void(MCPSession &)> wrapSession;
    std::unique_ptr<AssistantServer> server;
};

using ToolHook = std::function<void(const AssistantTool &)>;

inline QCoro::Task<std::optional<QString>> authorizeWatched(MCPSession::Authorize inner,
    ToolHook started, MCPSession::ClientInfo client, AssistantTool tool)
{
    std::optional<QString> refusal = co_await inner(client, tool);
    started(tool);
    co_return refusal;
}

// Adds to a session's hooks: `started` once a call was allowed and its tool is about to run,
// `finished` once the call was recorded.
inline void watchTools(MCPSession &session, ToolHook started, ToolHook finished)
{
    session.setAuthorize(
        [inner = session.authorize(), started](MCPSession::ClientInfo client, AssistantTool tool) {
            return authorizeWatched(inner, started, std::move(client), std::move(tool));
        });
    session.setDidCall([inner = session.didCall(), finished](const MCPSession::ClientInfo &client,
                           const AssistantTool &tool, const ToolResult &result) {
        if (inner)
            inner(client, tool, result);
        finished(tool);
    });
}

// Calls of get_money_overview one after another through one real relay, each timed from the
// request line written to the reply line read; the host's event loop turns meanwhile.
struct MoneyOverviewRun
{
    std::vector<qint64> roundTrips; // microseconds
    QByteArray failure; // empty when every call answered without an error
};

inline MoneyOverviewRun timeMoneyOverview(Host &host, int calls)
{
    MoneyOverviewRun run;
    std::atomic<bool> done = false;
    std::thread client([&] {
        RelayClient relay(host.relayPath().toStdString(), host.socketPath().toStdString());
        if (relay.request(initializeLine(0, QStringLiteral("bench"))).isEmpty())
            run.failure = "no answer to initialize";
        const JSON none = JSON(JSON::Object());
        for (int i = 1; i <= calls && run.failure.isEmpty(); ++i) {
            const QByteArray line = callLine(i, QStringLiteral("get_money_overview"), none);
            const auto start = Clock::now();
            const QByteArray reply = relay.request(line);
            run.roundTrips.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                    .count());
            if (!reply.contains(R"("isError":false)"))
                run.failure = reply.left(400);
        }
        if (relay.finish() != 0 && run.failure.isEmpty())
            run.failure = "the relay did not end well";
        done = true;
    });
    Host::serveUntil([&] { return done.load(); });
    client.join();
    return run;
}

// Whether the SDK's client was installed with the build (npm was there).
inline bool hasSDKClient()
{
#ifdef QUILLMOOR_BENCH_NODE
    return QFile::exists(QStringLiteral(QUILLMOOR_BENCH_NODE));
#else
    return false;
#endif
}

// Calls of get_money_overview one after another as an assistant app makes them: the protocol
// SDK's own client starts a real relay, connects and lists the tools, then calls, each timed by
// the client from the call to its result in hand. The host's event loop turns meanwhile.
// The first `sdkUntimedCalls` go untimed: in a new Node the SDK's paths are compiled as they
// first run (tens of milliseconds over the first two calls), once in an assistant app's life.
constexpr int sdkUntimedCalls = 10;

inline MoneyOverviewRun timeMoneyOverviewWithSDK(Host &host, int calls)
{
    MoneyOverviewRun run;
#ifdef QUILLMOOR_BENCH_NODE
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET"), host.socketPath());
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(QUILLMOOR_BENCH_NODE),
        {QStringLiteral(QUILLMOOR_BENCH_SDK_OVERVIEW), Host::relayPath(), QString::number(calls),
            QString::number(sdkUntimedCalls)});
    if (!client.waitForStarted()) {
        run.failure = "Node did not start";
        return run;
    }
    Host::serveUntil([&] { return client.state() == QProcess::NotRunning; });
    for (const QByteArray &line : client.readAllStandardOutput().split('\n')) {
        if (line.startsWith("call "))
            run.roundTrips.push_back(line.mid(5).toLongLong());
        else if (line.startsWith("failed "))
            run.failure = line.mid(7);
    }
    if (run.failure.isEmpty()
        && (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0))
        run.failure = "the SDK's client did not end well";
    if (run.failure.isEmpty() && run.roundTrips.size() != size_t(calls))
        run.failure = "the SDK's client timed too few calls";
#else
    Q_UNUSED(host);
    Q_UNUSED(calls);
    run.failure = "the SDK's client is not installed (no npm when the build was configured)";
#endif
    return run;
}

// The value at `share` (0.5 for the median) of sorted microseconds, in milliseconds.
inline double percentile(const std::vector<qint64> &sorted, double share)
{
    if (sorted.empty())
        return 0;
    const size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return double(sorted[index]) / 1000.0;
}

} // namespace AssistantLink
