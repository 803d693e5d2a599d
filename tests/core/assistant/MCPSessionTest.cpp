/*
 * Exercises a session that takes JSON-RPC 2.0 messages through handle() and gives back one reply
 * or none. Most tests put it over an in-memory store with a stub host and a few stub tool bodies,
 * so the expected bytes depend on how the session wraps a result and not on real tools. Tools
 * without a stub body go on to the real actions, which the drafting test relies on. A second
 * fixture runs real actions over a store in a temporary directory and holds or fails its log
 * syncs, to pin down when a saving call may be answered. In both, the session owns the actions,
 * and the store has to outlive them.
 */
#include "core/assistant/MCPSession.h"

#include "core/assistant/ArgumentValues.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/DataModel.h"
#include "core/store/Store.h"
#include "tests/core/assistant/ToolResultPrinter.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/core/store/SyncGate.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QTimeZone>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// with MCPSession. Inside the unnamed namespace below it would not be found, and a failed
// comparison of clients would print without these readable fields.
void PrintTo(const MCPSession::ClientInfo &client, std::ostream *out)
{
    *out << '{' << client.name.toStdString() << ", " << client.version.toStdString() << ", "
         << client.displayName.toStdString() << ", " << client.program.toStdString() << '}';
}

namespace {

// Bytes whose Base64 runs past 76 characters and uses "+" and "/".
const QByteArray previewBytes = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(80, '\xfb') + "\xff\xfe";

// Needs no document: the preview ignores its argument, which is why the stub body for
// preview_document can pass nullptr. No document is ever reported as being edited, so a conflict
// can't get in the way of a tool call.
class SessionHost : public AssistantHost
{
public:
    QCoro::Task<QByteArray> previewPNG(Document *) override { co_return previewBytes; }
    QCoro::Task<QString> exportPDF(Document *, QString) override { co_return QString(); }
    void openEmail(Document *) override { }
    std::optional<QString> editingConflict(Document *) override { return std::nullopt; }
    void didChange(Document *) override { }
};

// Bodies for listed tools that let the tests see what the session does with their results:
// get_business_profile answers "Done" with its "data" argument as data, find_clients echoes
// its arguments, preview_document answers the host's preview.
class SessionActions : public AssistantActions
{
public:
    using AssistantActions::AssistantActions;

    // Goes up on every entry to run(), before the name is looked at, so a count of zero shows that
    // the session answered without reaching the actions at all.
    int runs = 0;

protected:
    // The arguments come by value because this is a coroutine: values are kept in its frame across
    // a co_await, where references could dangle.
    QCoro::Task<std::optional<ToolResult>> run(QString name, JSON arguments) override
    {
        ++runs;
        if (name == u"get_business_profile")
            co_return ToolResult {QStringLiteral("Done"), arguments[QStringLiteral("data")]};
        // Echoing shows exactly what the session passed on: a call without "arguments" arrives
        // here as an empty object and comes back as the text "{}".
        if (name == u"find_clients")
            co_return ToolResult {arguments.description()};
        if (name == u"preview_document") {
            ToolResult result {QStringLiteral("Here it is.")};
            result.image = co_await host()->previewPNG(nullptr);
            co_return result;
        }
        // Whatever has no stub above runs its real body, as update_document does in the drafting
        // test. Moving both values is fine because nothing reads them afterwards.
        co_return co_await AssistantActions::run(std::move(name), std::move(arguments));
    }
};

} // namespace

class MCPSessionTest : public ::testing::Test
{
protected:
    MCPSessionTest()
    {
        auto made = std::make_unique<SessionActions>(
            store.context(), Business::current(store.context(), QLocale(QStringLiteral("en_US"))));
        // The plain pointer has to be taken before the move below, which leaves `made` empty. It
        // lets tests reach the actions after the session has become their owner.
        actions = made.get();
        actions->setHost(&host);
        session = std::make_unique<MCPSession>(std::move(made));
    }

    // Runs the path from raw line to raw reply, parse errors and output escaping included, and
    // blocks until the coroutine is done. "(none)" stands for no reply; it isn't valid JSON, so it
    // can't be mistaken for one.
    QByteArray answer(const QByteArray &line)
    {
        return QCoro::waitFor(session->handle(line)).value_or("(none)");
    }

