/*
 * Checks which tool calls of an assistant may run, how the user is asked about a new one, and what
 * the activity log keeps and can undo. A call passes the on/off switch and the lock, then the
 * stored answer for its name and program or a question to the user, then the access level; it ends
 * with a refusal text or with nothing, which means it may run. Questions go to a static hook that
 * the fixture points at a scripted asker, or to an alert on the model when the hook is empty.
 * Calls are coroutines, so the tests turn the event loop to move them on.
 */
#include "ui/models/assistant/AssistantsModel.h"

#include "core/assistant/AssistantActions.h"
#include "core/assistant/MCPSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "tests/core/assistant/ToolTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "ui/models/lock/AppLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimeZone>
#include <QSettings>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using ::PrintTo;

// Answers approval questions when the test says so; counts them.
class Asker : public QObject
{
    Q_OBJECT

public:
    // One entry per question put to the user, in the order they came; the tests count these to
    // prove that nothing was asked twice.
    struct Asked
    {
        QString name;
        QString program;
        AssistantAccess access;
    };

    QList<Asked> asked;
    // Answers by name; a question without one waits.
    QHash<QString, bool> answers;

    // The answer is stored before the signal goes out, because a waiting question looks it up as
    // soon as it wakes. Answers go by name alone, so one answer settles the questions of two
    // programs that share a name.
    void answer(const QString &name, bool allowed)
    {
        answers.insert(name, allowed);
        emit answered();
    }

    // The strings are taken by value, since the coroutine can wait long after the caller's own are
    // gone.
    QCoro::Task<bool> ask(QString name, QString program, AssistantAccess access)
    {
        asked.append({name, program, access});
        // Any answer wakes every waiting question, so each looks for its own name again and goes
        // back to waiting when it isn't there. An answer inserted beforehand is returned without
        // waiting.
        while (!answers.contains(name))
            co_await qCoro(this, &Asker::answered);
        co_return answers.value(name);
    }

signals:
    void answered();
};

// A call in flight: its refusal once it finished.
class Call
{
public:
    // The task begins to run at once, so a call that needs no question may already be done when
    // the constructor returns.
    explicit Call(QCoro::Task<std::optional<QString>> task)
        : m_result(std::make_shared<std::optional<std::optional<QString>>>())
    {
        (void)collect(std::move(task), m_result);
    }

    // The outer optional says whether the call finished, the inner one whether it was refused. A
    // finished call that may run therefore holds a value that is itself empty.
    [[nodiscard]] bool done() const { return m_result->has_value(); }
    // Waits for the end; "(running)" when it doesn't come.
    std::optional<QString> result()
    {
        // Ten seconds at most, so that a call that never ends fails its test instead of hanging
        // the whole run.
        const QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done() ? **m_result : std::optional<QString>(QStringLiteral("(running)"));
    }

private:
    // Static, with its own share of the result: the coroutine can still write there after the Call
    // was moved or destroyed.
    static QCoro::Task<> collect(QCoro::Task<std::optional<QString>> task,
        std::shared_ptr<std::optional<std::optional<QString>>> into)
    {
        *into = co_await std::move(task);
    }

    std::shared_ptr<std::optional<std::optional<QString>>> m_result;
};

// Lets calls that were just started get as far as their question. A few rounds are used because
// one resumed coroutine can queue an event for the next.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

const AssistantTool &tool(const char *name)
{
    // The name has to be that of an existing tool, since the lookup's result is dereferenced
    // unchecked.
    return *AssistantActions::tool(QString::fromLatin1(name));
}

// What a tool call that made or changed the document answers.
ToolResult madeResult(const Document &document)
{
    // The document's ID is what later ties the log entry to its draft; without it there is nothing
    // to undo.
    ToolResult result {QStringLiteral("Made it.")};
    result.documentID = document.uuid();
    return result;
}

QString accessSentence(const QString &may)
{
    return QStringLiteral("In Quillmoor, assistants may ") + may
        + QStringLiteral(". The user can change this in Quillmoor › Settings › AI.");
}

class AssistantsModelTest : public ::testing::Test
{
protected:
    AssistantsModelTest()
    {
        // The hook is shared by all models and captures this fixture, so the destructor has to
        // empty it before the asker is gone.
        AssistantsModel::askApproval() = [this](QString name, QString program, AssistantAccess access) {
            return asker.ask(std::move(name), std::move(program), access);
        };
    }
    ~AssistantsModelTest() override
    {
        AssistantsModel::askApproval() = {};
        // Some tests share a lock that lives on their own stack; the next test must not find it
        // here.
        AppLock::setShared(nullptr);
    }

