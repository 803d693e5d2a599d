/*
 * Checks how the assistants model writes its server entry into the settings files of other apps,
 * and the texts it offers for apps that are set up by hand. Each test gets an in-memory store, a
 * throw-away home folder and a settings file of its own; most of them prepare or connect an app
 * there and then compare the file, the connection state and the message. Home and the installed
 * override are static to the model class, so the fixture points home elsewhere before a test and
 * puts both back afterwards. The last test goes through the welcome's interface instead of the
 * model's own.
 */
#include "ui/models/assistant/AssistantsModel.h"

#include "core/model/Business.h"
#include "core/values/JSON.h"
#include "tests/core/model/RecordTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using App = AssistantsModel::App;

const QString relay = QStringLiteral("/opt/quillmoor/bin/quillmoor-mcp");

// A model whose assistant apps live under a throw-away home folder.
class AssistantSetupTest : public ::testing::Test
{
protected:
    AssistantSetupTest()
    {
        // The members, the model among them, exist before this body runs, so these tests rely on
        // the model looking up home when it is used, not when it is built.
        AssistantsModel::home() = home.path();
        assistants->setRelay(relay, false);
    }
    ~AssistantSetupTest() override
    {
        // Both are shared by every model in the process, so without this a later test could see a
        // deleted folder or an app that counts as installed.
        AssistantsModel::home() = QDir::homePath();
        AssistantsModel::assumeInApplications() = false;
    }

    [[nodiscard]] QString cursorFile() const
    {
        return home.filePath(QStringLiteral(".cursor/mcp.json"));
    }