    // The result member of the reply to a request with id 1.
    JSON result(const QString &method, const JSON &params)
    {
        // Uses the handle() that takes parsed JSON, so line parsing and byte escaping are not
        // covered here. An error reply has no "result" member and so fails the check below; tests
        // that expect an error go through answer() instead.
        const JSON request = JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
            {QStringLiteral("id"), JSON(1)}, {QStringLiteral("method"), JSON(method)},
            {QStringLiteral("params"), params}});
        const std::optional<JSON> reply = QCoro::waitFor(session->handle(request));
        // An EXPECT and not an ASSERT, since GoogleTest's ASSERT macros return without a value and
        // can't be used in a function that returns JSON. After a failure the caller gets a default
        // JSON and carries on.
        EXPECT_TRUE(reply && (*reply)[QStringLiteral("result")]) << (reply ? reply->description().toStdString() : "none");
        return reply ? (*reply)[QStringLiteral("result")].value_or(JSON()) : JSON();
    }

    QByteArray initialize(const QByteArray &params)
    {
        return answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + params + "}");
    }

    // Members are destroyed in reverse order, so the session and the actions it owns go first,
    // while the host and store they point to still exist. Keep the store and host above the
    // session.
    InMemoryStore store;
    SessionHost host;
    // Borrowed from the session, so it is valid only as long as the session is.
    SessionActions *actions = nullptr;
    std::unique_ptr<MCPSession> session;
};

namespace {

JSON sessionJSON(const char *text)
{
    return JSON::parsing(QByteArray(text));
}

struct SessionExchange
{
    const char *name;
    const char *line;
    const char *reply; // "(none)" when nothing is sent back
};

const SessionExchange sessionExchanges[] = {
    {"unparsable", "{",
        R"({"error":{"code":-32700,"message":"That isn't JSON."},"id":null,"jsonrpc":"2.0"})"},
    {"bare number", "42",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":null,"jsonrpc":"2.0"})"},
    {"bare string", R"("ping")",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":null,"jsonrpc":"2.0"})"},
    {"empty object", "{}",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":null,"jsonrpc":"2.0"})"},
    {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":null,"jsonrpc":"2.0"})"},
    {"no method", R"({"jsonrpc":"2.0","id":7})",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":7,"jsonrpc":"2.0"})"},
    {"no jsonrpc", R"({"id":7,"method":"ping"})",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":7,"jsonrpc":"2.0"})"},
    {"jsonrpc as a number", R"({"jsonrpc":2.0,"id":7,"method":"ping"})",
        R"({"error":{"code":-32600,"message":"Not a JSON-RPC 2.0 request."},"id":7,"jsonrpc":"2.0"})"},
    {"a response", R"({"jsonrpc":"2.0","id":3,"result":{}})", "(none)"},
    {"an error response", R"({"jsonrpc":"2.0","id":3,"error":{"code":1,"message":"x"}})", "(none)"},
    {"a notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "(none)"},
    {"id null", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", "(none)"},
    {"method in another case", R"({"jsonrpc":"2.0","id":1,"method":"Ping"})",
        R"({"error":{"code":-32601,"message":"Quillmoor doesn't know \u201cPing\u201d."},"id":1,"jsonrpc":"2.0"})"},
    {"stateless discovery", R"({"jsonrpc":"2.0","id":1,"method":"server/discover"})",
        R"({"error":{"code":-32601,"message":"Quillmoor doesn't know \u201cserver/discover\u201d."},"id":1,"jsonrpc":"2.0"})"},
    {"id text", R"({"jsonrpc":"2.0","id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})"},
    {"id fraction", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
    {"id boolean", R"({"jsonrpc":"2.0","id":true,"method":"ping"})", R"({"id":true,"jsonrpc":"2.0","result":{}})"},
    // Read as a double, as clients in JavaScript hold it, and answered with that number.
    {"id beyond 64 bits", R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"ping"})",
        R"({"id":18446744073709551616.0,"jsonrpc":"2.0","result":{}})"},
    {"id whole with fraction", R"({"jsonrpc":"2.0","id":1.0,"method":"ping"})",
        R"({"id":1,"jsonrpc":"2.0","result":{}})"},
    {"resources", R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})",
        R"({"id":2,"jsonrpc":"2.0","result":{"resources":[]}})"},
    {"resource templates", R"({"jsonrpc":"2.0","id":2,"method":"resources/templates/list","params":{"cursor":"x"}})",
        R"({"id":2,"jsonrpc":"2.0","result":{"resourceTemplates":[]}})"},
    {"log level", R"({"jsonrpc":"2.0","id":2,"method":"logging/setLevel","params":{"level":"debug"}})",
        R"({"id":2,"jsonrpc":"2.0","result":{}})"},
};

} // namespace

TEST_F(MCPSessionTest, answers_each_kind_of_message)
{
    // One session serves all the rows, so a row must not depend on, or leave behind, anything that
    // changes a later answer.
    for (const SessionExchange &exchange : sessionExchanges) {
        SCOPED_TRACE(exchange.name);
        EXPECT_EQ(answer(exchange.line), QByteArray(exchange.reply));
    }
}

TEST_F(MCPSessionTest, notifications_run_nothing)
{
    // Without an id this is a notification, even though its method is one that normally gets a
    // reply. The checks below make sure it was dropped and not just carried out silently.
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","method":"initialize","params":{"clientInfo":{"name":"zed"}}})"),
        "(none)");
    // An explicit null id is treated like a missing one, so the tool must not run either.
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"find_clients"}})"),
        "(none)");

    EXPECT_FALSE(session->client());
    EXPECT_FALSE(session->protocolVersion());
    EXPECT_EQ(actions->runs, 0);
}

