/*
 * Runs the assistant family of self-checks with a real model, server and relay, then compares the
 * names it recorded, split into failed and passed, with the expected lists. Further tests feed
 * single replies to the tool call reader and run the checks of the settings tab on a real window.
 * The recorded checks sit in one list shared by the whole process, so it is cleared before a
 * family runs and again afterwards. The family changes settings and the home folder while it
 * works, so the tests also look at what it leaves behind.
 */
#include "app/selfcheck/SelfCheckAssistants.h"

#include "core/assistant/AssistantAccess.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "tests/app/selfcheck/AssistantsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/assistant/AssistantSettings.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// The family against the app's assistant side in this process; the approval seam and the
// check list are put back afterwards.
class AssistantsFamily : public ::testing::Test
{
protected:
    // Done in the destructor so that it happens even when a test stops at a failed assertion. The
    // hook for approvals and both lists are shared, so later tests would otherwise see them.
    ~AssistantsFamily() override
    {
        AssistantsModel::askApproval() = {};
        SelfCheck::approvalsAsked().clear();
        SelfCheck::clearChecks();
    }

    // Starts from an empty list and blocks until the family has finished. The server is not
    // started here: a test that needs it running does so first.
    void run(AssistantsLink &link)
    {
        SelfCheck::Subjects subjects;
        // Only the business is filled in. The other subjects keep their defaults, and the last
        // argument is null.
        subjects.business = link.store.business();
        Navigator navigator {&link.settings};
        // Taken before the family runs, so a test can compare the home folder afterwards.
        home = AssistantsModel::home();
        SelfCheck::clearChecks();
        // The task gets pointers to locals of this method. Waiting for its end keeps them valid
        // for as long as it runs.
        QCoro::waitFor(
            SelfCheck::checkAssistants(subjects, &link.model, &link.server, &navigator, nullptr));
    }

    // Keeps the order of recording, so the expected lists fix the sequence of the checks as well
    // as their outcome.
    static QStringList names(bool passed)
    {
        QStringList found;
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            if (check.passed == passed)
                found.append(check.name);
        }
        return found;
    }

    QString home;
};

// Through the built relay and the real socket, as the app's own run does it, with the
// client an earlier family leaves. Without the window side (documents model, main window,
// assistant host) only the checks that look at it fail; the refusals, the activity, undo and
// the foreign program pass, and the family leaves the user's home, the switch and the
// library as they were.
TEST_F(AssistantsFamily, an_assistant_works_through_the_relay_and_another_program_is_refused)
{
    AssistantsLink link {QStringLiteral(QUILLMOOR_RELAY)};
    // Saved before the server starts, so the client is in the library when the assistant first
    // asks.
    link.store.context()->insertNew<Client>()->setName(QStringLiteral("Müller GmbH"));
    link.store.context()->save();
    link.server.start();

    run(link);

    // Only these four may fail. A fifth name here, or one of these missing, means the family has
    // changed or a check no longer notices the missing window side.
    EXPECT_EQ(names(false),
        QStringList({QStringLiteral("it's in Quillmoor, marked as made with Claude"),
            QStringLiteral("the list marks it"),
            QStringLiteral("the preview is a picture of the invoice"),
            QStringLiteral("the email opens in Quillmoor for you to send")}));
    EXPECT_EQ(names(true),
        QStringList({QStringLiteral("assistants are off until you turn them on"),
            QStringLiteral("Add to Claude adds Quillmoor and keeps the rest"),
            QStringLiteral("and turns assistants on, saying what's next"),
            QStringLiteral("Claude Code gets a command to paste"),
            QStringLiteral("the helper is inside the app"),
            QStringLiteral("an assistant connects through the helper"),
            QStringLiteral("and sees the tools"),
            QStringLiteral("you're asked once to allow Claude"),
            QStringLiteral("Claude makes a draft invoice"),
            QStringLiteral("making drafts doesn't include marking them sent"),
            QStringLiteral("set to look only, it can't make anything"),
            QStringLiteral("turned off, it can't even look"),
            QStringLiteral("the activity shows what Claude did"),
            QStringLiteral("Undo throws its draft away and frees the number"),
            QStringLiteral("another program can't talk to Quillmoor"),
            QStringLiteral("the helper ends when the assistant does")}));
    // The sixth record is the connection through the helper. Its detail is the reply itself, and
    // only the opening is compared: a JSON-RPC result for the request with id 1.
    const QString greeting = SelfCheck::checks().at(5).detail;
    EXPECT_TRUE(greeting.startsWith(QStringLiteral("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{")))
        << greeting.toStdString();
    // A single entry, although the assistant makes several calls: approval is asked for once, not
    // per call.
    EXPECT_EQ(SelfCheck::approvalsAsked(), QStringList {QStringLiteral("Claude")});
    // The foreign program is the one connection the server turned away.
    EXPECT_EQ(link.server.refused(), 1);
    EXPECT_EQ(AssistantsModel::home(), home);
    EXPECT_EQ(link.runtimeEntries(), QStringList());
    EXPECT_FALSE(link.model.enabled());
    // The family switches to looking only on its way, so the level must be back at drafts.
    EXPECT_EQ(link.model.access(), AssistantAccess::drafts);
    FetchRequest documents;
    documents.entityName = QString::fromLatin1(Document::entityName);
    // Undo removes the draft from the store, so no document remains.
    EXPECT_EQ(link.store.context()->count(documents), 0);
}

