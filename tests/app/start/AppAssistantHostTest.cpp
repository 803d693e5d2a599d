/*
 * Tests how an assistant's tool calls reach the running app: conflicts with unsaved edits,
 * previews and exports, e-mail, stored changes and the question about an export folder. A
 * sandboxed environment supplies the store, navigator and documents model, and the host is driven
 * through them. Some effects arrive during the call and others on a later turn of the event loop,
 * so the tests check the state right after a call and then wait. Tool changes are made in a
 * separate context and saved through the view context before the host is told.
 */
#include "ui/models/assistant/AppAssistantHost.h"

#include "StartTesting.h"
#include "core/assistant/AssistantError.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/sync/RemoteChanges.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/EmailComposing.h"
#include "ui/models/navigation/Navigator.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using ::PrintTo;

// An e-mail that is composed and never sent.
class SilentComposition final : public EmailComposing
{
public:
    explicit SilentComposition(const Document &document)
        : m_documentID(document.uuid())
    { }
    QUuid id() const override { return m_id; }
    // Copied at construction, so a test can match the composition to its document without keeping
    // a reference to it.
    QUuid documentID() const override { return m_documentID; }
    std::optional<ReminderDetails> reminder() const override { return std::nullopt; }
    bool canMarkAsSent() const override { return false; }
    bool markAsSent() const override { return false; }
    bool canSend() const override { return false; }
    QString failure() const override { return {}; }
    void setFailure(const QString &) override { }
    // Finishes at once, so awaiting it never suspends the caller.
    QCoro::Task<> prepareAttachments() override { co_return; }
    QCoro::Task<> handOff() override { co_return; }

private:
    QUuid m_id = QUuid::createUuid();
    QUuid m_documentID;
};

// Waits for a task; the failure's text when it threw.
template<class T>
struct Outcome
{
    // Empty when the task threw or timed out; the failure then says why.
    std::optional<T> value;
    QString failure;
};

// Starts the task and spins the event loop until it ends, so work that needs the loop can go on.
// Exceptions become text, which lets a test assert on a failure like on any other result.
template<class T>
Outcome<T> await(QCoro::Task<T> task)
{
    // The outer optional tells whether the task has ended, the inner one whether it gave a value.
    // The storage is shared, so a task that ends after the timeout still writes to live memory.
    auto outcome = std::make_shared<std::optional<Outcome<T>>>();
    // Captures nothing and takes its arguments by value: the lambda object is gone once this
    // function returns, while the coroutine may still be suspended.
    auto run = [](QCoro::Task<T> task, std::shared_ptr<std::optional<Outcome<T>>> into) -> QCoro::Task<> {
        Outcome<T> result;
        try {
            result.value = co_await std::move(task);
        } catch (const AssistantError &error) {
            result.failure = error.message();
        } catch (const std::exception &error) {
            result.failure = QString::fromUtf8(error.what());
        }
        *into = std::move(result);
    };
    (void)run(std::move(task), outcome);
    // Gives up after 60 seconds with a failure text instead of hanging the test run.
    if (!QTest::qWaitFor([&outcome] { return outcome->has_value(); }, 60000))
        return {std::nullopt, QStringLiteral("(timed out)")};
    return **outcome;
}

class AppAssistantHostTest : public ::testing::Test
{
protected:
    AppAssistantHostTest()
    {
        documents()->setEmailComposing([](Document &document, Business &, std::optional<ReminderDetails>) {
            return std::make_shared<SilentComposition>(document);
        });
        // Stands in for raising the window and notes the section current at that moment, which is
        // how the e-mail test proves the order of steps.
        AppAssistantHost::showMainWindow() = [this] {
            shownInSection.append(environment.navigator()->section());
        };
    }
    // The callback is reached through a static function and captures this fixture, so it must be
    // emptied before the fixture goes away.
    ~AppAssistantHostTest() override { AppAssistantHost::showMainWindow() = {}; }

    DocumentsModel *documents() { return environment.documentsModel(); }
    AppAssistantHost &host() { return *environment.assistantHost(); }

    // Stores a document in the view context. Its title, "Website", is the old value that later
    // tests look for. The context owns the returned pointer.
    Document *saved(DocumentKind kind, const QString &number = {})
    {
        auto *document = environment.store()->viewContext()->insertNew<Document>();
        document->setKind(kind);
        document->setNumber(number);
        document->setTitle(QStringLiteral("Website"));
        environment.store()->viewContext()->save();
        return document;
    }