    // Opens the same file anew with each call, which lets a test read back what another settings
    // object has written.
    [[nodiscard]] std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(
            folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    // With false the stored switch is left as it is, not turned off. Models made one after the
    // other share the store and the folder, so a second one stands for the next start of the app.
    std::unique_ptr<AssistantsModel> model(bool enabled = true)
    {
        if (enabled)
            store->setValue(AssistantsModel::Keys::enabled(), true);
        return std::make_unique<AssistantsModel>(records.context(),
            Business::current(records.context(), QLocale(QStringLiteral("en_US"))), store.get(),
            folder.path());
    }

    // Goes straight to the permission check, without a session and without running the tool
    // itself.
    Call call(AssistantsModel &assistants, const QString &name, const char *toolName,
        const QString &program = QStringLiteral("/usr/bin/agent"))
    {
        return Call(assistants.authorize(name, program, tool(toolName)));
    }

    // The store's initializer calls settings(), which needs the folder's path, so the folder has
    // to be declared before it.
    InMemoryStore records;
    QTemporaryDir folder;
    std::unique_ptr<QSettings> store = settings();
    Asker asker;
};

TEST_F(AssistantsModelTest, reads_the_settings_and_falls_back_on_anything_else)
{
    struct Row
    {
        const char *name;
        QVariant access;
        AssistantAccess expected;
    };
    // Levels run from 0 to 2. Numbers outside that range, fractions and text all fall back to
    // drafts, while "0" as text and 2 as a number are both understood.
    for (const Row &row : {Row {"five", QStringLiteral("5"), AssistantAccess::drafts},
             Row {"negative", QStringLiteral("-1"), AssistantAccess::drafts},
             Row {"text", QStringLiteral("x"), AssistantAccess::drafts},
             Row {"fraction", QStringLiteral("2.5"), AssistantAccess::drafts},
             Row {"zero", QStringLiteral("0"), AssistantAccess::readOnly},
             Row {"two", 2, AssistantAccess::everything}}) {
        store->setValue(AssistantsModel::Keys::access(), row.access);
        EXPECT_EQ(model(false)->access(), row.expected) << row.name;
    }
    store->remove(AssistantsModel::Keys::access());
    // No stored value gives the same default as a broken one, and assistants start turned off.
    EXPECT_EQ(model(false)->access(), AssistantAccess::drafts);
    EXPECT_FALSE(model(false)->enabled());

    const QString good = QStringLiteral(
        R"([{"name":"Claude","program":"/usr/bin/claude","allowed":true},)"
        R"({"name":"Cursor","program":"/opt/cursor","allowed":false}])");
    store->setValue(AssistantsModel::Keys::approvals(), good);
    const auto read = model(false);
    EXPECT_EQ(read->approval(QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude")), true);
    EXPECT_EQ(read->approval(QStringLiteral("Cursor"), QStringLiteral("/opt/cursor")), false);
    // An answer belongs to the pair of name and program. Both halves are known here, but not
    // together, so there is no answer.
    EXPECT_EQ(read->approval(QStringLiteral("Claude"), QStringLiteral("/opt/cursor")), std::nullopt);

    struct Broken
    {
        const char *name;
        QString text;
    };
    // The list is taken whole or not at all: in the first row the good entry for Claude is dropped
    // too, because "yes" is not a boolean.
    for (const Broken &row : {
             Broken {"one malformed element",
                 QStringLiteral(R"([{"name":"Claude","program":"/usr/bin/claude","allowed":true},)"
                                R"({"name":"Cursor","program":"/opt/cursor","allowed":"yes"}])")},
             Broken {"not JSON", QStringLiteral("[{")},
             Broken {"an object",
                 QStringLiteral(R"({"name":"Claude","program":"/usr/bin/claude","allowed":true})")},
         }) {
        store->setValue(AssistantsModel::Keys::approvals(), row.text);
        EXPECT_TRUE(model(false)->approvals().isEmpty()) << row.name;
    }
}

TEST_F(AssistantsModelTest, the_set_operations_store_what_the_next_start_reads)
{
    {
        // The inner scope ends this model before the next one is made, so what is read below comes
        // from the settings and not from memory.
        const auto assistants = model(false);
        assistants->setEnabled(true);
        assistants->setAccess(AssistantAccess::everything);
        assistants->setApproval(true, QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude"));
        assistants->setApproval(false, QStringLiteral("Claude"), QStringLiteral("/opt/other"));
        assistants->setApproval(true, QStringLiteral("Cursor"), QStringLiteral("/opt/cursor"));
        // An empty optional takes the answer back, so that the assistant counts as never asked.
        // This is different from false, which refuses it.
        assistants->setApproval(std::nullopt, QStringLiteral("Cursor"), QStringLiteral("/opt/cursor"));
        // Nothing tells an unknown program from any other: never kept.
        assistants->setApproval(true, QStringLiteral("Zed"), QString());
    }
    // The next model reads the file through another settings object, so the values have to be on
    // disk first.
    store->sync();
    const auto reopened = std::make_unique<AssistantsModel>(records.context(),
        Business::current(records.context(), QLocale(QStringLiteral("en_US"))), settings().get(),
        std::nullopt);
    EXPECT_TRUE(reopened->enabled());
    EXPECT_EQ(reopened->access(), AssistantAccess::everything);
    // Four pairs were set: the two programs named Claude stay, Cursor was taken back and Zed had
    // no program, which leaves 2.
    ASSERT_EQ(reopened->approvals().size(), 2);
    EXPECT_EQ(reopened->approval(QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude")), true);
    EXPECT_EQ(reopened->approval(QStringLiteral("Claude"), QStringLiteral("/opt/other")), false);
    // Without a folder for it the model has no log file at all.
    EXPECT_EQ(reopened->activityPath(), std::nullopt);
}

TEST_F(AssistantsModelTest, turned_off_or_locked_refuses_every_call_without_asking)
{
    const auto assistants = model(false);
    // Claude is approved beforehand, which shows that a stored yes doesn't get past the switch.
    assistants->setApproval(true, QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent"));
    for (const char *name : {"find_clients", "create_document", "record_payment"})
        EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), name).result(),
            QStringLiteral("AI assistants are turned off in Quillmoor. The user can turn them on "
                           "in Quillmoor › Settings › AI."));

    assistants->setEnabled(true);
    QSettings lockSettings(folder.filePath(QStringLiteral("lock.ini")), QSettings::IniFormat);
    lockSettings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&lockSettings, false);
    AppLock::setShared(&lock);
    lock.lock();
    const QString locked = QStringLiteral(
        "Quillmoor is locked. Ask the user to unlock it with their login password, then try again.");
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "find_clients").result(), locked);
    // Cursor has no answer yet, so a model that looked at approvals first would ask here. The lock
    // comes before the question.
    EXPECT_EQ(call(*assistants, QStringLiteral("Cursor"), "find_clients").result(), locked);
    EXPECT_TRUE(asker.asked.isEmpty());
}

TEST_F(AssistantsModelTest, a_call_that_waited_for_the_question_runs_only_if_still_on_and_unlocked)
{
    const auto assistants = model();
    QSettings lockSettings(folder.filePath(QStringLiteral("lock.ini")), QSettings::IniFormat);
    lockSettings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&lockSettings, false);
    // Stands in for the system's login prompt and succeeds at once, so that the test can unlock
    // without a person.
    lock.authenticate = [](QString) -> QCoro::Task<AuthenticationResult> {
        co_return AuthenticationResult::success();
    };
    lock.canAuthenticate = [] {
        return true;
    };
    AppLock::setShared(&lock);
    QCoro::waitFor(lock.unlock());
    ASSERT_FALSE(lock.isLocked());

