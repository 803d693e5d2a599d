#include "app/selfcheck/SelfCheckAssistants.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckHelper.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/assistant/AssistantActions.h"
#include "core/model/Business.h"
#include "core/values/Identity.h"
#include "core/values/JSON.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// What the family changes outside the store, put back on every way out: the home the
// assistant apps' files are looked for in, and the temporary home made in its place.
struct AssistantsRestore
{
    QString home;
    QString temporaryHome;

    AssistantsRestore() = default;
    AssistantsRestore(const AssistantsRestore &) = delete;
    AssistantsRestore &operator=(const AssistantsRestore &) = delete;
    ~AssistantsRestore()
    {
        AssistantsModel::home() = home;
        if (!temporaryHome.isEmpty())
            QDir(temporaryHome).removeRecursively();
    }
};

// The chat app's file as a user's would be before Quillmoor is added: a setting of its own and
// another server, both of which adding must keep.
void writeChatAppSettings(const QString &home)
{
    const std::optional<QString> path
        = AssistantsModel::configPath(AssistantsModel::App::claude, home);
    if (!path)
        return;
    QDir().mkpath(QFileInfo(*path).path());
    const JSON content = JSON::fromPairs({{QStringLiteral("globalShortcut"), JSON("Alt+Space")},
        {QStringLiteral("mcpServers"),
            JSON::fromPairs({{QStringLiteral("weather"),
                JSON::fromPairs({{QStringLiteral("command"), JSON("/usr/local/bin/weather")}})}})}});
    QFile file(*path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.encoded(true));
}

std::optional<JSON> readJSONFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JSON::tryParsing(file.readAll());
}

// The member at the end of `keys`, walking objects; none when any step is missing.
std::optional<JSON> assistantsMember(const std::optional<JSON> &value, const QStringList &keys)
{
    std::optional<JSON> current = value;
    for (const QString &key : keys) {
        if (!current)
            return std::nullopt;
        current = (*current)[key];
    }
    return current;
}

bool isText(const std::optional<JSON> &value, const QString &text)
{
    return value && value->type() == JSON::Type::string && value->string() == text;
}