    // Changes the stored title as a tool does: in a context of its own, saved through.
    void storeTitle(Document *document, const QString &title)
    {
        // The tool's context gets its own object for the same ID. Its save comes first, and the
        // view context's save then carries the title on to the store.
        Context tool(environment.store()->viewContext());
        auto *own = static_cast<Document *>(tool.existingObject(document->objectID()));
        own->setTitle(title);
        tool.save();
        environment.store()->viewContext()->save();
    }

    // Declared before the environment, which is built from its inputs and must be destroyed first.
    StartSandbox sandbox;
    AppEnvironment environment {sandbox.inputs({})};
    QList<SidebarSection> shownInSection;
};

TEST_F(AppAssistantHostTest, the_assistants_model_gets_the_host)
{
    ASSERT_NE(environment.assistantHost(), nullptr);
    EXPECT_EQ(environment.assistants()->host(), environment.assistantHost());
}

TEST_F(AppAssistantHostTest, only_unsaved_changes_to_the_same_document_are_a_conflict)
{
    Document *seven = saved(DocumentKind::invoice, QStringLiteral("7"));
    Document *other = saved(DocumentKind::quote, QStringLiteral("Q-1"));
    EXPECT_EQ(host().editingConflict(seven), std::nullopt) << "nothing open";

    // An unsaved draft of the same kind is open, yet it is a different document, so the kind alone
    // must not raise a conflict.
    documents()->newDocument(DocumentKind::invoice)->document()->setTitle(QStringLiteral("New"));
    EXPECT_EQ(host().editingConflict(seven), std::nullopt) << "a new draft";
    documents()->close();

    documents()->open(*other);
    documents()->session()->document()->setTitle(QStringLiteral("Changed"));
    EXPECT_EQ(host().editingConflict(seven), std::nullopt) << "another document";
    documents()->close();

    documents()->open(*seven);
    EXPECT_EQ(host().editingConflict(seven), std::nullopt) << "the same, clean";
    // The edit goes to the session's document. Compared with the check just before, this unsaved
    // title is the only difference, and it turns no conflict into one.
    documents()->session()->document()->setTitle(QStringLiteral("Changed"));
    EXPECT_EQ(host().editingConflict(seven),
        QStringLiteral("Invoice 7 is open in Quillmoor with unsaved changes. Ask the user to save "
                       "or close it, then try again."));
    documents()->close();

    struct Row
    {
        DocumentKind kind;
        QString number;
        const char *begins;
    };
    // A document with a number is named by kind and number, as in "Credit Note C-2"; one without
    // is called "This invoice" or "This recurring invoice".
    for (const Row &row : {Row {DocumentKind::invoice, QString(), "This invoice is open in Quillmoor"},
             Row {DocumentKind::creditNote, QStringLiteral("C-2"), "Credit Note C-2 is open"},
             Row {DocumentKind::recurring, QString(), "This recurring invoice is open"}}) {
        Document *document = saved(row.kind, row.number);
        documents()->open(*document);
        documents()->session()->document()->setTitle(QStringLiteral("Changed"));
        const std::optional<QString> conflict = host().editingConflict(document);
        ASSERT_TRUE(conflict) << row.begins;
        EXPECT_TRUE(conflict->startsWith(QString::fromUtf8(row.begins))) << conflict->toStdString();
        documents()->close();
    }
}