    // The call must be waiting at its question when the switch changes, hence the settling;
    // otherwise it would be refused at the first check and prove nothing.
    Call turnedOff = call(*assistants, QStringLiteral("Claude"), "create_document");
    settle();
    assistants->setEnabled(false);
    asker.answer(QStringLiteral("Claude"), true);
    // The user said yes, yet the call is refused: the switch is looked at again after the wait.
    EXPECT_EQ(turnedOff.result(), AssistantsModel::turnedOffText());

    assistants->setEnabled(true);
    // Another name is needed, because Claude's answer is known by now and its call would no longer
    // wait.
    Call locked = call(*assistants, QStringLiteral("Cursor"), "create_document");
    settle();
    lock.lock();
    asker.answer(QStringLiteral("Cursor"), true);
    EXPECT_EQ(locked.result(), AssistantsModel::lockedText());

    // The answers are kept; the next call, with the app unlocked again, runs.
    QCoro::waitFor(lock.unlock());
    EXPECT_EQ(
        call(*assistants, QStringLiteral("Cursor"), "create_document").result(), std::nullopt);
}

TEST_F(AssistantsModelTest, asks_an_unanswered_assistant_once_and_keeps_the_answer)
{
    const auto assistants = model();
    const QString denied = QStringLiteral("The user didn't allow Cursor to use Quillmoor. They "
                                          "can change that in Quillmoor › Settings › AI.");

    Call first = call(*assistants, QStringLiteral("Claude"), "find_clients");
    settle();
    EXPECT_FALSE(first.done());
    // While the question is open the pair counts as being asked, and has no stored answer yet.
    EXPECT_TRUE(assistants->isAsking(QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent")));
    asker.answer(QStringLiteral("Claude"), true);
    EXPECT_EQ(first.result(), std::nullopt);
    EXPECT_EQ(assistants->approval(QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent")), true);
    // The stored yes covers other tools as well; it is given to the assistant, not to the single
    // call.
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "create_document").result(), std::nullopt);

    // Inserted without the signal, since no question is waiting yet; the asker finds the answer as
    // soon as it is asked.
    asker.answers.insert(QStringLiteral("Cursor"), false);
    EXPECT_EQ(call(*assistants, QStringLiteral("Cursor"), "find_clients").result(), denied);
    EXPECT_EQ(assistants->approval(QStringLiteral("Cursor"), QStringLiteral("/usr/bin/agent")), false);
    // Refused from now on, without a new question.
    EXPECT_EQ(call(*assistants, QStringLiteral("Cursor"), "find_clients").result(), denied);
    // Four calls, two questions: the second call of each assistant used the stored answer.
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked[0].name, QStringLiteral("Claude"));
    EXPECT_EQ(asker.asked[0].program, QStringLiteral("/usr/bin/agent"));
    // The question carries the current access level, here the default, so that it can say what a
    // yes would allow.
    EXPECT_EQ(asker.asked[0].access, AssistantAccess::drafts);

    // A new name, or the same name from another program, is another assistant.
    asker.answers.insert(QStringLiteral("Claude Desktop"), true);
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude Desktop"), "find_clients").result(), std::nullopt);
    // The asker already has a yes for the name, so this call doesn't wait, but the question is
    // still put and counted: 2 + 1 + 1 makes 4.
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "find_clients", QStringLiteral("/tmp/x"))
                  .result(),
        std::nullopt);
    EXPECT_EQ(asker.asked.size(), 4);
}