QString assistantHomePath()
{
    return QDir(userTemporaryFolder())
        .filePath(QStringLiteral("assistant-home-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

QStringList &approvalsAsked()
{
    static QStringList names;
    return names;
}

QCoro::Task<> checkAssistants(const Subjects &subjects)
{
    AppEnvironment *const environment = subjects.scene.environment;
    return checkAssistants(subjects, environment ? environment->assistants() : nullptr,
        environment ? environment->assistantServer() : nullptr,
        environment ? environment->navigator() : nullptr);
}

QCoro::Task<> checkAssistants(const Subjects &subjects, AssistantsModel *assistants,
    AssistantServer *server, Navigator *navigator)
{
    Q_UNUSED(navigator) // the tool calls after the tool list show their drafts through it
    Business *const business = subjects.business;
    if (!assistants || !server || !business || !business->managedObjectContext())
        co_return;
    using App = AssistantsModel::App;

    // 1: as a run starts, with nobody having touched the settings.
    check(QStringLiteral("assistants are off until you turn them on"),
        !assistants->enabled() && assistants->access() == AssistantAccess::drafts, {});

    // 2: every approval question is answered yes, and remembered, for the rest of the run.
    AssistantsModel::askApproval()
        = [](QString name, QString, AssistantAccess) -> QCoro::Task<bool> {
        approvalsAsked().append(std::move(name));
        co_return true;
    };

    // 3: a home of the family's own, so that no settings file of the user's is touched.
    AssistantsRestore restore;
    restore.home = AssistantsModel::home();
    restore.temporaryHome = assistantHomePath();
    AssistantsModel::home() = restore.temporaryHome;
    writeChatAppSettings(restore.temporaryHome);

    // 4–6: adding to the chat app and the editor.
    assistants->connect(App::claude);
    assistants->connect(App::cursor);
    const QString helperPath = assistants->helperPath();
    const std::optional<JSON> chatSettings
        = readJSONFile(AssistantsModel::configPath(App::claude, restore.temporaryHome).value_or(
            QString()));
    check(QStringLiteral("Add to Claude adds Quillmoor and keeps the rest"),
        isText(assistantsMember(chatSettings,
                   {QStringLiteral("mcpServers"), QStringLiteral("quillmoor"),
                       QStringLiteral("command")}),
            helperPath)
            && assistantsMember(
                chatSettings, {QStringLiteral("mcpServers"), QStringLiteral("weather")})
            && isText(assistantsMember(chatSettings, {QStringLiteral("globalShortcut")}),
                QStringLiteral("Alt+Space")),
        chatSettings ? chatSettings->description() : QString());
    const std::optional<AssistantsModel::Message> message = assistants->message();
    check(QStringLiteral("and turns assistants on, saying what's next"),
        assistants->enabled() && message && message->title == QStringLiteral("Added to Cursor")
            && assistants->isConnected(App::claude) && assistants->isConnected(App::cursor),
        message ? message->text : QString());

    // 7
    assistants->setMessage(std::nullopt);
    check(QStringLiteral("Claude Code gets a command to paste"),
        assistants->claudeCodeCommand()
            == QStringLiteral("claude mcp add --scope user quillmoor -- \"") + helperPath + u'"',
        {});

    // 8, 9: the real relay, started as an assistant app starts it.
    const QFileInfo helperFile(helperPath);
    check(QStringLiteral("the helper is inside the app"),
        helperFile.isFile() && helperFile.isExecutable(), helperPath);
    std::unique_ptr<SelfCheckHelper> helper;
    try {
        helper = std::make_unique<SelfCheckHelper>(helperPath, server->socketPath());
    } catch (const SelfCheckHelper::StartError &) {
        check(QStringLiteral("the helper starts"), false, helperPath);
        co_return;
    }

    // 10–12: the handshake and the tool list, through the relay and the app's socket.
    const QString version = QStringLiteral("2025-06-18");
    const JSON initialize = JSON::fromPairs({{QStringLiteral("protocolVersion"), JSON(version)},
        {QStringLiteral("capabilities"), JSON(JSON::Object())},
        {QStringLiteral("clientInfo"),
            JSON::fromPairs({{QStringLiteral("name"), JSON("claude-ai")},
                {QStringLiteral("version"), JSON("0.14")}})}});
    // Named, not temporaries in the awaited call: GCC 12 destroys such temporaries twice.
    const QString initializeMethod = QStringLiteral("initialize");
    const std::optional<JSON> greeting = co_await helper->request(initializeMethod, initialize);
    check(QStringLiteral("an assistant connects through the helper"),
        isText(assistantsMember(greeting,
                   {QStringLiteral("result"), QStringLiteral("serverInfo"), QStringLiteral("name")}),
            QStringLiteral("quillmoor"))
            && isText(assistantsMember(
                          greeting, {QStringLiteral("result"), QStringLiteral("protocolVersion")}),
                version),
        greeting ? greeting->description() : QStringLiteral("no reply"));
    helper->send(JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
        {QStringLiteral("method"), JSON("notifications/initialized")}}));
    const QString listMethod = QStringLiteral("tools/list");
    const JSON noParams = JSON(JSON::Object());
    const std::optional<JSON> listed = co_await helper->request(listMethod, noParams);
    const std::optional<JSON::Array> tools
        = assistantsMember(listed, {QStringLiteral("result"), QStringLiteral("tools")})
              .value_or(JSON())
              .array();
    check(QStringLiteral("and sees the tools"),
        tools && tools->size() == AssistantActions::tools().size(), {});

    // 13: only the asks of the calls from here on count.
    approvalsAsked().clear();

    // The relay ends with its input; waited for, so that releasing it kills nothing.
    helper->finish();
    SelfCheckHelper *const relay = helper.get();
    co_await waitUntil([relay] { return !relay->isRunning(); }, milliseconds(5000));
    helper.reset();
    assistants->setEnabled(false);
}

QCoro::Task<> checkAssistantsTab(QWidget *settingsWindow)
{
    const QStringList texts = Accessibility::texts(settingsWindow);
    expectContains(texts, QStringLiteral("Let AI assistants use ") + Identity::productName(),
        QStringLiteral("Assistants has its switch"));
    expectContains(texts, QStringLiteral("Add to Claude"), QStringLiteral("and sets up Claude"));
    expectContains(texts, QStringLiteral("Copy Command"), QStringLiteral("and Claude Code"));
    expectContains(texts, QStringLiteral("Make invoices and quotes"),
        QStringLiteral("and how much they may do"));
    co_return;
}

} // namespace SelfCheck
