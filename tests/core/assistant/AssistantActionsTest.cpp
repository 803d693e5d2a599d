/*
 * Drives the runner behind assistant tools with small bodies made for the tests, against a store
 * that can be told to refuse writes. Each call goes through the fixture's call(), which waits for
 * the coroutine, and reaches TestActions::run, where the tool's name picks a body. The tests then
 * look at the main context: a call that saves must reach the store, and one that fails must leave
 * the user's own pending edit as it was.
 */
#include "core/assistant/AssistantActions.h"

#include "core/assistant/AssistantError.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "tests/core/assistant/ToolResultPrinter.h"
#include "tests/core/model/FailingStore.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The context passed in decides whose records come back: a tool body asks its own child context,
// the fixture asks the main one.
QList<Client *> clientsNamed(Context *context, const QString &name)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("name"), name);
    return context->fetchAs<Client>(request);
}

// Hands out a preview after a short wait and never touches itself afterwards, since a test
// may destroy it meanwhile.
class WaitingHost : public AssistantHost
{
public:
    QCoro::Task<QByteArray> previewPNG(Document *) override
    {
        // The pause makes the coroutine really suspend, so control returns to the test before the
        // answer is there.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return QByteArray("PNG");
    }
    QCoro::Task<QString> exportPDF(Document *, QString) override { co_return QString(); }
    void openEmail(Document *) override { }
    std::optional<QString> editingConflict(Document *) override { return std::nullopt; }
    void didChange(Document *) override { }
};

// Bodies that exist only here, to drive the runner the way tools will.
class TestActions : public AssistantActions
{
public:
    using AssistantActions::AssistantActions;

protected:
    // Takes its parameters by value because a coroutine keeps copies of them in its frame;
    // references could dangle after the first suspension.
    QCoro::Task<std::optional<ToolResult>> run(QString name, JSON arguments) override
    {
        // Gives back the arguments as they arrive here, which shows what the runner made of the
        // ones passed in.
        if (name == u"echo")
            co_return ToolResult {QString::fromUtf8(arguments.encoded())};
        if (name == u"own_context") {
            // Three things must hold: the call's context isn't the main one, it is a direct child
            // of it, and the business was brought over into it. Otherwise an edit of the business
            // would bypass the child.
            const bool own = context() != mainContext()
                && context()->parentContext() == mainContext()
                && business()->managedObjectContext() == context();
            co_return ToolResult {own ? QStringLiteral("own") : QStringLiteral("shared")};
        }
        // The insert comes before the throw, so there is something to discard. The rest of the
        // name picks the exception; any other ending throws an int, which no handler for an
        // exception class would catch.
        if (name.startsWith(u"insert_then_")) {
            context()->insertNew<Client>()->setName(QStringLiteral("Made by the call"));
            if (name == u"insert_then_assistant_error")
                throw AssistantError(QStringLiteral("There's no client called “Bob”."));
            if (name == u"insert_then_store_error")
                throw StoreError(QStringLiteral("The disk is full."));
            throw 42;
        }
        if (name == u"change_and_save") {
            business()->setName(QStringLiteral("Changed by the call"));
            context()->insertNew<Client>()->setName(QStringLiteral("Refused"));
            // value(0) gives null if Ada isn't found, and the next line would then crash, so this
            // body needs the client saved by the fixture.
            Client *ada = clientsNamed(context(), QStringLiteral("Ada")).value(0);
            ada->setName(QStringLiteral("Renamed by the call"));
            // Touches the very field the user has an unsaved edit in, so a failed call must bring
            // back that edit and not merely the saved address.
            ada->setEmail(QStringLiteral("call@example.com"));
            save();
            co_return ToolResult {QStringLiteral("saved")};
        }
        // The host is asked for again after the wait. A pointer kept from before could point to a
        // destroyed object.
        if (name == u"wait_for_host") {
            (void)co_await host()->previewPNG(nullptr);
            co_return ToolResult {host() ? QStringLiteral("present") : QStringLiteral("absent")};
        }
        // Names without a body here go on to the real tools, which is how the test of unknown
        // names gets its messages.
        co_return co_await AssistantActions::run(std::move(name), std::move(arguments));
    }
};

} // namespace