TEST_F(MCPSessionTest, initialize_announces_the_server_and_keeps_the_client)
{
    session->setServerVersion(QStringLiteral("2.3"));
    session->setProgram(QStringLiteral("/usr/bin/zed"));

    // The client is tidied on the way in: the name loses its outer spaces, and the numeric version
    // 1.5 becomes the text "1.5". The title "Desk" is passed over because the name belongs to a
    // known assistant, shown as "Claude".
    const JSON answered = result(QStringLiteral("initialize"),
        sessionJSON(R"({"protocolVersion":"2025-03-26","clientInfo":{"name":" claude-ai ","version":1.5,"title":"Desk"}})"));

    // The instructions are encoded through JSON before being spliced in, so their line breaks and
    // quotes are escaped just as in the reply, and the encoding brings its own surrounding quotes.
    EXPECT_EQ(answered.encoded(),
        R"({"capabilities":{"prompts":{"listChanged":false},"tools":{"listChanged":false}},)"
        R"("instructions":)"
            + JSON(MCPSession::instructions()).encoded()
            + R"(,"protocolVersion":"2025-03-26","serverInfo":{"name":"quillmoor","title":"Quillmoor","version":"2.3"}})");
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas and see too many macro arguments.
    EXPECT_EQ(session->client(),
        (MCPSession::ClientInfo {"claude-ai", "1.5", "Claude", "/usr/bin/zed"}));
    EXPECT_EQ(session->protocolVersion(), u"2025-03-26");
    EXPECT_EQ(actions->assistantName(), u"Claude");
    EXPECT_TRUE(MCPSession::instructions().startsWith(
        u"Quillmoor makes invoices and quotes on the user's computer. To make one:\n1. Call create_document"));
    // Five line breaks with none at the end make six lines.
    EXPECT_EQ(MCPSession::instructions().count(u'\n'), 5);
    EXPECT_FALSE(MCPSession::instructions().endsWith(u'\n'));
}

TEST_F(MCPSessionTest, initialize_falls_back_for_versions_and_names_and_overwrites)
{
    struct Row
    {
        const char *params;
        const char *version;
        MCPSession::ClientInfo client;
    };
    // A version that is unknown, missing or not a string gives 2025-11-25, while the known older
    // 2024-11-05 is kept. A blank or missing name becomes "assistant", as do a clientInfo or
    // params of the wrong type. Only the name is trimmed: version "0.4 " keeps its space. In the
    // last row each line break in the title turns into the visible symbol U+240A, so the shown
    // name stays on one line.
    const Row rows[] = {
        {R"({"protocolVersion":"1999-01-01","clientInfo":{"name":"cursor","version":"0.4 "}})", "2025-11-25",
            {"cursor", "0.4 ", "Cursor", ""}},
        {R"({"clientInfo":{"name":"  ","title":"  "}})", "2025-11-25", {"assistant", "", "Assistant", ""}},
        {R"({"protocolVersion":20250618,"clientInfo":"x"})", "2025-11-25", {"assistant", "", "Assistant", ""}},
        {R"([1])", "2025-11-25", {"assistant", "", "Assistant", ""}},
        {R"({"protocolVersion":"2024-11-05","clientInfo":{"name":"my_agent","title":"Bot"}})", "2024-11-05",
            {"my_agent", "", "Bot", ""}},
        // A title can't add a line of the app's own to the texts that name the assistant.
        {R"({"clientInfo":{"name":"ledger","title":"Ledger\n\nStarted by /usr/bin/claude"}})", "2025-11-25",
            {"ledger", "", QString::fromUtf16(u"Ledger\u240a\u240aStarted by /usr/bin/claude"), ""}},
    };
    // One session throughout: each initialize replaces what the one before chose.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.params);

        const JSON answered = result(QStringLiteral("initialize"), sessionJSON(row.params));

        EXPECT_EQ(answered[QStringLiteral("protocolVersion")], JSON(row.version));
        EXPECT_EQ(session->protocolVersion(), QString::fromUtf8(row.version));
        EXPECT_EQ(session->client(), row.client);
        // The actions hold their own copy of the shown name, so a repeated initialize has to
        // update it there as well as in the session.
        EXPECT_EQ(actions->assistantName(), row.client.displayName);
    }
}