TEST_F(AssistantsModelTest, the_access_level_decides_what_an_allowed_assistant_may_do)
{
    const auto assistants = model();
    // Approved up front, so that each refusal below can only come from the access level.
    assistants->setApproval(true, QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent"));

    assistants->setAccess(AssistantAccess::readOnly);
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "find_clients").result(), std::nullopt);
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "create_document").result(),
        accessSentence(QStringLiteral("only look")));
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "record_payment").result(),
        accessSentence(QStringLiteral("only look")));

    assistants->setAccess(AssistantAccess::drafts);
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "create_document").result(), std::nullopt);
    // Sending lies above the drafts level, so this tool is refused while making a draft just
    // passed.
    EXPECT_EQ(call(*assistants, QStringLiteral("Claude"), "mark_document_sent").result(),
        accessSentence(QStringLiteral("make and change drafts, but not mark as sent")));

    assistants->setAccess(AssistantAccess::everything);
    // Goes through the real list of tools, so a new one is covered here without changing the test.
    for (const AssistantTool &each : AssistantActions::tools())
        EXPECT_EQ(Call(assistants->authorize(QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent"), each))
                      .result(),
            std::nullopt)
            << each.name.toStdString();
    EXPECT_TRUE(asker.asked.isEmpty());
}

TEST_F(AssistantsModelTest, calls_that_arrive_together_share_one_question)
{
    const auto assistants = model();
    Call one = call(*assistants, QStringLiteral("Claude"), "find_clients");
    Call two = call(*assistants, QStringLiteral("Claude"), "find_documents");
    Call other = call(*assistants, QStringLiteral("Claude"), "find_clients", QStringLiteral("/opt/ide"));
    settle();
    // Three calls but two pairs of name and program: the first two share a question, and the
    // third, from another program, gets its own.
    EXPECT_EQ(asker.asked.size(), 2);

    int stores = 0;
    // Connected before the answer is given, so that it counts each time an answer is stored.
    QObject::connect(assistants.get(), &AssistantsModel::approvalsChanged, [&stores] { ++stores; });
    asker.answer(QStringLiteral("Claude"), false);
    const QString denied = QStringLiteral("The user didn't allow Claude to use Quillmoor. They "
                                          "can change that in Quillmoor › Settings › AI.");
    EXPECT_EQ(one.result(), denied);
    EXPECT_EQ(two.result(), denied);
    EXPECT_EQ(other.result(), denied);
    // Stored once per assistant; two assistants, two entries.
    EXPECT_EQ(stores, 2);
    // Three calls were refused, but the two that shared a question also share one entry.
    EXPECT_EQ(assistants->approvals().size(), 2);
}

TEST_F(AssistantsModelTest, an_answer_given_in_the_settings_meanwhile_wins)
{
    const auto assistants = model();
    Call pending = call(*assistants, QStringLiteral("Claude"), "find_clients");
    settle();
    // The question stays open while the settings store a no. The yes that follows comes too late
    // and must not replace it.
    assistants->setApproval(false, QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent"));
    asker.answer(QStringLiteral("Claude"), true);

    EXPECT_TRUE(pending.result()->startsWith(QStringLiteral("The user didn't allow Claude")));
    EXPECT_EQ(assistants->approval(QStringLiteral("Claude"), QStringLiteral("/usr/bin/agent")), false);
}

// Builds one JSON-RPC line. The method and the parameters are pasted in as they are, so the
// parameters have to be JSON already.
QByteArray request(int id, const QByteArray &method, const QByteArray &params)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":")" + method
        + R"(","params":)" + params + "}";
}