// A saved business and client "Ada", and the user's own unsaved edit of Ada's e-mail address.
class AssistantActionsTest : public ::testing::Test
{
protected:
    AssistantActionsTest()
    {
        business->setName(QStringLiteral("Own Business"));
        ada->setName(QStringLiteral("Ada"));
        ada->setEmail(QStringLiteral("ada@example.com"));
        // The save has to stand between the two addresses: the first becomes the stored state, the
        // second stays pending in the main context.
        context->save();
        ada->setEmail(QStringLiteral("user@example.com"));
    }

    ToolResult call(const QString &name, const JSON &arguments = JSON(JSON::Object()))
    {
        // Runs an event loop until the task ends, so timers inside a body can fire.
        return QCoro::waitFor(actions.call(name, arguments));
    }

    // The state a failed call must leave in the main context: nothing inserted or deleted, and Ada
    // as the one updated record, with the user's address and her old name.
    void expectOnlyTheUsersEditPending() const
    {
        EXPECT_TRUE(context->insertedObjects().isEmpty());
        EXPECT_TRUE(context->deletedObjects().isEmpty());
        EXPECT_EQ(context->updatedObjects(), QList<Record *>({ada}));
        EXPECT_EQ(ada->name(), u"Ada");
        EXPECT_EQ(ada->email(), u"user@example.com");
        EXPECT_EQ(business->name(), u"Own Business");
        EXPECT_TRUE(clientsNamed(context, QStringLiteral("Made by the call")).isEmpty());
        EXPECT_TRUE(clientsNamed(context, QStringLiteral("Refused")).isEmpty());
    }

    // The order of these members matters. Each is initialised from ones above it, and destruction
    // runs the other way, so the actions go before the store they work on.
    FailingStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("en_US")));
    Client *ada = context->insertNew<Client>();
    TestActions actions {context, business};
};

TEST_F(AssistantActionsTest, anything_but_an_object_counts_as_no_arguments)
{
    // Null, a list, a number and a text each arrive as an empty object, so a body can look up
    // members without checking the type first.
    for (const JSON &arguments : {JSON(), JSON(JSON::Array {JSON(1)}), JSON(3), JSON("a")}) {
        SCOPED_TRACE(arguments.description().toStdString());
        EXPECT_EQ(call(QStringLiteral("echo"), arguments).text, u"{}");
    }
    EXPECT_EQ(call(QStringLiteral("echo"), JSON::fromPairs({{QStringLiteral("a"), JSON(1)}})).text,
        u"{\"a\":1}");
}

TEST_F(AssistantActionsTest, names_are_matched_exactly)
{
    // A different case is enough to miss a tool. The message repeats the name as given, so an
    // empty one leaves a gap before the full stop.
    EXPECT_EQ(call(QStringLiteral("Find_Clients")),
        ToolResult::error(QStringLiteral("There's no tool called Find_Clients.")));
    EXPECT_EQ(call(QString()), ToolResult::error(QStringLiteral("There's no tool called .")));
    expectOnlyTheUsersEditPending();
}

TEST_F(AssistantActionsTest, a_call_works_in_its_own_child_of_the_main_context)
{
    EXPECT_EQ(call(QStringLiteral("own_context")).text, u"own");
    // Outside a call, context() and business() give the main ones again.
    EXPECT_EQ(actions.context(), context);
    EXPECT_EQ(actions.business(), business);
}

// A tool body that throws and the text its result must carry.
struct ThrowRow
{
    const char *name;
    const char *tool;
    const char *text;
};

void PrintTo(const ThrowRow &row, std::ostream *out)
{
    *out << row.name;
}

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class FailingBody : public AssistantActionsTest, public ::testing::WithParamInterface<ThrowRow>
{
};