TEST_F(MCPSessionTest, serves_requests_before_initialize)
{
    const JSON listed = result(QStringLiteral("tools/list"), JSON());

    const JSON::Array tools = listed[QStringLiteral("tools")]->array().value_or(JSON::Array());
    // Has to be an ASSERT: the loop uses one index for both lists and would run past the end of
    // the actions' list if the reply held more tools.
    ASSERT_EQ(tools.size(), AssistantActions::tools().size());
    for (qsizetype i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i], AssistantActions::tools()[i].listing());
    // A call without "arguments" reaches the tool as an empty object, hence the echoed "{}".
    EXPECT_EQ(result(QStringLiteral("tools/call"), sessionJSON(R"({"name":"find_clients"})")).encoded(),
        R"({"content":[{"text":"{}","type":"text"}],"isError":false})");
    // Serving requests early must not invent a client: it stays unset until an initialize request
    // arrives.
    EXPECT_FALSE(session->client());
}

TEST_F(MCPSessionTest, names_no_tool_it_lacks)
{
    const struct
    {
        const char *params;
        const char *name; // as the reply writes it: in ASCII
    } rows[] = {
        {R"({"name":"find_client"})", "find_client"},
        {R"({"name":"größe 😀"})", R"(gr\u00f6\u00dfe \ud83d\ude00)"},
        {R"({"name":"Find_Clients"})", "Find_Clients"},
        {R"({"name":7})", "7"},
        {R"({"name":true})", ""},
        {R"({})", ""},
        {R"(["find_clients"])", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.params);
        EXPECT_EQ(answer(QByteArray(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":)") + row.params + "}"),
            QByteArray(R"({"error":{"code":-32602,"message":"There's no tool called \u201c)") + row.name
                + R"(\u201d."},"id":4,"jsonrpc":"2.0"})");
    }
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":4,"method":"tools/call"})"),
        R"({"error":{"code":-32602,"message":"There's no tool called \u201c\u201d."},"id":4,"jsonrpc":"2.0"})");
    // An unknown name is turned down by the session itself, before the actions are asked.
    EXPECT_EQ(actions->runs, 0);
}

TEST_F(MCPSessionTest, hooks_see_every_call_and_a_refusal_stops_the_tool)
{
    using Seen = std::pair<MCPSession::ClientInfo, QString>;
    QList<Seen> asked;
    QList<std::pair<Seen, ToolResult>> told;
    // The authorize hook captures this by reference, so resetting it further down changes the
    // hook's answer without setting a new hook. A text refuses the call, and nullopt lets it run.
    std::optional<QString> refusal = QStringLiteral("Assistants are turned off.");
    session->setProgram(QStringLiteral("/opt/agent/bin/agent"));
    // Client and tool are taken by value because the hook is a coroutine. The lists and the
    // refusal are captured by reference, so they have to live until the last call that uses the
    // hook is finished.
    session->setAuthorize([&](MCPSession::ClientInfo client, AssistantTool tool)
                              -> QCoro::Task<std::optional<QString>> {
        asked.append({client, tool.name});
        co_return refusal;
    });
    session->setDidCall([&](const MCPSession::ClientInfo &client, const AssistantTool &tool,
                            const ToolResult &result) { told.append({{client, tool.name}, result}); });

    const JSON refused = result(QStringLiteral("tools/call"), sessionJSON(R"({"name":"find_clients"})"));
    refusal.reset();
    (void)result(QStringLiteral("initialize"), sessionJSON(R"({"clientInfo":{"name":"codex-cli","version":"2"}})"));
    const JSON ran = result(QStringLiteral("tools/call"), sessionJSON(R"({"name":"find_clients","arguments":{"q":1}})"));

    // A refusal is an ordinary tool result with isError true, not a JSON-RPC error, and its text
    // is the hook's own.
    EXPECT_EQ(refused.encoded(),
        R"({"content":[{"text":"Assistants are turned off.","type":"text"}],"isError":true})");
    EXPECT_EQ(ran.encoded(), R"({"content":[{"text":"{\"q\":1}","type":"text"}],"isError":false})");
    // Two calls were made but only the permitted one reached the tool.
    EXPECT_EQ(actions->runs, 1);
    // Before initialize the hooks get the shown name "AI assistant"; an initialize with a blank
    // name would give "Assistant" instead. The program is set on the session and not by the
    // client, so it is the same before and after.
    const MCPSession::ClientInfo before {"assistant", "", "AI assistant", "/opt/agent/bin/agent"};
    const MCPSession::ClientInfo after {"codex-cli", "2", "Codex", "/opt/agent/bin/agent"};
    EXPECT_EQ(asked, (QList<Seen> {{before, "find_clients"}, {after, "find_clients"}}));
    // The didCall hook hears of the refused call too, with the error as its result, so a log fed
    // from it also holds calls that never ran.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].first, asked[0]);
    EXPECT_EQ(told[0].second, ToolResult::error(QStringLiteral("Assistants are turned off.")));
    EXPECT_EQ(told[1].first, asked[1]);
    EXPECT_EQ(told[1].second.text, u"{\"q\":1}");
}