// Without the relay the family ends after six records, wherever the settings started; the
// temporary home goes and the user's is back either way.
TEST_F(AssistantsFamily, without_the_relay_it_ends_early_and_leaves_nothing_behind)
{
    // The starting switch and level, and the names that must fail from there.
    struct Row
    {
        bool on;
        AssistantAccess access;
        QStringList failed;
    };
    // These two fail in every row, since the relay file doesn't exist.
    const QStringList missing {
        QStringLiteral("the helper is inside the app"), QStringLiteral("the helper starts")};
    // Off with drafts is the only start that passes the first check. Being on, or allowing
    // everything while off, each adds that one failure in front of the two others.
    const QList<Row> rows {
        {false, AssistantAccess::drafts, missing},
        {true, AssistantAccess::drafts,
            QStringList {QStringLiteral("assistants are off until you turn them on")} + missing},
        {false, AssistantAccess::everything,
            QStringList {QStringLiteral("assistants are off until you turn them on")} + missing},
    };
    for (const Row &row : rows) {
        QTemporaryDir nowhere;
        // A path in a new, empty folder, so nothing can be started from it.
        const QString relay = nowhere.filePath(QStringLiteral("quillmoor-mcp"));
        // Each row gets a link with its own settings file, so one row's switch and level don't
        // reach the next.
        AssistantsLink link {relay};
        link.model.setEnabled(row.on);
        link.model.setAccess(row.access);

        run(link);

        EXPECT_EQ(names(false), row.failed);
        // The count is the same for each row: a different start turns a pass into a failure but
        // adds no record.
        EXPECT_EQ(SelfCheck::checks().size(), 6);
        // The last record names the path that was tried.
        EXPECT_EQ(SelfCheck::checks().last().detail, relay);
        EXPECT_EQ(AssistantsModel::home(), home);
        EXPECT_EQ(link.runtimeEntries(), QStringList());
    }
}

TEST(AssistantsChecks, a_tool_call_is_read_from_its_reply)
{
    struct Row
    {
        const char *name;
        const char *reply; // null: none came
        SelfCheck::ToolCall call;
    };
    // The expected data is the structured content alone, without the reply around it.
    const JSON made = JSON::fromPairs({{QStringLiteral("document"),
        JSON::fromPairs({{QStringLiteral("number"), JSON("INV-7")}})}});
    // Serves as the reply and as the expected text, so a protocol error must come through whole,
    // byte for byte.
    const char *error
        = R"({"error":{"code":-32602,"message":"Unknown tool"},"id":3,"jsonrpc":"2.0"})";
    // A call counts as failed unless isError is the Boolean false: a missing value and the string
    // "false" are both errors. Of two images the first is kept, so "iVBO" is expected and "AAAA"
    // is not.
    const QList<Row> rows {
        {"no reply", nullptr, {QStringLiteral("no reply"), true, JSON(), std::nullopt}},
        {"text and structured content",
            R"({"id":3,"result":{"content":[{"type":"text","text":"Made INV-7."}],"isError":false,
                "structuredContent":{"document":{"number":"INV-7"}}}})",
            {QStringLiteral("Made INV-7."), false, made, std::nullopt}},
        {"isError missing", R"({"id":3,"result":{"content":[{"type":"text","text":"Hm."}]}})",
            {QStringLiteral("Hm."), true, JSON(), std::nullopt}},
        {"isError not a Boolean",
            R"({"id":3,"result":{"content":[{"type":"text","text":"Hm."}],"isError":"false"}})",
            {QStringLiteral("Hm."), true, JSON(), std::nullopt}},
        {"a protocol error", error, {QString::fromUtf8(error), true, JSON(), std::nullopt}},
        {"an image second",
            R"({"id":3,"result":{"content":[{"type":"text","text":"INV-7"},
                {"type":"image","data":"iVBO","mimeType":"image/png"},
                {"type":"image","data":"AAAA","mimeType":"image/png"}],"isError":false}})",
            {QStringLiteral("INV-7"), false, JSON(), QStringLiteral("iVBO")}},
    };
    for (const Row &row : rows) {
        const std::optional<JSON> reply
            = row.reply ? JSON::tryParsing(QByteArray(row.reply)) : std::nullopt;
        // Stops on a literal that doesn't parse, which would otherwise be tested as if no reply
        // had come.
        ASSERT_EQ(bool(reply), row.reply != nullptr) << row.name;

        const SelfCheck::ToolCall call = SelfCheck::readToolCall(reply);

        EXPECT_EQ(call.text, row.call.text) << row.name;
        EXPECT_EQ(call.error, row.call.error) << row.name;
        EXPECT_EQ(call.data, row.call.data) << row.name;
        EXPECT_EQ(call.image, row.call.image) << row.name;
    }
}

TEST(AssistantsChecks, the_ai_tab_has_its_switch_apps_and_levels)
{
    AssistantsLink link {QStringLiteral(QUILLMOOR_RELAY)};
    Navigator navigator {&link.settings};
    SettingsWindow window(&navigator, link.store.business());
    // The pane is put in before its tab is selected and the window shown, so the checks find its
    // controls on screen.
    window.setModelPane(
        SettingsTab::assistants, new AssistantSettings(&link.model, window.presenter()));
    navigator.setSettingsTab(SettingsTab::assistants);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SelfCheck::clearChecks();

    QCoro::waitFor(SelfCheck::checkAssistantsTab(&window));

    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        // The detail is printed with the name, as the name alone wouldn't say what the check saw.
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
        names.append(check.name);
    }
    EXPECT_EQ(names,
        QStringList(
            {QStringLiteral("Assistants has its switch"), QStringLiteral("and sets up Claude"),
                QStringLiteral("and Claude Code"), QStringLiteral("and how much they may do")}));
    SelfCheck::clearChecks();
}

} // namespace