TEST_P(FailingBody, leaves_nothing_of_the_call_and_keeps_the_users_edit)
{
    const ToolResult result = call(QString::fromUtf8(GetParam().tool));

    EXPECT_EQ(result, ToolResult::error(QString::fromUtf8(GetParam().text)));
    expectOnlyTheUsersEditPending();
}

// An AssistantError's message is passed on unchanged, another error's gets "That didn't work: " in
// front, and a thrown int, having no message, gets a general sentence.
const ThrowRow kThrowRows[] = {
    {"assistant_error", "insert_then_assistant_error", "There's no client called “Bob”."},
    {"other_error", "insert_then_store_error", "That didn't work: The disk is full."},
    {"not_an_exception_class", "insert_then_throw_anything",
        "That didn't work: an unexpected error occurred."},
};
INSTANTIATE_TEST_SUITE_P(Table, FailingBody, ::testing::ValuesIn(kThrowRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AssistantActionsTest, a_saving_call_reaches_the_file_with_the_users_edit)
{
    const ToolResult result = call(QStringLiteral("change_and_save"));

    EXPECT_EQ(result.text, u"saved");
    // Nothing is left pending, so the user's earlier edit went out in the same save as the call's
    // changes.
    EXPECT_FALSE(context->hasChanges());
    context->refreshAllObjects();
    EXPECT_EQ(business->name(), u"Changed by the call");
    EXPECT_EQ(ada->name(), u"Renamed by the call");
    EXPECT_EQ(clientsNamed(context, QStringLiteral("Refused")).size(), 1);
}

TEST_F(AssistantActionsTest, a_failed_main_save_takes_the_call_back_out_of_the_main_context)
{
    // Only a client row with this name is refused, so the save fails because of the call's insert
    // and not because of the user's edit.
    store.refuseWrites("Client", "NEW.name = 'Refused'");
    QString storeMessage;
    {
        // Rehearses the failure by hand to learn the store's own wording. The probe's save moves
        // the client up into the main context, and the main save then throws.
        Context probe(context);
        probe.insertNew<Client>()->setName(QStringLiteral("Refused"));
        probe.save();
        try {
            context->save();
        } catch (const StoreError &error) {
            storeMessage = error.message();
        }
        // Takes back just the inserted client. A full rollback would also drop the user's pending
        // edit, which the checks below rely on.
        context->rollback(context->insertedObjects());
    }
    // An empty message would mean the rehearsal didn't fail, and the comparison below would prove
    // nothing.
    ASSERT_FALSE(storeMessage.isEmpty());

    const ToolResult result = call(QStringLiteral("change_and_save"));

    EXPECT_EQ(result, ToolResult::error(QStringLiteral("That didn't work: ") + storeMessage));
    expectOnlyTheUsersEditPending();
    // What the autosaver writes next is the user's edit alone.
    store.allowWrites("Client");
    context->save();
    context->refreshAllObjects();
    EXPECT_EQ(ada->email(), u"user@example.com");
    EXPECT_EQ(ada->name(), u"Ada");
    EXPECT_EQ(business->name(), u"Own Business");
    // Ada alone: neither the rehearsal's client nor the call's was written along with the user's
    // edit.
    EXPECT_EQ(context->count(FetchRequest {QStringLiteral("Client")}), 1);
}

TEST_F(AssistantActionsTest, a_host_destroyed_during_an_await_counts_as_absent)
{
    auto *kept = new WaitingHost;
    actions.setHost(kept);
    // First with the host alive, so that "absent" below can only come from its destruction.
    EXPECT_EQ(call(QStringLiteral("wait_for_host")).text, u"present");

    // The task starts at once and stops at the host's pause, so the call is under way when the
    // host is deleted.
    QCoro::Task<ToolResult> waiting = actions.call(QStringLiteral("wait_for_host"), JSON());
    delete kept;

    EXPECT_EQ(QCoro::waitFor(waiting).text, u"absent");
    EXPECT_EQ(actions.host(), nullptr);
}