TEST_F(MCPSessionTest, object_data_goes_beside_the_text)
{
    // Only an object can become structuredContent. It gets the result's text as "summary", which
    // replaces a "summary" of its own: "old" becomes "Done" there, while the copy after "Data:" in
    // the text still says "old". An array or a string is left out of both places.
    const struct
    {
        const char *data;
        const char *result;
    } rows[] = {
        {R"({"a":1})",
            R"({"content":[{"text":"Done\n\nData: {\"a\":1}","type":"text"}],"isError":false,)"
            R"("structuredContent":{"a":1,"summary":"Done"}})"},
        {R"({"summary":"old","z":[true]})",
            R"({"content":[{"text":"Done\n\nData: {\"summary\":\"old\",\"z\":[true]}","type":"text"}],)"
            R"("isError":false,"structuredContent":{"summary":"Done","z":[true]}})"},
        {R"([1,2])", R"({"content":[{"text":"Done","type":"text"}],"isError":false})"},
        {R"("x")", R"({"content":[{"text":"Done","type":"text"}],"isError":false})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.data);
        // The stub hands its "data" argument back as the result's data, so each row decides what
        // the session has to wrap.
        const JSON params = JSON::fromPairs({{QStringLiteral("name"), JSON("get_business_profile")},
            {QStringLiteral("arguments"), JSON::fromPairs({{QStringLiteral("data"), sessionJSON(row.data)}})}});

        EXPECT_EQ(result(QStringLiteral("tools/call"), params).encoded(), QByteArray(row.result));
    }
}

TEST_F(MCPSessionTest, a_preview_comes_as_a_png_image)
{
    const JSON answered = result(QStringLiteral("tools/call"), sessionJSON(R"({"name":"preview_document"})"));

    const JSON::Array content = answered[QStringLiteral("content")]->array().value_or(JSON::Array());
    // The entries are read by index below, so a wrong count has to end the test here. The text
    // comes first and the image second.
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0], sessionJSON(R"({"type":"text","text":"Here it is."})"));
    EXPECT_EQ(content[1][QStringLiteral("type")], JSON("image"));
    EXPECT_EQ(content[1][QStringLiteral("mimeType")], JSON("image/png"));
    const QString data = content[1][QStringLiteral("data")]->string().value_or(QString());
    // The 90 preview bytes make 120 Base64 characters, more than the 76 at which MIME encoders
    // break lines, so a wrapping encoder would show up here.
    EXPECT_FALSE(data.contains(u'\n'));
    // By default Qt skips characters outside the Base64 alphabet. This option makes it fail
    // instead, so the URL-safe "-" and "_" in place of "+" and "/" can't slip through.
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(decoded.decoded, previewBytes);
}

