#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class Connection;
class MCPSession;

// The app's end of the assistant link: a Unix-domain socket that only Quillmoor's own relay,
// run by this user, may use. A server thread accepts, checks each peer and reads every
// connection; the first line of a connection must be the relay's hello, which names the
// program that started the relay. Each connection that passes gets its own protocol session
// from `makeSession`, fed on the main thread (Connection). Main thread only.
class AssistantServer final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int refused READ refused NOTIFY refusedChanged)
    Q_PROPERTY(int connectionCount READ connectionCount NOTIFY connectionCountChanged)

public:
    using MakeSession = std::function<std::unique_ptr<MCPSession>()>;

    // Why start() failed, as one sentence.
    class ServerError : public std::exception
    {
    public:
        explicit ServerError(QString message);
        [[nodiscard]] const QString &message() const { return m_message; }
        [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    private:
        QString m_message;
        QByteArray m_what;
    };

    // Bounds that keep one peer from exhausting the app.
    static constexpr qsizetype maximumLineBytes = 16 * 1024 * 1024;
    static constexpr qsizetype maximumHelloBytes = 8 * 1024;
    static constexpr int maximumQueuedLines = 1000;
    // Reading a connection pauses while its queued lines hold more than this.
    static constexpr qsizetype maximumQueuedBytes = 32 * 1024 * 1024;
    static constexpr int maximumConnections = 64;

    // `relayPath` is the quillmoor-mcp beside the app: the only program let in.
    AssistantServer(QString socketPath, MakeSession makeSession, QString relayPath,
        QObject *parent = nullptr);
    ~AssistantServer() override;

    [[nodiscard]] const QString &socketPath() const { return m_socketPath; }
    [[nodiscard]] bool isListening() const { return m_listener >= 0; }
    // Connections closed unanswered: a failed peer check or hello, or one too many.
    [[nodiscard]] int refused() const { return m_refused; }
    [[nodiscard]] int connectionCount() const { return int(m_connections.size()); }

    // Listens at the socket path; does nothing while listening. Throws ServerError.
    void start();
    // Stops listening, removes the socket file this server made and ends every connection:
    // workers finish the line in hand and write nothing more.
    void stop();

    // Whether the peer of an accepted socket is the relay at `relayPath`, run by this user:
    // its uid, then its executable's device and inode, with the process pinned so that its
    // id can't pass to another process meanwhile. Anything unreadable refuses. A connection is
    // checked so again when its hello arrives, and the hello's program must then be the
    // executable of that process's parent, as the server reads it.
    [[nodiscard]] static bool isOurRelay(int socket, const QString &relayPath);
    // The program a relay's hello line names; none when the line is no hello.
    [[nodiscard]] static std::optional<QString> helloProgram(const QByteArray &line);

signals:
    void refusedChanged();
    void connectionCountChanged();

private:
    class Reading;
    struct Link;

    void accepted(quint64 id, const QString &program, const std::shared_ptr<Link> &link,
        quint64 generation);
    void addRefused();
    void removeConnection(quint64 id);

    const QString m_socketPath;
    const MakeSession m_makeSession;
    const QString m_relayPath;
    int m_listener = -1;
    // The socket file this server made, so that only it is removed.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // Tells lines and connections accepted before a stop() from those after it.
    quint64 m_generation = 0;
    int m_refused = 0;
    QHash<quint64, std::shared_ptr<Connection>> m_connections;
    // Open connection sockets, counted on both threads.
    const std::shared_ptr<std::atomic<int>> m_open;
    QThread m_thread;
    Reading *m_reading = nullptr; // lives in m_thread; deleted when it ends
};