    void write(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed assertion returns from this helper only, which is also why it has to return
        // void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that can't be opened reads as empty, so a missing file shows up as a failed
    // comparison.
    [[nodiscard]] static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    [[nodiscard]] static JSON entry(const QString &command)
    {
        return JSON::fromPairs({{QStringLiteral("command"), JSON(command)},
            {QStringLiteral("args"), JSON(JSON::Array {})}});
    }

    // The order counts: the model is given the context, the settings and the folder, so it comes
    // last, is built from finished members and is destroyed before them.
    InMemoryStore records;
    QTemporaryDir home;
    QTemporaryDir folder;
    QSettings settings {folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AssistantsModel> assistants = std::make_unique<AssistantsModel>(
        records.context(), Business::current(records.context(), QLocale(QStringLiteral("en_US"))),
        &settings, folder.path());
};

TEST_F(AssistantSetupTest, a_first_connect_makes_the_folder_and_a_private_file_and_turns_assistants_on)
{
    ASSERT_FALSE(assistants->enabled());
    EXPECT_FALSE(assistants->isConnected(App::cursor));

    assistants->connect(App::cursor);

    EXPECT_EQ(JSON::parsing(read(cursorFile())),
        JSON::fromPairs({{QStringLiteral("mcpServers"),
            JSON::fromPairs({{QStringLiteral("quillmoor"), entry(relay)}})}}));
    // The mask 0x0077 covers the group and other bits of Qt's permissions, so 0 means that only
    // the owner has access.
    EXPECT_EQ(QFileInfo(cursorFile()).permissions().toInt() & 0x0077, 0);
    EXPECT_TRUE(assistants->isConnected(App::cursor));
    EXPECT_FALSE(assistants->isConnected(App::claude));
    EXPECT_TRUE(assistants->enabled());
    EXPECT_TRUE(settings.value(AssistantsModel::Keys::enabled()).toBool());
    EXPECT_EQ(assistants->connections(), 1);
    EXPECT_EQ(assistants->message(),
        AssistantsModel::Message({QStringLiteral("Added to Cursor"),
            QStringLiteral("Quit and reopen Cursor, then ask it to make an invoice. The first "
                           "time, Quillmoor asks you to allow it.")}));

    // The relay moved: the old entry no longer counts.
    assistants->setRelay(QStringLiteral("/elsewhere/quillmoor-mcp"), false);
    EXPECT_FALSE(assistants->isConnected(App::cursor));
}

TEST_F(AssistantSetupTest, keeps_everything_else_in_the_file_and_its_mode)
{
    const QString claudeFile = home.filePath(QStringLiteral(".config/Claude/claude_desktop_config.json"));
    // The rows go from a stale entry beside a foreign one to no servers at all. The stale entry is
    // replaced whole, so its "env" is gone afterwards; an array or a string under "mcpServers"
    // gives way to an object.
    const struct
    {
        const char *before;
        const char *servers; // what "mcpServers" holds afterwards, besides "quillmoor"
    } rows[] = {
        {R"({"theme":"dark","mcpServers":{"git":{"command":"git-mcp"},"quillmoor":{"command":"/old","env":{"A":"1"}}}})",
            R"({"git":{"command":"git-mcp"}})"},
        {R"({"theme":"dark","mcpServers":["odd"]})", "{}"},
        {R"({"theme":"dark","mcpServers":"odd"})", "{}"},
        {R"({"theme":"dark"})", "{}"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.before);
        write(claudeFile, row.before);
        // Group read is set on purpose: a file that connect creates comes without it, so finding
        // it afterwards shows that the mode was carried over.
        QFile::setPermissions(claudeFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

        assistants->connect(App::claude);

        JSON::Object servers = *JSON::parsing(row.servers).object();
        servers.insert(QStringLiteral("quillmoor"), entry(relay));
        EXPECT_EQ(JSON::parsing(read(claudeFile)),
            JSON::fromPairs({{QStringLiteral("theme"), JSON("dark")},
                {QStringLiteral("mcpServers"), JSON(servers)}}));
        // 0x0040 is the group's read bit: it is still there, and no further bit for the group or
        // others was added.
        EXPECT_EQ(QFileInfo(claudeFile).permissions().toInt() & 0x0077, 0x0040);
        EXPECT_TRUE(assistants->isConnected(App::claude));
        EXPECT_EQ(assistants->message()->title, QStringLiteral("Added to Claude"));
    }
}

TEST_F(AssistantSetupTest, leaves_a_file_it_cannot_use_untouched_and_says_why)
{
    const struct
    {
        // The first content is valid JSON but not an object, the second breaks off in the middle;
        // each has a message of its own.
        const char *content;
        const char *text; // the start of the message's text
    } rows[] = {
        {"[1, 2]", "Its settings file isn't in the expected format: "},
        {"{\"mcpServers\": ", "The data is not valid JSON: "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.content);
        write(cursorFile(), row.content);
        assistants->connect(App::cursor);
        EXPECT_EQ(read(cursorFile()), QByteArray(row.content));
        EXPECT_EQ(assistants->message()->title, QStringLiteral("Cursor Wasn't Changed"));
        EXPECT_TRUE(assistants->message()->text.startsWith(QString::fromUtf8(row.text)))
            << assistants->message()->text.toStdString();
        EXPECT_FALSE(assistants->isConnected(App::cursor));
        EXPECT_FALSE(assistants->enabled());
        EXPECT_EQ(assistants->connections(), 0);
    }

    // Something other than a file where the settings belong is never replaced.
    QFile::remove(cursorFile());
    // A folder now stands at the file's own path, so the settings can be neither read from it nor
    // written over it.
    QDir().mkpath(cursorFile());
    assistants->connect(App::cursor);
    EXPECT_EQ(assistants->message()->title, QStringLiteral("Cursor Wasn't Changed"));
    EXPECT_TRUE(QFileInfo(cursorFile()).isDir());

    // Apps set up by hand have no file: nothing happens.
    assistants->setMessage(std::nullopt);
    assistants->connect(App::claudeCode);
    assistants->connect(App::other);
    EXPECT_FALSE(assistants->message());
    EXPECT_FALSE(assistants->isConnected(App::claudeCode));
}

TEST_F(AssistantSetupTest, the_command_and_the_snippet_for_apps_set_up_by_hand)
{
    EXPECT_EQ(assistants->claudeCodeCommand(),
        QStringLiteral("claude mcp add --scope user quillmoor -- \"/opt/quillmoor/bin/quillmoor-mcp\""));
    // White space is dropped so that the comparison doesn't depend on the indentation; the relay's
    // path contains none that could get lost.
    EXPECT_EQ(assistants->setupJSON().remove(QRegularExpression(QStringLiteral("\\s"))),
        QStringLiteral(R"({"mcpServers":{"quillmoor":{"args":[],"command":"/opt/quillmoor/bin/quillmoor-mcp"}}})"));

    // Paths the shell would expand inside double quotes are single-quoted instead.
    const struct
    {
        const char *path;
        // Single quotes can't hold a single quote, so the one in "it's" closes the string, adds an
        // escaped quote and opens the string again. A space alone is harmless inside double
        // quotes, so the last row keeps them.
        const char *quoted;
    } rows[] = {
        {"/home/a$(x)/bin/quillmoor-mcp", "'/home/a$(x)/bin/quillmoor-mcp'"},
        {"/home/it's `x`/quillmoor-mcp", R"('/home/it'\''s `x`/quillmoor-mcp')"},
        {"/home/a\"b!/quillmoor-mcp", "'/home/a\"b!/quillmoor-mcp'"},
        {"/home/my apps/quillmoor-mcp", "\"/home/my apps/quillmoor-mcp\""},
    };
    for (const auto &row : rows) {
        assistants->setRelay(QString::fromUtf8(row.path), false);
        EXPECT_EQ(assistants->claudeCodeCommand(),
            QStringLiteral("claude mcp add --scope user quillmoor -- ") + QString::fromUtf8(row.quoted));
    }
}

TEST_F(AssistantSetupTest, apps_and_whether_the_relay_is_installed)
{
    QStringList raw;
    for (const App app : AssistantsModel::allApps()) {
        raw.append(AssistantsModel::rawValue(app));
        // Each raw value has to lead back to its app, since the welcome names apps by these
        // strings.
        EXPECT_EQ(AssistantsModel::appFromRawValue(raw.last()), app);
    }
    EXPECT_EQ(raw, QStringList({"claude", "claudeCode", "cursor", "other"}));
    EXPECT_FALSE(AssistantsModel::appFromRawValue(QStringLiteral("Claude")));

    EXPECT_FALSE(assistants->isInApplications());
    assistants->setRelay(relay, true);
    EXPECT_TRUE(assistants->isInApplications());
    assistants->setRelay(relay, false);
    // The relay was just set as not installed, so the next check can only pass through this
    // override.
    AssistantsModel::assumeInApplications() = true;
    EXPECT_TRUE(assistants->isInApplications());
}

TEST_F(AssistantSetupTest, the_welcome_offers_claude_and_cursor_and_hears_of_each_connection)
{
    OnboardingAssistants &welcome = *assistants;
    EXPECT_EQ(welcome.apps(),
        QList<OnboardingAssistants::App>(
            {{QStringLiteral("claude"), QStringLiteral("Claude"),
                 QStringLiteral("The Claude app for your computer.")},
                {QStringLiteral("cursor"), QStringLiteral("Cursor"), QStringLiteral("The Cursor editor.")}}));
    int connections = 0;
    int messages = 0;
    QObject::connect(&welcome, &OnboardingAssistants::connectionsChanged, [&] { ++connections; });
    QObject::connect(&welcome, &OnboardingAssistants::lastMessageChanged, [&] { ++messages; });
    EXPECT_FALSE(welcome.lastMessage());
    EXPECT_FALSE(welcome.isInstalled());

    welcome.connectApp(QStringLiteral("cursor"));
    // A name that belongs to no app is ignored: it raises neither signal, so both counts below
    // stay at the 1 that Cursor caused.
    welcome.connectApp(QStringLiteral("nonsense"));

    EXPECT_TRUE(welcome.isConnected(QStringLiteral("cursor")));
    EXPECT_FALSE(welcome.isConnected(QStringLiteral("claude")));
    EXPECT_FALSE(welcome.isConnected(QStringLiteral("nonsense")));
    EXPECT_EQ(welcome.lastMessage()->title, QStringLiteral("Added to Cursor"));
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(messages, 1);
    assistants->setRelay(relay, true);
    EXPECT_TRUE(welcome.isInstalled());
}

} // namespace