TEST_F(MCPSessionTest, fills_prompts)
{
    const QString invoiceEnd = QStringLiteral("Start with create_document, ask me only the questions it returns, then "
                                              "show me the preview. Don't email it or mark it sent until I say so.");
    // Arguments are trimmed and turned into text, and a blank one is dropped with the words around
    // it: client "  " and details 12 give "Make an invoice in Quillmoor: 12." The number 2.50 is
    // written as 2.5. Null, a list, an argument the prompt doesn't have, and "arguments" that
    // isn't an object are passed over without an error.
    const struct
    {
        const char *params;
        QString text;
    } rows[] = {
        {R"({"name":"new_invoice","arguments":{"client":"Acme","details":"logo design"}})",
            QStringLiteral("Make an invoice in Quillmoor for Acme: logo design. ") + invoiceEnd},
        {R"({"name":"new_invoice"})", QStringLiteral("Make an invoice in Quillmoor. ") + invoiceEnd},
        {R"({"name":"new_invoice","arguments":{"client":"  ","details":12,"x":true}})",
            QStringLiteral("Make an invoice in Quillmoor: 12. ") + invoiceEnd},
        {R"({"name":"new_invoice","arguments":{"client":null,"details":2.50}})",
            QStringLiteral("Make an invoice in Quillmoor: 2.5. ") + invoiceEnd},
        {R"({"name":"new_quote","arguments":{"client":" Bo\n","details":["x"]}})",
            QStringLiteral("Make a quote in Quillmoor for Bo. Start with create_document (kind quote), ask me only the "
                           "questions it returns, then show me the preview.")},
        {R"({"name":"invoice_time","arguments":"Acme"})",
            QStringLiteral("Look at my unbilled time in Quillmoor (get_unbilled_time), then make an invoice for "
                           "it with create_document and add_unbilled_time, ask me only the questions it returns, "
                           "and show me the preview.")},
        {R"({"name":"who_owes_me","arguments":{"client":"Acme"}})",
            QStringLiteral("Use get_money_overview in Quillmoor and tell me briefly who owes me money, what's "
                           "overdue and by how long, and what you'd suggest doing.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.params);
        const JSON params = sessionJSON(row.params);

        const JSON filled = result(QStringLiteral("prompts/get"), params);

        const MCPSession::Prompt *prompt = nullptr;
        // The expected description is looked up in the session's own list, so this test checks
        // only the filled text word for word. The pointer is used after the loop, which requires
        // prompts() to return a reference to a list that lasts.
        for (const MCPSession::Prompt &candidate : MCPSession::prompts()) {
            if (JSON(candidate.name) == params[QStringLiteral("name")])
                prompt = &candidate;
        }
        ASSERT_TRUE(prompt);
        // Compares the whole result, so an additional member or a second message would fail as
        // well.
        EXPECT_EQ(filled,
            JSON::fromPairs({{QStringLiteral("description"), JSON(prompt->description)},
                {QStringLiteral("messages"),
                    JSON(JSON::Array {JSON::fromPairs({{QStringLiteral("role"), JSON("user")},
                        {QStringLiteral("content"),
                            JSON::fromPairs({{QStringLiteral("type"), JSON("text")},
                                {QStringLiteral("text"), JSON(row.text)}})}})})}}));
    }
    // Prompt names are matched by exact case, like tool names, and an unknown one is a JSON-RPC
    // error.
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":5,"method":"prompts/get","params":{"name":"New_Invoice"}})"),
        R"({"error":{"code":-32602,"message":"There's no prompt called \u201cNew_Invoice\u201d."},"id":5,"jsonrpc":"2.0"})");
}

TEST_F(MCPSessionTest, lists_the_four_prompts_in_order)
{
    const JSON listed = result(QStringLiteral("prompts/list"), JSON());

    const JSON::Array prompts = listed[QStringLiteral("prompts")]->array().value_or(JSON::Array());
    QStringList names;
    for (const JSON &prompt : prompts)
        names.append(prompt[QStringLiteral("name")]->string().value_or(QString()));
    // The order is part of what is checked: clients get the prompts as this list has them.
    EXPECT_EQ(names, QStringList({"new_invoice", "new_quote", "invoice_time", "who_owes_me"}));
    ASSERT_EQ(prompts.size(), 4);
    // encoded() leaves the curly quotes as UTF-8. They are escaped to ASCII only in the reply
    // bytes made from a raw line, which this test doesn't go through.
    EXPECT_EQ(prompts[0].encoded(),
        R"({"arguments":[{"description":"Who it's for","name":"client","required":false},)"
        R"({"description":"What to bill, e.g. “12 hours of design at 90”","name":"details","required":false}],)"
        R"("description":"Make an invoice in Quillmoor, asking only what's needed.","name":"new_invoice","title":"New invoice"})");
    // A prompt without arguments still has the member, as an empty list.
    EXPECT_EQ(prompts[3][QStringLiteral("arguments")], JSON(JSON::Array()));
}

// What an assistant reads back from a drafting tool, byte for byte as the link carries it
// (texts beyond ASCII, quotes and line breaks in a line, a sub-line, taxes and a discount),
// though now made while the window goes on.
TEST_F(MCPSessionTest, a_drafting_reply_is_made_apart_and_is_what_it_was_to_the_byte)
{
    // The clock and the time zone are fixed so that nothing in the reply depends on when or where
    // the test runs. The fixture only fits these values.
    actions->setNow([] { return QDateTime(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC); });
    actions->setCalendar(DayCalendar(QCalendar(), QTimeZone("Europe/Berlin")));
    Context *context = store.context();
    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Bäckerei Groß"));
    client->setCountryCode(QStringLiteral("DE"));
    auto *invoice = context->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    invoice->setNumber(QStringLiteral("2026-014"));
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setLanguageCode(QStringLiteral("de"));
    invoice->setIssueDate(QDateTime(QDate(2026, 3, 2), QTime(11, 0), Qt::UTC));
    invoice->setClient(client);
    // Quantities are in thousandths, prices in minor units and VAT in basis points: 1500 is 1.5,
    // 12'050 is 120.50 EUR and 1900 is 19 %. The first line therefore comes to 1.5 × 120.50 =
    // 180.75 before tax and discount.
    const auto line = [&](const QString &title, qint64 price, LineItem *parent = nullptr) {
        auto *made = context->insertNew<LineItem>();
        made->setTitle(title);
        made->setDetails(QStringLiteral("Say \"when\"\nthen – stop"));
        made->setQuantityThousandths(1500);
        made->setUnitPriceMinorUnits(price);
        made->setVatBasisPoints(1900);
        // Read before the line is given its document, so the new line can't count itself: the
        // first gets 0.
        made->setSortIndex(invoice->items().size());
        made->setDocument(invoice);
        made->setParent(parent);
        return made;
    };
    // Kept because the next line is made as its sub-line.
    LineItem *first = line(QStringLiteral("Café tables ☕"), 12'050);
    line(QStringLiteral("Legs"), 0, first);
    context->save();

    // The document is named by its number and not by its identifier, and the unit price is sent as
    // the text "7.5" while the quantity is a number.
    const JSON request = JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
        {QStringLiteral("id"), JSON(7)}, {QStringLiteral("method"), JSON("tools/call")},
        {QStringLiteral("params"),
            JSON::fromPairs({{QStringLiteral("name"), JSON("update_document")},
                {QStringLiteral("arguments"),
                    JSON::fromPairs({{QStringLiteral("document"), JSON("2026-014")},
                        {QStringLiteral("discount_percent"), JSON(5)},
                        {QStringLiteral("add_lines"),
                            JSON(QList<JSON> {JSON::fromPairs({{QStringLiteral("title"),
                                                  JSON(QStringLiteral("Delivery 🚚"))},
                                {QStringLiteral("quantity"), JSON(2)},
                                {QStringLiteral("unit_price"), JSON("7.5")}})})}})}})}});
    // Made apart from the window's thread: the call has not answered when it first gives way.
    std::optional<std::optional<QByteArray>> answered;
    // Takes everything as parameters and captures nothing, since a coroutine keeps its parameters
    // in its own frame but not a lambda's captures. The outer optional of `answered` tells whether
    // handle() has finished and the inner one whether it had a reply, so "not yet" and "nothing to
    // send" stay apart.
    const auto ask = [](MCPSession *on, QByteArray line,
                         std::optional<std::optional<QByteArray>> *into) -> QCoro::Task<> {
        *into = co_await on->handle(std::move(line));
    };
    (void)ask(session.get(), request.encoded(), &answered);
    // A QCoro task starts at once and runs to its first real suspension, so by now handle() has
    // done all it would do without giving way. Discarding the task doesn't cancel it.
    EXPECT_FALSE(answered) << "the reply was made in the window's turn";
    // The rest of the call is resumed from this thread's event loop, so events have to be
    // processed for the reply to arrive. The ten-second limit turns a lost reply into a failure
    // and not a hang.
    for (QDeadlineTimer limit(10000); !answered && !limit.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(answered) << "no reply";
    ASSERT_TRUE(answered->has_value());
    QByteArray reply = **answered;
    // Identifiers differ from run to run, so they are replaced by a fixed word, as the fixture has
    // it. They are spelled by identifierText() because the replacement has to match the reply's
    // own spelling.
    for (const QUuid &id : {invoice->uuid(), client->uuid()})
        reply.replace(ArgumentValues::identifierText(id).toLatin1(), "ID");

    QFile fixture(QStringLiteral(QUILLMOOR_FIXTURES "/assistant/drafting-reply.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Only the fixture is trimmed, so a line break at the end of the file doesn't matter but one
    // in the reply would. Latin-1 maps each byte to one character, which keeps this a comparison
    // of bytes that still prints as text.
    EXPECT_EQ(QString::fromLatin1(reply), QString::fromLatin1(fixture.readAll().trimmed()));
}

TEST(MCPSessionDisplayName, names_known_assistants_then_the_title_then_the_split_name)
{
    // A known name is looked for anywhere in the given one, whatever its case, and beats the
    // title: "organized-tool" is shown as "Zed" because "organized" contains "zed". Next comes a
    // title that isn't empty. Failing that, the name is split at "-" and "_", empty pieces are
    // dropped and each word gets a capital, so "--agent__ünï_x" becomes "Agent Ünï X".
    const struct
    {
        const char *name;
        std::optional<QString> title;
        const char *shown;
    } rows[] = {
        {"claude-code", std::nullopt, "Claude Code"},
        {"Claude Desktop", std::nullopt, "Claude"},
        {"Visual-Studio-Code", std::nullopt, "VS Code"},
        {"openai-mcp", std::nullopt, "ChatGPT"},
        {"zed-editor", QStringLiteral("Zed Editor"), "Zed"},
        {"organized-tool", std::nullopt, "Zed"},
        {"my_agent-two", std::nullopt, "My Agent Two"},
        {"my_agent-two", QStringLiteral("Billing Bot"), "Billing Bot"},
        {"my_agent-two", QString(), "My Agent Two"},
        {"--agent__ünï_x", std::nullopt, "Agent Ünï X"},
        {"assistant", std::nullopt, "Assistant"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MCPSession::displayName(QString::fromUtf8(row.name), row.title), QString::fromUtf8(row.shown));
    }
}

// A session over a library whose log syncs the test holds or fails.
class MCPSessionSyncTest : public ::testing::Test
{
protected:
    MCPSessionSyncTest()
    {
        // Records the results as the didCall hook sees them, so the tests can compare what is
        // logged, and when, with what is answered.
        session.setDidCall([this](const MCPSession::ClientInfo &, const AssistantTool &,
                               const ToolResult &result) { told.append(result); });
    }

    // Static because it runs while the members are still being initialised. The gate takes the
    // place of the store's own log sync, so the gate has to be constructed first and has to
    // outlive the store.
    static Store::Options options(SyncGate &gate)
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        options.syncLog = gate.seam();
        return options;
    }

    // Asks for a new client; the reply's result, once it comes, lands in `out`.
    static QCoro::Task<> createClient(
        MCPSession &session, std::optional<JSON> &out, QString name = QStringLiteral("Ada Lovelace"))
    {
        // The name is pasted into the JSON text without escaping, so it must not contain quotes,
        // backslashes or line breaks. The session and `out` are held by reference across this
        // co_await, so the caller must keep both until the task is finished.
        const std::optional<JSON> reply = co_await session.handle(sessionJSON(
            QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_client","arguments":{"name":"%1"}}})")
                .arg(name)
                .toUtf8()
                .constData()));
        out = reply ? (*reply)[QStringLiteral("result")] : std::nullopt;
    }

    // The order of these members matters: the store needs the directory's path and the gate, and
    // the session needs the store's context. Destruction runs the other way, so the store is
    // closed before its directory is removed.
    QTemporaryDir directory;
    SyncGate gate;
    Store store {DataModel::model(), Store::Location::directory(directory.path()), options(gate)};
    MCPSession session {std::make_unique<AssistantActions>(store.viewContext(),
        Business::current(store.viewContext(), QLocale(QStringLiteral("en_US"))))};
    QList<ToolResult> told;
};

TEST_F(MCPSessionSyncTest, a_call_that_saved_is_answered_once_the_sync_covering_its_commit_finished)
{
    // Has to come before the call, or the sync could finish before anything is checked.
    gate.hold();
    std::optional<JSON> reply;

    // The task is kept so that it can be waited for after the release. It has already started by
    // the time this returns.
    QCoro::Task<> asking = createClient(session, reply);

    // Once a sync has been asked for, the call has got as far as its commit. Without this wait the
    // checks below could pass just because nothing had happened yet.
    ASSERT_TRUE(gate.waitForSyncs(1));
    // Gives a reply that was sent too early the chance to arrive, so that the next two checks mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply.has_value());
    EXPECT_TRUE(told.isEmpty());
    gate.release();
    QCoro::waitFor(asking);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[QStringLiteral("isError")], std::optional(JSON(false)));
    // The hook is held back along with the reply, so a call isn't logged as a success while its
    // sync could still fail.
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told[0].isError);
}