// The text of a tools/call reply, with its error flag.
QString callThrough(MCPSession &session, const char *toolName)
{
    // The outer optional is filled when the session has finished with the line, the inner one
    // holds the reply, if there is any.
    std::optional<std::optional<QByteArray>> reply;
    // Everything the coroutine needs comes in as parameters instead of captures: captures live in
    // the lambda object, not in the coroutine, and would be gone if the lambda were.
    auto run = [](MCPSession &session, QByteArray line,
                   std::optional<std::optional<QByteArray>> &into) -> QCoro::Task<> {
        into = co_await session.handle(std::move(line));
    };
    (void)run(session,
        request(2, "tools/call", R"({"name":")" + QByteArray(toolName) + R"(","arguments":{}})"),
        reply);
    const QDeadlineTimer deadline(10000);
    while (!reply && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Returns the whole reply as it came, so callers search it for pieces such as the error flag.
    return reply && *reply ? QString::fromUtf8(**reply) : QStringLiteral("(no reply)");
}

std::unique_ptr<MCPSession> introduced(AssistantsModel &assistants, const QString &program)
{
    std::unique_ptr<MCPSession> session = assistants.makeSession();
    // The program is set before the first message, so that the session knows both halves of the
    // assistant's identity when a call arrives.
    session->setProgram(program);
    std::optional<std::optional<QByteArray>> reply;
    auto run = [](MCPSession &session, std::optional<std::optional<QByteArray>> &into) -> QCoro::Task<> {
        // The client calls itself "claude-ai"; the model shows and stores it as "Claude", which is
        // the name the tests answer to.
        into = co_await session.handle(request(1, "initialize",
            R"({"protocolVersion":"2025-06-18","clientInfo":{"name":"claude-ai","version":"1"}})"));
    };
    (void)run(*session, reply);
    while (!reply)
        QCoreApplication::processEvents();
    return session;
}

TEST_F(AssistantsModelTest, sessions_carry_the_version_and_ask_about_an_unknown_program_per_session)
{
    const auto assistants = model();
    asker.answers.insert(QStringLiteral("Claude"), true);

    // An empty path means that the program is unknown.
    const std::unique_ptr<MCPSession> first = introduced(*assistants, QString());
    EXPECT_FALSE(first->serverVersion().isEmpty());
    EXPECT_NE(first->serverVersion(), QStringLiteral("1.0"));
    EXPECT_FALSE(callThrough(*first, "find_clients").contains(QStringLiteral(R"("isError":true)")));
    // The second call runs without another question: the session remembers the yes, although
    // nothing is stored for later ones.
    EXPECT_FALSE(callThrough(*first, "find_clients").contains(QStringLiteral(R"("isError":true)")));
    EXPECT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(assistants->approvals().isEmpty());

    const std::unique_ptr<MCPSession> second = introduced(*assistants, QString());
    (void)callThrough(*second, "find_clients");
    // The new session has the same name and still asks, because without a program it can't be told
    // from a stranger. That makes 2 questions.
    EXPECT_EQ(asker.asked.size(), 2);
    EXPECT_TRUE(assistants->approvals().isEmpty());
}

TEST_F(AssistantsModelTest, sessions_outliving_the_model_answer_that_quillmoor_is_closing)
{
    auto assistants = model();
    // The sessions belong to the test, not to the model, and so live on when the model goes.
    const std::unique_ptr<MCPSession> waiting = introduced(*assistants, QStringLiteral("/usr/bin/x"));
    const std::unique_ptr<MCPSession> later = introduced(*assistants, QStringLiteral("/usr/bin/x"));

    std::optional<std::optional<QByteArray>> reply;
    auto run = [](MCPSession &session, std::optional<std::optional<QByteArray>> &into) -> QCoro::Task<> {
        into = co_await session.handle(
            request(2, "tools/call", R"({"name":"find_clients","arguments":{}})"));
    };
    (void)run(*waiting, reply);
    // No answer is prepared for this name, so the call stops at the question; the assertion below
    // makes sure that it is really waiting.
    settle();
    ASSERT_FALSE(reply);
    // The model goes away under an open question. The waiting call has to be answered all the
    // same, or its client would wait forever.
    assistants.reset();

    const QDeadlineTimer deadline(10000);
    while (!reply && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(reply && *reply);
    EXPECT_TRUE(QString::fromUtf8(**reply).contains(QStringLiteral("Quillmoor is closing.")));
    // This session had no call open when the model went, so it has to notice at its next call that
    // the model is gone.
    EXPECT_TRUE(callThrough(*later, "find_clients").contains(QStringLiteral("Quillmoor is closing.")));
}

TEST_F(AssistantsModelTest, without_a_hook_the_question_is_an_alert_on_the_model)
{
    // The fixture has set the hook, so it has to be emptied here to reach the model's own alert.
    AssistantsModel::askApproval() = {};
    const auto assistants = model();
    int changes = 0;
    QObject::connect(assistants.get(), &AssistantsModel::approvalAlertChanged, [&changes] { ++changes; });
    EXPECT_EQ(assistants->approvalAlert(), std::nullopt);

    Call claude = call(*assistants, QStringLiteral("Claude"), "find_clients", QStringLiteral("/usr/bin/claude"));
    Call cursor = call(*assistants, QStringLiteral("Cursor"), "find_clients", QStringLiteral("/opt/cursor"));
    // The alert is there without turning the event loop, because a call runs up to its question as
    // soon as it is made.
    std::optional<PendingAlert> alert = assistants->approvalAlert();
    ASSERT_TRUE(alert);
    // Two questions are open but only one alert is shown; Cursor's waits until Claude's is closed.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(alert->title, QStringLiteral("“Claude” wants to use Quillmoor"));
    EXPECT_EQ(alert->message,
        QStringLiteral("It could then also make and change drafts, preview and export them, and "
                       "prepare emails you send yourself. What it reads goes to\u00a0“Claude”. You can "
                       "change this anytime in Settings › AI.\n\nStarted by /usr/bin/claude."));
    ASSERT_EQ(alert->buttons.size(), 2);
    EXPECT_EQ(alert->buttons[0].text, QStringLiteral("Allow"));
    EXPECT_EQ(alert->buttons[1].text, QStringLiteral("Don't Allow"));
    EXPECT_EQ(alert->buttons[1].role, PendingAlert::Button::Role::cancel);

    // As the presenter does: the button's action, then the dismissal.
    alert->buttons[0].action();
    // The yes was given by the button, so this dismissal must not turn it into a no. A dismissal
    // alone counts as one, as the Cursor alert shows further down.
    alert->dismiss();
    EXPECT_EQ(claude.result(), std::nullopt);
    alert = assistants->approvalAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QStringLiteral("“Cursor” wants to use Quillmoor"));
    // Closed any other way: no.
    alert->dismiss();
    EXPECT_TRUE(cursor.result()->startsWith(QStringLiteral("The user didn't allow Cursor")));
    EXPECT_EQ(assistants->approvalAlert(), std::nullopt);
    // One change for Claude's alert, one when Cursor's takes its place and one when none is left:
    // 3 in all.
    EXPECT_EQ(changes, 3);
}

// The name never breaks: its white space is one no-break space, every other place a line
// could break is held by a word joiner (U+2060), and a long one is cut.
TEST_F(AssistantsModelTest, the_question_shows_the_peers_name_and_program_on_one_line_each)
{
    struct Row
    {
        const char *name;
        const char16_t *assistant;
        const char16_t *program;
        // Line feeds and other controls turn into visible signs, such as U+240A for a line feed,
        // and those without a sign of their own into U+FFFD. A name can therefore not fake a
        // "Started by" line.
        const char16_t *shownAssistant;
        // The program gets the same signs, but keeps its plain spaces and is not cut, so that the
        // full path can be read.
        const char16_t *shownProgram;
    };
    // The long name shows where the cut falls: "Ledger Assistant for Small Busi" has 31
    // characters, and the ellipsis makes 32. The first row is cut at the same length, with its
    // word joiners not counted.
    const Row rows[] = {
        {"line feeds in the name", u"Ledger\n\nStarted by /usr/bin/claude", u"/opt/x",
            u"Ledger\u240a\u240aStarted\u00a0by\u00a0/\u2060usr/\u2060bin/\u2060cla\u2026",
            u"/opt/x"},
        {"carriage returns in the program", u"Ledger",
            u"/tmp/a\r\n\r\nStarted by /usr/bin/claude", u"Ledger",
            u"/tmp/a\u240d\u240a\u240d\u240aStarted by /usr/bin/claude"},
        {"line and paragraph separators", u"Ledger\u2028Started by /bin/a\u2029",
            u"/opt/x\u0085Started by /bin/a",
            u"Ledger\u2424Started\u00a0by\u00a0/\u2060bin/\u2060a\u2424",
            u"/opt/x\u2424Started by /bin/a"},
        {"tabs, vertical tabs and form feeds", u"Led\tger\v\f", u"/opt/x\t",
            u"Led\u2409ger\u240b\u240c", u"/opt/x\u2409"},
        {"other controls and a right-to-left override", u"A\u0007B\u009bC\u007f\u202eD\u2066",
            u"/opt/\u0001x", u"A\u2407B\ufffdC\u2421\ufffdD\ufffd", u"/opt/\u2401x"},
        {"a run of spaces",
            u"Ledger                                   "
            u"                                   Started by /opt/x",
            u"/usr/bin/claude", u"Ledger\u00a0Started\u00a0by\u00a0/\u2060opt/\u2060x",
            u"/usr/bin/claude"},
        {"other white space, a zero width space and a hyphen",
            u"  Led\u3000\u2003ger\u00a0\u200b-bot ", u"/opt/x", u"Led\u00a0ger\u00a0-\u2060bot",
            u"/opt/x"},
        {"a long name", u"Ledger Assistant for Small Businesses and Freelancers", u"/opt/x",
            u"Ledger\u00a0Assistant\u00a0for\u00a0Small\u00a0Busi\u2026", u"/opt/x"},
        {"plain text stays as it is", u"Billing Bot \u00e9", u"/usr/bin/bot",
            u"Billing\u00a0Bot\u00a0\u00e9", u"/usr/bin/bot"},
        {"blank letters inside and around", u"\u2800Led\u3164\u115f\u1160ger\ufe0f\ufeff\u200b",
            u"/opt/x", u"Led\u00a0ger\ufe0f", u"/opt/x"},
        {"an emoji keeps its joiner", u"\U0001f469\u200d\U0001f4bb Dev", u"/opt/x",
            u"\U0001f469\u200d\U0001f4bb\u00a0Dev", u"/opt/x"},
    };
    AssistantsModel::askApproval() = {};
    const auto assistants = model();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString shownAssistant = u'“' + QString::fromUtf16(row.shownAssistant) + u'”';

        // Every row is a new pair of name and program, so the no stored for one row doesn't answer
        // the next and each brings up its own alert.
        Call asking = call(*assistants, QString::fromUtf16(row.assistant), "find_clients",
            QString::fromUtf16(row.program));
        std::optional<PendingAlert> alert = assistants->approvalAlert();

        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, shownAssistant + QStringLiteral(" wants to use Quillmoor"));
        // The body, a blank line, then the app's own line: nothing else breaks a line.
        const QStringList lines = alert->message.split(u'\n');
        // Three parts mean exactly two line feeds, both the model's own. One that slipped through
        // from the name or the program would make a fourth.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("goes to\u00a0") + shownAssistant + u'.'));
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], QStringLiteral("Started by ") + QString::fromUtf16(row.shownProgram) + u'.');
        // Closes the question so that the next row's alert isn't held back behind this one.
        alert->dismiss();
        EXPECT_TRUE(asking.result()->startsWith(QStringLiteral("The user didn't allow")));
    }
}