TEST_F(AppAssistantHostTest, previews_the_first_page_and_exports_without_replacing)
{
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("2024-017"));

    const Outcome<QByteArray> preview = await(host().previewPNG(invoice));
    ASSERT_TRUE(preview.value) << preview.failure.toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(*preview.value, "PNG"));
    EXPECT_EQ(image.width(), 1000);
    EXPECT_EQ(image.height(), 1414);
    // A point near the lower left corner, at (2, 1411), must be opaque white. A page drawn on a
    // transparent or black background would fail here even if its size were right.
    EXPECT_EQ(image.pixelColor(2, image.height() - 3), QColor(Qt::white));

    QTemporaryDir folder;
    const Outcome<QString> first = await(host().exportPDF(invoice, folder.path()));
    ASSERT_TRUE(first.value) << first.failure.toStdString();
    // Read before the second export, so the comparison at the end can show that the first file was
    // left untouched.
    const QByteArray firstBytes = [&] {
        QFile file(*first.value);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const Outcome<QString> second = await(host().exportPDF(invoice, folder.path()));
    ASSERT_TRUE(second.value) << second.failure.toStdString();
    EXPECT_TRUE(first.value->endsWith(QStringLiteral(".pdf")));
    // Chopping four characters removes ".pdf", so "name.pdf" is followed by "name 2.pdf".
    EXPECT_EQ(*second.value, first.value->chopped(4) + QStringLiteral(" 2.pdf"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    QFile again(*first.value);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), firstBytes);

    // A folder that can't be written: the failure reaches the tool.
    const Outcome<QString> nowhere
        = await(host().exportPDF(invoice, folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(nowhere.value);
    EXPECT_FALSE(nowhere.failure.isEmpty());
}

TEST_F(AppAssistantHostTest, email_shows_the_window_then_the_kinds_section_then_the_sheet)
{
    Document *quote = saved(DocumentKind::quote, QStringLiteral("Q-7"));
    Document *credit = saved(DocumentKind::creditNote, QStringLiteral("C-1"));
    // Starts in a section that belongs to neither kind, so both the order and the later switch can
    // be seen.
    environment.navigator()->setSection(SidebarSection::clients);

    host().openEmail(quote);
    // The window was shown while clients was still current, so the switch to quotes came after it.
    EXPECT_EQ(shownInSection, QList<SidebarSection> {SidebarSection::clients});
    EXPECT_EQ(environment.navigator()->section(), SidebarSection::quotes);
    ASSERT_NE(documents()->composition(), nullptr);
    EXPECT_EQ(documents()->composition()->documentID(), quote->uuid());

    // Closes the first sheet, so the next composition can only come from the next call.
    documents()->cancelEmail();
    host().openEmail(credit);
    // Credit notes have no section of their own here; they are shown among the invoices.
    EXPECT_EQ(environment.navigator()->section(), SidebarSection::invoices);
    ASSERT_NE(documents()->composition(), nullptr);
    EXPECT_EQ(documents()->composition()->documentID(), credit->uuid());

    // Deleted meanwhile: the window and its section, nothing more.
    documents()->cancelEmail();
    Document *gone = saved(DocumentKind::quote, QStringLiteral("Q-8"));
    Context tool(environment.store()->viewContext());
    // Fetched before the deletion, so the tool still holds its own object after the view context's
    // one is gone.
    auto *own = static_cast<Document *>(tool.existingObject(gone->objectID()));
    environment.store()->viewContext()->deleteObject(gone);
    environment.store()->viewContext()->save();
    // Reset so that ending in quotes can be credited to the call that follows.
    environment.navigator()->setSection(SidebarSection::clients);
    host().openEmail(own);
    // One entry for each openEmail() call: the quote, the credit note and the deleted quote.
    EXPECT_EQ(shownInSection.size(), 3);
    EXPECT_EQ(environment.navigator()->section(), SidebarSection::quotes);
    EXPECT_EQ(documents()->composition(), nullptr);
}

// The tool's call ends first; the window takes the change in on a turn of its own, so that a
// long document's new rows never hold the window together with the tool's work.
TEST_F(AppAssistantHostTest, a_change_reaches_the_open_editor_on_the_next_turn_without_a_notice)
{
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("1"));
    Document *other = saved(DocumentKind::invoice, QStringLiteral("2"));
    // Looks the session up on each call instead of keeping a pointer, and so needs a document to
    // be open.
    const auto openTitle = [this] { return documents()->session()->document()->title(); };

    documents()->open(*invoice);
    storeTitle(invoice, QStringLiteral("Stored by the tool"));
    host().didChange(invoice);
    // No event loop turn has run since didChange(), so the editor must still show the old title.
    EXPECT_EQ(openTitle(), QStringLiteral("Website")) << "merged inside the tool's call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return openTitle() == u"Stored by the tool"; }, 5000))
        << openTitle().toStdString();

    // Unsaved edits stay; the rest fills in. Told twice before the turn, it is taken in once.
    documents()->session()->document()->setNumber(QStringLiteral("1-edited"));
    storeTitle(invoice, QStringLiteral("Second"));
    host().didChange(invoice);
    host().didChange(invoice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return openTitle() == u"Second"; }, 5000))
        << openTitle().toStdString();
    EXPECT_EQ(documents()->session()->document()->number(), QStringLiteral("1-edited"));

    // Another document leaves the editor alone.
    storeTitle(other, QStringLiteral("Elsewhere"));
    host().didChange(other);
    // Nothing is expected to happen, so there is no condition to wait for; 50 ms gives a wrongly
    // queued change time to show itself.
    QTest::qWait(50);
    EXPECT_EQ(documents()->session()->document()->number(), QStringLiteral("1-edited"));
    EXPECT_EQ(openTitle(), QStringLiteral("Second"));
    EXPECT_FALSE(documents()->remoteNotice());
}