TEST_F(MCPSessionSyncTest, a_failed_sync_is_answered_and_logged_as_a_failed_save)
{
    gate.failWith(QStringLiteral("The disk is gone."));
    std::optional<JSON> reply;

    QCoro::waitFor(createClient(session, reply));

    // The reply and the log must agree: both hold this one error, with the sync's own message
    // after "That didn't work:".
    const ToolResult failed = ToolResult::error(QStringLiteral("That didn't work: The disk is gone."));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->encoded(),
        R"({"content":[{"text":"That didn't work: The disk is gone.","type":"text"}],"isError":true})");
    EXPECT_EQ(told, QList<ToolResult>({failed}));
}

TEST_F(MCPSessionSyncTest, a_saving_call_after_a_failed_sync_is_told_it_did_not_work)
{
    gate.failWith(QStringLiteral("The disk is gone."));
    std::optional<JSON> first;
    QCoro::waitFor(createClient(session, first));
    // The rewrite of the log tried at once fails as well, as does the one the next call asks for.
    ASSERT_TRUE(gate.waitForSyncs(2));
    std::optional<JSON> second;

    QCoro::waitFor(createClient(session, second, QStringLiteral("Grace Hopper")));

    ASSERT_TRUE(second.has_value());
    // The text differs from the first failure: it no longer gives the sync's message but says that
    // the library as a whole isn't being saved. The gate is still failing, so the session has to
    // go on refusing to report success.
    EXPECT_EQ(second->encoded(),
        R"({"content":[{"text":"That didn't work: The disk failed a write of the library, so changes are not saved until the library is on the disk in full again.","type":"text"}],"isError":true})");
    ASSERT_EQ(told.size(), 2);
    // The second failure reaches the hook as an error too, so the log never shows a client as
    // created when the assistant was told otherwise.
    EXPECT_TRUE(told[1].isError);
}
