#pragma once

#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantTool.h"
#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The server side of the Model Context Protocol for one assistant connection: takes one
// JSON-RPC 2.0 message at a time and answers with one message or nothing. It never fails
// toward its caller; malformed traffic becomes an error response, and a refused or failing
// tool call an ordinary result marked as an error. Main thread only; the connection hands in
// the next message only once the previous answer was delivered.
class MCPSession final
{
public:
    // Who is connected, as the last initialize announced it, and the program that started the
    // relay (approvals are bound to it).
    struct ClientInfo
    {
        QString name;
        QString version;
        QString displayName;
        // The executable path of the relay's parent; empty when unknown.
        QString program;

        bool operator==(const ClientInfo &) const = default;
    };

    // Argument names to their trimmed, non-empty texts.
    using PromptArguments = QMap<QString, QString>;

    struct Prompt
    {
        QString name;
        QString title;
        QString description;
        // Argument names and descriptions, in the order they are listed.
        QList<std::pair<QString, QString>> arguments;
        std::function<QString(const PromptArguments &)> text;

        // The prompt as prompts/list shows it; every argument is optional.
        [[nodiscard]] JSON listing() const;
    };

    // Asked before every tool call: none allows it, a text refuses it and is what the
    // assistant reads.
    using Authorize
        = std::function<QCoro::Task<std::optional<QString>>(ClientInfo, AssistantTool)>;
    // Told after every call of an existing tool, refused or run.
    using DidCall = std::function<void(const ClientInfo &, const AssistantTool &, const ToolResult &)>;

    explicit MCPSession(std::unique_ptr<AssistantActions> actions);
    ~MCPSession();
    MCPSession(const MCPSession &) = delete;
    MCPSession &operator=(const MCPSession &) = delete;

    // Newest first; the first is what a client asking for any other version gets.
    [[nodiscard]] static const QStringList &protocolVersions();
    // What initialize tells the assistant about working with Quillmoor.
    [[nodiscard]] static const QString &instructions();
    [[nodiscard]] static const QList<Prompt> &prompts();
    // How the app names a client: a known assistant's name, else the announced title, else
    // the name split at "-" and "_" with each piece capitalised.
    [[nodiscard]] static QString displayName(const QString &name, const std::optional<QString> &title);

    // The two reply shapes, the id as the request sent it (null where unknown).
    [[nodiscard]] static JSON reply(const JSON &id, const JSON &result);
    [[nodiscard]] static JSON error(const JSON &id, int64_t code, const QString &message);

    [[nodiscard]] AssistantActions &actions() const { return *m_actions; }
    [[nodiscard]] const std::optional<ClientInfo> &client() const { return m_client; }
    [[nodiscard]] const std::optional<QString> &protocolVersion() const { return m_protocolVersion; }

    [[nodiscard]] const QString &serverVersion() const { return m_serverVersion; }
    void setServerVersion(const QString &version) { m_serverVersion = version; }
    // Set by the socket server before the first message; carried by every ClientInfo.
    [[nodiscard]] const QString &program() const { return m_program; }
    void setProgram(const QString &program) { m_program = program; }
    [[nodiscard]] const Authorize &authorize() const { return m_authorize; }
    void setAuthorize(Authorize authorize) { m_authorize = std::move(authorize); }
    [[nodiscard]] const DidCall &didCall() const { return m_didCall; }
    void setDidCall(DidCall didCall) { m_didCall = std::move(didCall); }

    // One line's bytes, without its line end: the encoded reply (all ASCII), or none.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> handle(QByteArray line);
    // One parsed message: the reply, or none.
    [[nodiscard]] QCoro::Task<std::optional<JSON>> handle(JSON message);

private:
    [[nodiscard]] JSON initialize(const JSON &params);
    [[nodiscard]] QCoro::Task<JSON> callTool(JSON id, JSON params);
    [[nodiscard]] static JSON prompt(const JSON &id, const JSON &params);

    const std::unique_ptr<AssistantActions> m_actions;
    std::optional<ClientInfo> m_client;
    std::optional<QString> m_protocolVersion;
    QString m_serverVersion = QStringLiteral("1.0");
    QString m_program;
    Authorize m_authorize;
    DidCall m_didCall;
};