// Between the tool's call and the window's turn the user may close the document, or another
// computer delete it: the change then opens nothing again and says nothing more.
TEST_F(AppAssistantHostTest, a_change_to_a_document_closed_or_deleted_before_the_turn_is_dropped)
{
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("1"));
    documents()->open(*invoice);
    storeTitle(invoice, QStringLiteral("Stored by the tool"));
    host().didChange(invoice);
    // Closed before the event loop runs again, so the change is still pending when its editor
    // disappears.
    documents()->close();
    QTest::qWait(50);
    EXPECT_EQ(documents()->session(), nullptr) << "the closed document was opened again";
    EXPECT_FALSE(documents()->remoteNotice());

    documents()->open(*invoice);
    storeTitle(invoice, QStringLiteral("Again"));
    host().didChange(invoice);
    // Taken before the deletion, after which the document pointer must not be used.
    const ObjectID id = invoice->objectID();
    Context *main = environment.store()->viewContext();
    main->deleteObject(invoice);
    main->save();
    // Plays the part of the sync: the batch names the deleted ID, and applying it closes the
    // session and raises the notice while the tool's change is still pending.
    RemoteChanges::Batch gone;
    gone.deleted.insert(id);
    documents()->applyRemoteChanges(gone);
    ASSERT_TRUE(documents()->remoteNotice());
    // Kept to show that the pending change neither clears nor replaces this notice.
    const QString notice = documents()->remoteNotice()->title;
    QTest::qWait(50);
    EXPECT_EQ(documents()->session(), nullptr) << "the deleted document was opened again";
    ASSERT_TRUE(documents()->remoteNotice());
    EXPECT_EQ(documents()->remoteNotice()->title, notice);
}

// The folder an assistant names is isolated in the question: an override or right-to-left
// letters in it would turn the path and the words after it around.
TEST_F(AppAssistantHostTest, the_folder_question_isolates_the_folder)
{
    // Shared with the coroutine, which may outlive this function if an assertion ends the test
    // early.
    auto answered = std::make_shared<bool>(false);
    auto ask = [](QCoro::Task<bool> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    (void)ask(host().confirmExportFolder(u"/srv/\u202eשיתוף"_qs), answered);

    // The question is already there when the call returns, before any turn of the event loop.
    const std::optional<PendingAlert> alert = host().folderAlert();

    ASSERT_TRUE(alert);
    // U+2068 and U+2069 isolate the folder from the sentence around it. The folder brings its own
    // override, U+202E, and the added U+202C ends that before the isolate closes.
    EXPECT_EQ(alert->message,
        u"An assistant wants to save a PDF into “\u2068/srv/\u202eשיתוף\u202c\u2069”."_qs);
    // Dismissing without pressing a button must still finish the waiting task.
    alert->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&answered] { return *answered; }, 5000));
}

TEST_F(AppAssistantHostTest, a_folder_outside_home_is_used_only_after_save)
{
    struct Row
    {
        const char *name;
        // Index into the alert's buttons: 0 is Don't Save and 1 is Save.
        int button; // -1: closed another way
        bool expected;
    };
    for (const Row &row : {Row {"Save", 1, true}, Row {"Don't Save", 0, false}, Row {"Escape", -1, false}}) {
        // Stays empty until the question is answered, so "not answered yet" differs from an answer
        // of false.
        auto result = std::make_shared<std::optional<bool>>();
        auto run = [](QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        };
        (void)run(host().confirmExportFolder(QStringLiteral("/srv/shared")), result);
        std::optional<PendingAlert> alert = host().folderAlert();
        ASSERT_TRUE(alert) << row.name;
        EXPECT_EQ(alert->title, QStringLiteral("Save a PDF outside your home folder?"));
        EXPECT_EQ(alert->message, QStringLiteral("An assistant wants to save a PDF into “/srv/shared”."));
        ASSERT_EQ(alert->buttons.size(), 2);
        EXPECT_EQ(alert->buttons[0].text, QStringLiteral("Don't Save"));
        EXPECT_EQ(alert->buttons[1].text, QStringLiteral("Save"));
        if (row.button >= 0)
            alert->buttons[row.button].action();
        // Follows the button's action in each row, so for Save the dismissal must not turn the
        // answer already given into a refusal.
        alert->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result->has_value(); }, 5000)) << row.name;
        EXPECT_EQ(**result, row.expected) << row.name;
        // The question is gone once answered, so the next row starts without a leftover alert.
        EXPECT_FALSE(host().folderAlert()) << row.name;
    }
}

} // namespace