// Leaves the document ID empty; the one test that needs it sets it afterwards.
ToolResult resultWith(const QString &text, bool isError, std::optional<QString> summary = std::nullopt)
{
    ToolResult result;
    result.text = text;
    result.isError = isError;
    result.summary = std::move(summary);
    return result;
}

TEST_F(AssistantsModelTest, the_log_keeps_changes_and_failures_newest_first_and_at_most_300)
{
    // The model is turned off, so the session's call is refused without a question and makes the
    // first entry.
    auto assistants = model(false);
    // A refused call reaches the log through the session, as any other.
    const std::unique_ptr<MCPSession> session = introduced(*assistants, QStringLiteral("/usr/bin/x"));
    (void)callThrough(*session, "find_clients");
    ASSERT_EQ(assistants->activity().size(), 1);
    EXPECT_TRUE(assistants->activity()[0].failed);
    EXPECT_EQ(assistants->activity()[0].assistant, QStringLiteral("Claude"));
    EXPECT_EQ(assistants->activity()[0].tool, QStringLiteral("find_clients"));
    // A failure is logged even for a tool that only reads, with the refusal text behind the tool's
    // own wording.
    EXPECT_EQ(assistants->activity()[0].summary,
        QStringLiteral("Couldn't find clients: ") + AssistantsModel::turnedOffText());

    assistants->record(QStringLiteral("Claude"), tool("find_clients"), resultWith(QStringLiteral("3 clients"), false));
    EXPECT_EQ(assistants->activity().size(), 1) << "a look that worked";
    ToolResult made = resultWith(QStringLiteral("Made it"), false);
    made.documentID = QUuid::createUuid();
    assistants->record(QStringLiteral("Claude"), tool("create_document"), made);
    // The result has no summary of its own, so the entry takes the tool's general wording. A
    // summary that comes with a result goes first, as with "Changed Invoice 7".
    EXPECT_EQ(assistants->activity()[0].summary, QStringLiteral("New invoice or quote"));
    EXPECT_EQ(assistants->activity()[0].documentID, made.documentID);
    assistants->record(QStringLiteral("Claude"), tool("update_document"),
        resultWith(QStringLiteral("No such line.\nLines: 1, 2\nTry again"), true));
    // Only the first line of the error goes into the log; the other two were meant for the
    // assistant.
    EXPECT_EQ(assistants->activity()[0].summary, QStringLiteral("Couldn't change a draft: No such line."));
    assistants->record(QStringLiteral("Claude"), tool("update_document"),
        resultWith(QStringLiteral("Changed"), false, QStringLiteral("Changed Invoice 7")));
    EXPECT_EQ(assistants->activity()[0].summary, QStringLiteral("Changed Invoice 7"));

    // Four entries are there already, so 300 more make 304, and the oldest four drop out.
    for (int i = 0; i < 300; ++i)
        assistants->record(QStringLiteral("Claude"), tool("create_client"), resultWith(QString(), false));
    EXPECT_EQ(assistants->activity().size(), 300);
    const QList<AssistantsModel::Activity> kept = assistants->activity();

    // A restart reads the file back as it was.
    assistants.reset();
    // The old model is gone before this one is made, so the file has to be complete by then. The
    // entries must come back equal, dates included.
    assistants = model(false);
    EXPECT_EQ(assistants->activity(), kept);

    assistants->clearActivity();
    // The file may be written after clearActivity returns, so the test waits before it looks.
    assistants->waitForActivityFile();
    QFile file(folder.filePath(QStringLiteral("Assistant Activity.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[]"));
    // The log names clients and documents, so the group and others get no read access.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    assistants.reset();
    EXPECT_TRUE(model(false)->activity().isEmpty());
}

TEST_F(AssistantsModelTest, a_log_file_that_does_not_load_is_kept_aside)
{
    const QString path = folder.filePath(QStringLiteral("Assistant Activity.json"));
    const QString aside = folder.filePath(QStringLiteral("Assistant Activity (unreadable).json"));
    // One entry in the form that loads; the rows below each break it in one place, and the last
    // part of the test loads it unchanged.
    const QByteArray good = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-03-01T09:30:00Z","assistant":"Claude","tool":"create_client","summary":"New client","failed":false}])";
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    // Half a second in the date or one missing field is enough to reject the file, just like text
    // that isn't JSON.
    for (const Row &row : {Row {"fractions", QByteArray(good).replace("09:30:00Z", "09:30:00.5Z")},
             Row {"no failed", QByteArray(good).replace(R"(,"failed":false)", "")},
             Row {"not JSON", "[{"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        file.close();
        EXPECT_TRUE(model(false)->activity().isEmpty()) << row.name;
        // The file is moved, not copied, so the next log begins in an empty place and can't
        // overwrite the bytes that didn't load.
        EXPECT_FALSE(QFile::exists(path)) << row.name;
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << row.name;
        // The name is the same in every round, so a newer file that can't be read takes the place
        // of the one put aside before.
        EXPECT_EQ(kept.readAll(), row.bytes) << row.name;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(good);
    file.close();
    const auto assistants = model(false);
    ASSERT_EQ(assistants->activity().size(), 1);
    EXPECT_EQ(assistants->activity()[0].date, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
}

TEST_F(AssistantsModelTest, only_a_draft_an_assistant_made_can_be_undone)
{
    const auto assistants = model(false);
    // Makes a saved document. The three below differ only in who made them and in their status, so
    // each check turns on one of these.
    auto draft = [this](const QString &madeBy, DocumentStatus status) {
        auto *document = records.insert<Document>();
        document->setMadeBy(madeBy);
        document->setStatus(status);
        records.context()->save();
        return document;
    };
    Document *made = draft(QStringLiteral("Claude"), DocumentStatus::draft);
    Document *sent = draft(QStringLiteral("Claude"), DocumentStatus::sent);
    Document *own = draft(QString(), DocumentStatus::draft);
    // All three are recorded alike, so the refusals for the sent and the user's own document can't
    // come from a missing record.
    for (const Document *document : {made, sent, own})
        assistants->record(
            QStringLiteral("Claude"), tool("create_document"), madeResult(*document));
    // Builds an entry by hand, to vary one field at a time. The first check passes, and each one
    // after it changes a single condition.
    const auto entry = [](const char *toolName, const Document *document, bool failed = false) {
        AssistantsModel::Activity activity;
        activity.tool = QString::fromLatin1(toolName);
        activity.documentID = document->uuid();
        activity.failed = failed;
        return activity;
    };
    EXPECT_EQ(assistants->undoableDraft(entry("create_document", made)), made);
    EXPECT_EQ(assistants->undoableDraft(entry("create_document", made, true)), nullptr);
    EXPECT_EQ(assistants->undoableDraft(entry("update_document", made)), nullptr);
    EXPECT_EQ(assistants->undoableDraft(entry("create_document", sent)), nullptr);
    EXPECT_EQ(assistants->undoableDraft(entry("create_document", own)), nullptr);
    AssistantsModel::Activity none = entry("create_document", made);
    none.documentID.reset();
    EXPECT_EQ(assistants->undoableDraft(none), nullptr);

    // Nothing to undo: nothing happens.
    QCoro::waitFor(assistants->undo(entry("create_document", own)));
    // The three entries come from the recording above; an undo that does nothing adds no fourth
    // and shows no message.
    EXPECT_EQ(assistants->activity().size(), 3);
    EXPECT_FALSE(assistants->message());
}

TEST_F(AssistantsModelTest, undo_throws_the_draft_away_and_logs_it_as_yours)
{
    const auto assistants = model();
    auto *document = records.insert<Document>();
    document->setKind(DocumentKind::invoice);
    document->setMadeBy(QStringLiteral("Claude"));
    document->setStatus(DocumentStatus::draft);
    records.context()->save();
    // Copied now, because the document is deleted by the undo and must not be touched afterwards.
    const QUuid id = document->uuid();
    assistants->record(QStringLiteral("Claude"), tool("create_document"), madeResult(*document));
    // A copy as well: the undo puts its own entry at the front of the list.
    const AssistantsModel::Activity made = assistants->activity().first();

    QCoro::waitFor(assistants->undo(made));

    EXPECT_FALSE(assistants->message());
    EXPECT_TRUE(records.context()->fetchAs<Document>(FetchRequest()).isEmpty());
    ASSERT_EQ(assistants->activity().size(), 2);
    EXPECT_EQ(assistants->activity().first().assistant, QStringLiteral("You"));
    // The entry for the undo names the same document, so the log still ties the two together when
    // the draft is gone.
    EXPECT_EQ(assistants->activity().first().documentID, id);
    // Gone, so there is nothing left to undo.
    EXPECT_EQ(assistants->undoableDraft(made), nullptr);
}

TEST_F(AssistantsModelTest, undo_leaves_a_draft_the_user_changed_and_tells_the_user_why)
{
    const auto assistants = model();
    FakeHost host;
    // The host tells the model about documents that are open in the app, which is how unsaved
    // changes become known.
    assistants->setHost(&host);
    auto *document = records.insert<Document>();
    document->setKind(DocumentKind::invoice);
    document->setMadeBy(QStringLiteral("Claude"));
    document->setStatus(DocumentStatus::draft);
    auto *line = records.insert<LineItem>();
    line->setTitle(QStringLiteral("Design"));
    line->setDocument(document);
    records.context()->save();
    // Recorded after saving, so that the draft with its line is the state later edits are measured
    // against.
    assistants->record(QStringLiteral("Claude"), tool("create_document"), madeResult(*document));
    const AssistantsModel::Activity made = assistants->activity().first();
    ASSERT_EQ(assistants->undoableDraft(made), document);
    // Runs the undo and expects a refusal that leaves the draft and its line alone. The old
    // message is cleared first, or it could pass for a new one.
    const auto refusedWith = [&](const QString &text) {
        assistants->setMessage(std::nullopt);
        QCoro::waitFor(assistants->undo(made));
        ASSERT_TRUE(assistants->message());
        EXPECT_EQ(assistants->message()->title, QStringLiteral("Couldn't Undo"));
        EXPECT_EQ(assistants->message()->text, text);
        EXPECT_EQ(records.context()->fetchAs<Document>(FetchRequest()).size(), 1);
        EXPECT_EQ(document->items().size(), 1);
    };

    // Open in the editor with the user's unsaved changes.
    host.conflict = QStringLiteral("Invoice is open in Quillmoor with unsaved changes. Ask the "
                                   "user to save or close it, then try again.");
    // The host's text speaks to an assistant ("Ask the user to"), so the user gets the model's own
    // wording instead.
    refusedWith(AssistantsModel::openWithChangesText());
    // With the conflict gone, the refusals below can only come from the saved changes.
    host.conflict.reset();

    // A saved change to the draft itself, or to one of its lines.
    const std::function<void()> edits[] = {
        [&] { document->setTitle(QStringLiteral("Mine now")); },
        [&] { line->setTitle(QStringLiteral("Design, revised")); },
    };
    for (const std::function<void()> &edit : edits) {
        edit();
        // Nothing is open in the editor now, so it is the saved state that gives the user's edit
        // away.
        records.context()->save();

        // No undo is offered any more, and one that is asked for anyway is refused with the
        // reason.
        EXPECT_EQ(assistants->undoableDraft(made), nullptr);
        EXPECT_TRUE(assistants->changedByUserSince(made));
        refusedWith(AssistantsModel::changedByUserText());

        // The assistant's next call on it takes the draft as it is now.
        assistants->record(
            QStringLiteral("Claude"), tool("update_document"), madeResult(*document));
        // Recording the update makes the present state the new starting point, so even the older
        // entry can be undone again. The second edit thus begins from an undoable draft, as the
        // first did.
        EXPECT_FALSE(assistants->changedByUserSince(made));
        EXPECT_EQ(assistants->undoableDraft(made), document);
    }
}

} // namespace

#include "AssistantsModelTest.moc"
