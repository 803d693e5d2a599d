/*
 * Drives a documents model through opening, editing, saving, listing, paying, e-mailing, exporting
 * and changes from elsewhere, and checks what it reports against what the store holds. Harness
 * builds the model over a context with one business and makes saved documents through sessions of
 * their own; the fixtures wrap it, and tables of rows feed the parameterised tests. An open
 * document lives in the model's session, apart from the record in the main context, so many tests
 * look at both to tell a saved edit from a waiting one. The clock is fixed and timers are fired by
 * hand. A store has to be declared before the harness that uses its context.
 */
#include "ui/models/documents/DocumentsModel.h"

#include "ui/models/commands/DocumentAlerts.h"
#include "ui/models/documents/DocumentExporting.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/documents/PreviewPresenting.h"
#include "ui/models/navigation/Navigator.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "core/model/TextPreset.h"
#include "core/model/TimeEntry.h"
#include "core/store/Autosaver.h"
#include "core/store/Store.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include <qcoro/qcorosignal.h>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using DocumentTesting::at;

namespace {

const DayCalendar kCalendar = DocumentTesting::berlinCalendar();
// The model gets this as its clock, so what is due or overdue does not depend on the day the tests
// run. A template next due on 1 March has one occurrence waiting, one next due on 1 April has
// none.
const QDateTime kNow = at(2025, 3, 15);

// A documents model over a context with a business, and helpers to make saved documents.
class Harness
{
public:
    // The business is saved before the model is built, so the model starts from a context without
    // waiting changes. Without a navigator the model still works, but a test can't see which
    // section it switches to.
    explicit Harness(Context *context, Navigator *navigator = nullptr)
        : m_context(context)
    {
        Business *business = context->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setPaymentTermsDays(14);
        context->save();
        auto timer = std::make_unique<ManualTimer>();
        // The local hides the member of the same name, hence the "this". The plain pointer must be
        // taken before the move below, which leaves the local empty.
        this->timer = timer.get();
        model = std::make_unique<DocumentsModel>(
            context, business, navigator, [] { return kNow; }, kCalendar, std::move(timer));
    }

    // What a session made, as the main context holds it.
    Document *saved(DocumentKind kind, const QString &title, const QString &number = {})
    {
        // The session and its document end with this function, so the caller gets the main
        // context's object for the same record, found by its object ID once the session has saved
        // it.
        auto session = DocumentSession::newDocument(kind, nullptr, m_context, kNow);
        session->document()->setTitle(title);
        // Null and empty differ here: an omitted number leaves what the new document came with,
        // while an empty or blank one is set as given.
        if (!number.isNull())
            session->document()->setNumber(number);
        session->save();
        return static_cast<Document *>(m_context->existingObject(session->document()->objectID()));
    }

    // A saved invoice owing `price` from one line, with payments of the amounts recorded.
    Document *savedInvoice(
        const QString &number, int64_t price = 0, const QList<int64_t> &payments = {})
    {
        // A new invoice already has one line, and that line gets the price. VAT is set to 0 so
        // that the amount owed equals the price: 11900 stays 11900.
        auto session = DocumentSession::newDocument(DocumentKind::invoice, nullptr, m_context, kNow);
        session->document()->setNumber(number);
        session->document()->sortedItems().first()->setUnitPriceMinorUnits(price);
        session->document()->sortedItems().first()->setVatBasisPoints(0);
        session->save();
        auto *invoice
            = static_cast<Document *>(m_context->existingObject(session->document()->objectID()));
        // These payments go to the main context's object after the session's save. Without the
        // second save below, the invoice would come back with changes waiting, and tests that look
        // at hasChanges() would misread it.
        for (const int64_t amount : payments)
            Payments::recordPayment(*invoice, amount, kNow, PaymentMethod::cash, QString());
        m_context->save();
        return invoice;
    }

    // A monthly template on the 1st with one priced line, next due on `next`.
    Document *savedTemplate(const QString &title, const QDateTime &next, int64_t price = 5000)
    {
        auto session = DocumentSession::newDocument(DocumentKind::recurring, nullptr, m_context, kNow);
        prepareTemplate(*session->document(), title, next, price);
        session->save();
        return static_cast<Document *>(m_context->existingObject(session->document()->objectID()));
    }

    // Static and given the draft, so that a test can also prepare a document that is still unsaved
    // in the model's own session.
    static void prepareTemplate(
        Document &draft, const QString &title, const QDateTime &next, int64_t price = 5000)
    {
        draft.setTitle(title);
        draft.sortedItems().first()->setUnitPriceMinorUnits(price);
        RecurringTemplate::setRecurrence(draft, Recurrence(RecurrenceUnit::month, 1, 1));
        RecurringTemplate::setNextIssueDate(draft, next, kCalendar);
    }

    // Reads the records through the model's list, not through the open session, so an edit that is
    // not saved doesn't show. Sorted, so that expected lists don't depend on the order of the
    // list.
    [[nodiscard]] QStringList storedTitles(DocumentKind kind) const
    {
        QStringList titles;
        for (const Document *document : model->documents({kind}))
            titles.append(document->title());
        titles.sort();
        return titles;
    }

    // The titles of the open document's lines in print order, sub-lines indented.
    [[nodiscard]] QStringList lineTitles() const
    {
        // A session must be open. The indent puts nesting and order into one list: {"A", "  S",
        // "B"} is A with the sub-line S, then B.
        QStringList titles;
        for (const LineItem *line : model->session()->document()->linesInOrder())
            titles.append(line->parent() ? QStringLiteral("  ") + line->title() : line->title());
        return titles;
    }

    // Owned by the model since the constructor moved it there, so it must not be used once the
    // model is gone.
    ManualTimer *timer = nullptr;
    std::unique_ptr<DocumentsModel> model;

private:
    // Not owned. The store that hands it out must outlive the harness, which is why fixtures and
    // tests declare the store first.
    Context *m_context;
};

// ---------------------------------------------------------------- the unsaved-changes guard

// `freshChanged`: a new document whose title was then changed.
enum class Start { nothing, clean, changed, fresh, freshChanged };
// The answer to the question about unsaved changes: save and dontSave become true and false for
// resolvePendingLeave(), and none stands for rows in which nothing is asked.
enum class Answer { none, save, dontSave };

// One way through the guard: what is open, how often closing is requested and how the question is
// answered, then what must hold afterwards.
struct GuardRow
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char *name;
    Start start;
    // The open document bills tracked time that the store then fails to read.
    bool failingSave;
    // With more than one request, each has an action of its own, and the guard must keep only the
    // last.
    int requests;
    Answer answer;
    // Whether the action has to wait for an answer instead of running at once.
    bool parks;
    // How often the first and the last request's actions ran after the answer.
    int firstRuns;
    int lastRuns;
    // In this table a document stays open only when its save failed, so the same value also tells
    // whether unsaved changes remain.
    bool staysOpen;
    bool failureShown;
    // The invoices' stored titles afterwards.
    QStringList stored;
};

class DocumentsModelGuard : public ::testing::TestWithParam<GuardRow>
{
protected:
    FailingStore m_store;
};

// Brings the model into the row's state, requests closing, checks that the action is parked or
// not, then answers and checks which actions ran and what was stored. The checks before the answer
// matter: afterwards a parked action leaves no trace in hasPendingLeave().
TEST_P(DocumentsModelGuard, parks_runs_or_drops_the_action)
{
    const GuardRow &row = GetParam();
    Harness harness(m_store.context());
    DocumentsModel &model = *harness.model;
    // A clean and a changed start both open a saved invoice; the changed one gets its new title
    // further down, through the session.
    if (row.start == Start::clean || row.start == Start::changed)
        model.open(*harness.saved(DocumentKind::invoice, QStringLiteral("Original")));
    if (row.start == Start::fresh || row.start == Start::freshChanged) {
        ASSERT_NE(model.newDocument(DocumentKind::invoice), nullptr);
    }
    if (row.start == Start::changed || row.start == Start::freshChanged)
        model.session()->document()->setTitle(QStringLiteral("Edited"));
    // The order matters. The entry is saved while its table still works, the session takes a line
    // that refers to it by uuid, and only then is the table broken, so that it is the model's save
    // which fails and not the setup.
    if (row.failingSave) {
        auto *entry = m_store.context()->insertNew<TimeEntry>();
        entry->setStart(kNow.addSecs(-3600));
        entry->setEnd(kNow);
        entry->setIsBillable(true);
        m_store.context()->save();
        TimeInvoicing::Line line;
        // The entry lasts 3600 seconds, one hour, which is 1000 thousandths.
        line.quantityThousandths = 1000;
        line.entryIDs = {entry->uuid()};
        model.session()->addTimeLines({line}, nullptr);
        m_store.breakTable("TimeEntry");
    }
    int runs[2] = {0, 0};
    QSignalSpy parked(&model, &DocumentsModel::pendingLeaveChanged);

    // The last request counts in runs[1], an earlier one in runs[0]. With one request, i and last
    // are both 0, so runs[1] counts it and runs[0] stays 0; with two, the first goes to runs[0]
    // and the second to runs[1].
    for (int i = 0; i < row.requests; ++i)
        model.requestClose([&runs, i, last = row.requests - 1] { ++runs[i == last ? 1 : 0]; });
    EXPECT_EQ(model.hasPendingLeave(), row.parks);
    // Each parked request signals, also one that replaces another, so two requests give two
    // signals. This is read before the answer, which changes the pending state again.
    EXPECT_EQ(parked.size(), row.parks ? row.requests : 0);
    if (row.answer != Answer::none)
        model.resolvePendingLeave(row.answer == Answer::save);

    // Holds for every row, also after a failed save: the question does not stay behind, and the
    // user has to ask to close again.
    EXPECT_FALSE(model.hasPendingLeave());
    EXPECT_EQ(runs[0], row.requests > 1 ? row.firstRuns : 0);
    EXPECT_EQ(runs[1], row.lastRuns);
    EXPECT_EQ(model.session() != nullptr, row.staysOpen);
    EXPECT_EQ(model.hasUnsavedChanges(), row.staysOpen);
    EXPECT_EQ(model.saveFailure().has_value(), row.failureShown);
    EXPECT_EQ(harness.storedTitles(DocumentKind::invoice), row.stored);
}

// In failing_save_drops_the_action the action counts 0 runs: it is dropped and not kept for a
// later save, the document stays open with its edit, and the stored title is still "Original". The
// rows with a new document expect no stored titles at all, because it had never been saved.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelGuard,
    ::testing::Values(
        GuardRow {"nothing_open_runs_at_once", Start::nothing, false, 1, Answer::none, false, 0, 1,
            false, false, {}},
        GuardRow {"clean_closes_and_runs", Start::clean, false, 1, Answer::none, false, 0, 1, false,
            false, {"Original"}},
        GuardRow {"changed_parks_and_save_runs", Start::changed, false, 1, Answer::save, true,
            0, 1, false, false, {"Edited"}},
        GuardRow {"new_and_untouched_closes_at_once_and_leaves_no_trace", Start::fresh, false, 1,
            Answer::none, false, 0, 1, false, false, {}},
        GuardRow {"new_and_changed_parks_and_dont_save_leaves_no_trace", Start::freshChanged,
            false, 1, Answer::dontSave, true, 0, 1, false, false, {}},
        GuardRow {"second_request_replaces_the_first", Start::changed, false, 2, Answer::save,
            true, 0, 1, false, false, {"Edited"}},
        GuardRow {"failing_save_drops_the_action", Start::changed, true, 1, Answer::save,
            true, 0, 0, true, true, {"Original"}},
        GuardRow {"dont_save_discards_and_runs", Start::changed, false, 1, Answer::dontSave,
            true, 0, 1, false, false, {"Original"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A save that failed must leave nothing of the edit behind in the main context. Otherwise the next
// autosave would write what the user has meanwhile chosen to discard.
TEST(DocumentsModelFailedSave, dont_save_afterwards_leaves_the_file_as_it_was)
{
    FailingStore store;
    Harness harness(store.context());
    DocumentsModel &model = *harness.model;
    model.open(*harness.saved(DocumentKind::invoice, QStringLiteral("Original")));
    model.session()->document()->setTitle(QStringLiteral("Edited"));
    model.session()->addLine(nullptr, nullptr)->setTitle(QStringLiteral("Added"));
    // Only document rows with the new title are refused. Writes of line items are not, so the
    // added line would get into the file if the failed save had left it in the main context.
    store.refuseWrites("Document", "NEW.title = 'Edited'");

    model.requestClose();
    model.resolvePendingLeave(true);
    // The rest only has a meaning once the first answer, Save, has failed.
    ASSERT_TRUE(model.saveFailure());
    model.requestClose();
    model.resolvePendingLeave(false);
    // Writes are allowed again before the context saves. With the refusal still in place,
    // leftovers of the edit could not reach the file and the counts below would prove nothing.
    store.allowWrites("Document");
    store.context()->save(); // as the autosaver does

    EXPECT_EQ(model.session(), nullptr);
    // Counted in the file itself, since the objects in memory could look right while the rows are
    // wrong.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM Document WHERE title = 'Original'"), 1);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM Document WHERE title = 'Edited'"), 0);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM LineItem WHERE title = 'Added'"), 0);
}

// What a deletion in the main context does to the open document; every row saves afterwards
// and finds no link to anything deleted in the file.
struct DeletedElsewhereRow
{
    const char *name;
    // Opens a document and deletes something of it; answers whether the editor saves after.
    std::function<bool(Harness &, Context *)> run;
    bool staysOpen;
    // The title of the notice as UTF-8, empty when none may show.
    const char *notice;
};

const DeletedElsewhereRow kDeletedElsewhereRows[] = {
    {"its_own_document",
        [](Harness &harness, Context *context) {
            // The number turns up in the notice. The unsaved line added to the session gives a
            // later save something that would point to the deleted invoice.
            Document *invoice = harness.saved(DocumentKind::invoice, "Mine", "7");
            harness.model->open(*invoice);
            harness.model->session()->addLine(nullptr, nullptr);
            context->deleteObject(invoice);
            return true;
        },
        false, "Invoice 7 Was Deleted"},
    {"its_own_document_by_the_user",
        [](Harness &harness, Context *) {
            // Deleted through the model's own question, so the document closes without a notice:
            // the user knows.
            Document *invoice = harness.saved(DocumentKind::invoice, "Mine", "7");
            harness.model->open(*invoice);
            harness.model->requestDelete({invoice->uuid()});
            harness.model->confirmDelete();
            return false;
        },
        false, ""},
    {"the_client_of_a_new_invoice",
        [](Harness &harness, Context *context) {
            // The invoice was never saved, so its link to the client exists only in the session,
            // and the deletion in the main context can't clear it there by itself.
            auto *client = context->insertNew<Client>();
            context->save();
            harness.model->newDocument(DocumentKind::invoice, client);
            context->deleteObject(client);
            return true;
        },
        true, "The Client Was Deleted"},
    {"the_project_it_was_given",
        [](Harness &harness, Context *context) {
            // The project is set in the session alone. The record in the main context has no link
            // to it, so the model has to bring the news to the open document.
            auto *project = context->insertNew<Project>();
            harness.model->open(*harness.saved(DocumentKind::invoice, "Mine", "7"));
            harness.model->session()->setProject(project);
            context->deleteObject(project);
            return true;
        },
        true, "The Project Was Deleted"},
};

class DocumentsModelDeletedElsewhere : public ::testing::TestWithParam<DeletedElsewhereRow>
{
protected:
    FailingStore m_store;
    // Built from the store's context, so it has to come after the store.
    Harness m_harness {m_store.context()};
};

TEST_P(DocumentsModelDeletedElsewhere, reaches_the_open_document)
{
    const DeletedElsewhereRow &row = GetParam();
    DocumentsModel &model = *m_harness.model;

    const bool saves = row.run(m_harness, m_store.context());
    // The news of a deletion reaches the model through the event loop. Until the events are
    // processed, the session still holds the deleted record or the link to it.
    QCoreApplication::processEvents();

    EXPECT_EQ(model.session() != nullptr, row.staysOpen);
    EXPECT_EQ(model.remoteNoticeTitle(), QString::fromUtf8(row.notice));
    // Also holds for the row whose document has closed: saving with nothing open is no failure.
    if (saves)
        EXPECT_TRUE(model.save());
    m_store.context()->save();
    // Asks the file for lines without a document or with one that no longer exists, which a save
    // of the orphaned session could have written.
    EXPECT_EQ(m_store.count("SELECT COUNT(*) FROM LineItem WHERE document_pk IS NULL"
                            " OR document_pk NOT IN (SELECT pk FROM Document)"),
        0);
    // The same for documents: a client or project key must be empty or lead to an existing row.
    EXPECT_EQ(m_store.count("SELECT COUNT(*) FROM Document WHERE (client_pk IS NOT NULL AND "
                            "client_pk NOT IN (SELECT pk FROM Client)) OR (project_pk IS NOT NULL "
                            "AND project_pk NOT IN (SELECT pk FROM Project))"),
        0);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelDeletedElsewhere,
    ::testing::ValuesIn(kDeletedElsewhereRows), [](const auto &info) { return info.param.name; });

// Deleting an invoice has to release the time billed to it, which means reading the time entries.
// When they can't be read the deletion is given up as a whole, the failure shows as a save
// failure, and the question is closed.
TEST(DocumentsModelFailedDelete, a_document_whose_billed_time_cannot_be_read_stays)
{
    FailingStore store;
    Harness harness(store.context());
    Document *invoice = harness.saved(DocumentKind::invoice, QStringLiteral("Billed"));
    store.context()->save();
    store.breakTable("TimeEntry");

    harness.model->requestDelete({invoice->uuid()});
    harness.model->confirmDelete();

    EXPECT_FALSE(invoice->isDeleted()) << "no time left billed to nothing";
    EXPECT_TRUE(harness.model->saveFailure());
    EXPECT_TRUE(harness.model->pendingDeletion().isEmpty());
}

// Between the deletion and the save no events are processed, so the session is still open on a
// record that the main context has already deleted. The save itself has to notice this.
TEST(DocumentsModelDeletedElsewhere, a_save_before_the_news_arrives_is_refused)
{
    FailingStore store;
    Harness harness(store.context());
    Document *invoice = harness.saved(DocumentKind::invoice, QStringLiteral("Mine"));
    harness.model->open(*invoice);
    harness.model->session()->addLine(nullptr, nullptr);

    store.context()->deleteObject(invoice);

    EXPECT_FALSE(harness.model->save());
    EXPECT_TRUE(harness.model->saveFailure());
    store.context()->save();
    // The unsaved line was not written, and the invoice's own first line went with it.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM LineItem"), 0);
}

// ---------------------------------------------------------------- saving and changing

class DocumentsModelTest : public ::testing::Test
{
protected:
    // The order of these three members is the order in which they are built: the store gives the
    // context, the harness takes it, and the reference leads into the harness's model.
    InMemoryStore m_store;
    Harness m_harness {m_store.context()};
    DocumentsModel &m_model = *m_harness.model;
};

// Opening a new document leaves the selection on the other invoice, as the new one is not in the
// list yet. The first save puts it there, and the selection moves to it alone.
TEST_F(DocumentsModelTest, saving_a_new_document_selects_it_alone)
{
    const Document *other = m_harness.saved(DocumentKind::invoice, QStringLiteral("Other"));
    m_model.setSelection({other->uuid()});
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(m_model.selection(), QSet<QUuid>({other->uuid()}));
    // Attached after the document was opened, so that it counts only what the save does.
    QSignalSpy unsaved(&m_model, &DocumentsModel::hasUnsavedChangesChanged);

    EXPECT_TRUE(m_model.save());

    EXPECT_EQ(m_model.selection(), QSet<QUuid>({session->document()->uuid()}));
    EXPECT_FALSE(m_model.hasUnsavedChanges());
    EXPECT_EQ(unsaved.size(), 1);
    EXPECT_TRUE(m_model.save()) << "nothing to save is no failure";
    m_model.close();
    EXPECT_TRUE(m_model.save()) << "nothing open is no failure";
}

// Saving a template also runs what is due. It is next due on 1 March and today is 15 March, so one
// invoice is made and the next date moves to 1 April.
TEST_F(DocumentsModelTest, a_saved_template_runs_what_is_due_and_shows_its_next_date)
{
    DocumentSession *session = m_model.newDocument(DocumentKind::recurring);
    Harness::prepareTemplate(*session->document(), QStringLiteral("Hosting"), at(2025, 3, 1));

    ASSERT_TRUE(m_model.save());

    ASSERT_EQ(m_model.madeByRecurring().size(), 1);
    EXPECT_EQ(m_model.document(m_model.madeByRecurring().first())->kind(), DocumentKind::invoice);
    EXPECT_EQ(kCalendar.day(*session->document()->nextIssueDate()), QDate(2025, 4, 1));
    // The run changes the template's next date after the save. The open session has to show that
    // date without counting it as an unsaved edit.
    EXPECT_FALSE(m_model.hasUnsavedChanges());
}

TEST_F(DocumentsModelTest, a_saved_template_with_nothing_due_makes_nothing)
{
    DocumentSession *session = m_model.newDocument(DocumentKind::recurring);
    // The next date lies after today, so the save makes no invoice and leaves the date alone.
    Harness::prepareTemplate(*session->document(), QStringLiteral("Hosting"), at(2025, 4, 1));

    ASSERT_TRUE(m_model.save());

    EXPECT_TRUE(m_model.madeByRecurring().isEmpty());
    EXPECT_TRUE(m_harness.storedTitles(DocumentKind::invoice).isEmpty());
    EXPECT_EQ(kCalendar.day(*session->document()->nextIssueDate()), QDate(2025, 4, 1));
}

// change() takes one of two ways. For the open document it works on the session and saves it,
// which takes the title along; for any other it changes the main context's object and leaves the
// writing to the autosaver.
TEST_F(DocumentsModelTest, a_change_to_the_open_document_saves_its_other_edits_too)
{
    Document *open = m_harness.saved(DocumentKind::invoice, QStringLiteral("Open"));
    Document *listed = m_harness.saved(DocumentKind::invoice, QStringLiteral("Listed"));
    m_model.open(*open);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));

    m_model.change(*open, [](Document &document) {
        apply(document, StatusAction::markSent, kNow);
    });
    m_model.change(*listed, [](Document &document) {
        apply(document, StatusAction::markSent, kNow);
    });

    EXPECT_FALSE(m_model.hasUnsavedChanges());
    EXPECT_EQ(open->title(), QStringLiteral("Edited"));
    EXPECT_EQ(open->status(), DocumentStatus::sent);
    // The change has already been written, so the main context has nothing waiting for this
    // document.
    EXPECT_FALSE(open->hasChanges());
    // The listed one waits in the main context for the autosaver.
    EXPECT_EQ(listed->status(), DocumentStatus::sent);
    EXPECT_TRUE(listed->hasChanges());
}

// ---------------------------------------------------------------- editor requests

struct AddItemRow
{
    const char *name;
    // Which line has the focus: "" none; "B deleted" focuses B, then deletes it.
    const char *focused;
    // The titles in print order; the added line is the empty text.
    QStringList expected;
};

// Adds the row to the plain fixture. TestWithParam would bring in a second ::testing::Test base,
// so the parameter interface is used alone.
class DocumentsModelAddItem : public DocumentsModelTest,
                              public ::testing::WithParamInterface<AddItemRow>
{
};

TEST_P(DocumentsModelAddItem, adds_a_top_level_line_after_the_focused_one)
{
    const AddItemRow &row = GetParam();
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    // A new invoice comes with one line, which becomes A.
    LineItem *a = session->document()->sortedItems().first();
    a->setTitle(QStringLiteral("A"));
    // addLine() takes the line to follow and the parent. (nullptr, a) puts S under A, and (a,
    // nullptr) puts B at the top level after A, so the document starts as A, S, B.
    LineItem *sub = session->addLine(nullptr, a);
    sub->setTitle(QStringLiteral("S"));
    LineItem *b = session->addLine(a, nullptr);
    b->setTitle(QStringLiteral("B"));
    const QString focused = QString::fromUtf8(row.focused);
    if (focused.startsWith(u'S'))
        m_model.setFocusedLine(sub);
    // Matches "B deleted" as well. The focus has to be set before the line goes, so that the model
    // is left with a focused line that no longer exists.
    if (focused.startsWith(u'B'))
        m_model.setFocusedLine(b);
    if (focused.endsWith(QStringLiteral("deleted")))
        session->deleteLine(b);
    // Compared with the count before, since the steps above may already have asked for focus.
    const qint64 requests = m_model.focusRequest();

    m_model.addItem();

    EXPECT_EQ(m_harness.lineTitles(), row.expected);
    EXPECT_EQ(m_model.focusRequest(), requests + 1);
    const QList<LineItem *> lines = session->document()->linesInOrder();
    // The other lines all have titles by now, so the one without a title is the new one.
    const auto added = std::find_if(lines.begin(), lines.end(),
        [](const LineItem *line) { return line->title().isEmpty(); });
    ASSERT_NE(added, lines.end());
    EXPECT_EQ(m_model.focusTarget(), (*added)->uuid());
}

// With S focused the new line follows its parent: A, S, the new line, B. It goes behind A's
// sub-lines and does not become one of them. A deleted focus counts as none, and the line goes
// last.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelAddItem,
    ::testing::Values(AddItemRow {"sub_line_focused_goes_after_its_parent", "S",
                          {"A", "  S", "", "B"}},
        AddItemRow {"top_line_focused_goes_after_it", "B", {"A", "  S", "B", ""}},
        AddItemRow {"deleted_line_focused_goes_last", "B deleted", {"A", "  S", ""}},
        AddItemRow {"nothing_focused_goes_last", "", {"A", "  S", "B", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentsModelTest, focus_requests_and_the_focused_line_follow_the_open_session)
{
    m_model.addItem();
    EXPECT_EQ(m_model.focusRequest(), 0) << "nothing open adds nothing";

    // The counter goes up even though there is no line to focus, so a request is told by the
    // counter and not by a change of target.
    m_model.focus(nullptr);
    EXPECT_EQ(m_model.focusRequest(), 1);
    EXPECT_FALSE(m_model.focusTarget());

    DocumentSession *session = m_model.newDocument(DocumentKind::quote);
    EXPECT_EQ(m_model.focusTarget(), session->document()->sortedItems().first()->uuid());
    m_model.setFocusedLine(session->document()->sortedItems().first());
    ASSERT_NE(m_model.focusedLine(), nullptr);
    // The test does not clear the focus. The line is looked up in the open session, and the new
    // one does not hold it.
    m_model.open(*m_harness.saved(DocumentKind::quote, QStringLiteral("Other")));
    EXPECT_EQ(m_model.focusedLine(), nullptr) << "a line of another session is not found";
}

// ---------------------------------------------------------------- search, filters, sorting

TEST_F(DocumentsModelTest, the_search_applies_the_last_text_after_the_quiet_period)
{
    // Only texts that take effect signal here. "a" is replaced within the quiet period, so one
    // signal comes for "ab" and none for "a".
    QSignalSpy applied(&m_model, &DocumentsModel::appliedSearchTextChanged);

    m_model.setSearchText(QStringLiteral("a"));
    m_model.setSearchText(QStringLiteral("ab"));

    EXPECT_EQ(m_model.appliedSearchText(), QString());
    // The delay is checked on the timer that stands in, so the test doesn't have to wait it out.
    EXPECT_EQ(m_harness.timer->lastDelay, DocumentsModel::searchDelay);
    m_harness.timer->fire();
    EXPECT_EQ(m_model.appliedSearchText(), QStringLiteral("ab"));
    EXPECT_EQ(applied.size(), 1);

    m_model.setSearchText(QStringLiteral("abc"));
    // Clearing must also stop the timer. Otherwise "abc" would be applied after the field was
    // emptied.
    m_model.setSearchText(QString());
    EXPECT_EQ(m_model.appliedSearchText(), QString()) << "clearing applies at once";
    EXPECT_FALSE(m_harness.timer->isWaiting()) << "the pending search never lands";
}

// A search text and the numbers of the invoices it should find, in the order of the list.
struct SearchRow
{
    const char *name;
    const char *search;
    QStringList found;
};

class DocumentsModelSearch : public DocumentsModelTest,
                             public ::testing::WithParamInterface<SearchRow>
{
};

TEST_P(DocumentsModelSearch, keeps_documents_holding_every_word)
{
    const SearchRow &row = GetParam();
    Context *context = m_store.context();
    // The first invoice spreads its words over number, title, client, project and tags, so that a
    // search can match one word in one field and the next in another. The second has a client with
    // an umlaut for the rows about diacritics.
    Client *acme = context->insertNew<Client>();
    acme->setName(QStringLiteral("ACME GmbH"));
    Client *muller = context->insertNew<Client>();
    muller->setName(QStringLiteral("Müller AG"));
    Project *relaunch = context->insertNew<Project>();
    relaunch->setName(QStringLiteral("Relaunch"));
    Document *first = m_harness.saved(
        DocumentKind::invoice, QStringLiteral("Website"), QStringLiteral("INV-2024-001"));
    first->setClient(acme);
    first->setProject(relaunch);
    first->setTags(QStringLiteral("web, urgent"));
    m_harness.saved(DocumentKind::invoice, QStringLiteral("Logo"), QStringLiteral("INV-2023-007"))
        ->setClient(muller);

    m_model.setSearchText(QString::fromUtf8(row.search));
    // The search text takes effect only when the timer fires; without this the rows would be
    // filtered by an empty search.
    m_harness.timer->fire();
    QStringList found;
    for (const DocumentRow &shown :
        m_model.visible(m_model.rows({DocumentKind::invoice}), DocumentKind::invoice, kNow))
        found.append(shown.number);

    EXPECT_EQ(found, row.found);
}

// "acme 2023" finds nothing, since each of the two words fits a different invoice. "001acme" finds
// nothing either, although one field of the first invoice ends and another begins that way: a word
// has to lie within one field. With only spaces no word is left to match, and both invoices show,
// the higher number first.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelSearch,
    ::testing::Values(SearchRow {"client_and_number", "acme 2024", {"INV-2024-001"}},
        SearchRow {"every_word_must_match", "acme 2023", {}},
        SearchRow {"diacritics_ignored", "muller", {"INV-2023-007"}},
        SearchRow {"diacritics_typed", "MÜLLER", {"INV-2023-007"}},
        SearchRow {"project_and_tag", "relaunch urgent", {"INV-2024-001"}},
        SearchRow {"inside_a_word", "ebsi", {"INV-2024-001"}},
        SearchRow {"across_two_fields", "001acme", {}},
        SearchRow {"only_spaces", "   ", {"INV-2024-001", "INV-2023-007"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentsModelTest, quotes_have_their_own_filter_and_other_lists_share_one)
{
    m_harness.saved(DocumentKind::quote, QStringLiteral("Draft quote"), QStringLiteral("Q-1"));
    Document *sent
        = m_harness.saved(DocumentKind::quote, QStringLiteral("Sent quote"), QStringLiteral("Q-2"));
    apply(*sent, StatusAction::markSent, kNow);
    DocumentFilter drafts;
    drafts.status = DocumentFilter::Status::drafts;
    QSignalSpy invoiceFilter(&m_model, &DocumentsModel::invoiceFilterChanged);

    // Set for credit notes and read back for invoices and recurring templates, which share one
    // filter. The quotes keep theirs, so both quotes still show until their own filter is set.
    m_model.setFilter(drafts, DocumentKind::creditNote);

    EXPECT_EQ(invoiceFilter.size(), 1);
    EXPECT_EQ(m_model.filter(DocumentKind::invoice), drafts);
    EXPECT_EQ(m_model.filter(DocumentKind::recurring), drafts);
    EXPECT_TRUE(m_model.filter(DocumentKind::quote).isEmpty());
    EXPECT_EQ(m_model.visible(m_model.rows({DocumentKind::quote}), DocumentKind::quote, kNow)
                  .size(),
        2);
    // Q-2 was marked as sent above, so only Q-1 is left as a draft.
    m_model.setFilter(drafts, DocumentKind::quote);
    const QList<DocumentRow> shown
        = m_model.visible(m_model.rows({DocumentKind::quote}), DocumentKind::quote, kNow);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().number, QStringLiteral("Q-1"));
}

TEST_F(DocumentsModelTest, numbers_sort_by_value_highest_first_by_default)
{
    // Sorted as text, "9" would come above "100". By value, highest first, the plain numbers run
    // 100, 10, 9, and inv-10 stands above INV-9 whatever the case of the prefix; the prefixed
    // numbers come before the plain ones.
    for (const char *number : {"10", "9", "INV-9", "100", "inv-10"})
        m_harness.saved(DocumentKind::invoice, QString(), QString::fromLatin1(number));

    QStringList numbers;
    for (const DocumentRow &row :
        m_model.visible(m_model.rows({DocumentKind::invoice}), DocumentKind::invoice, kNow))
        numbers.append(row.number);

    EXPECT_EQ(numbers, QStringList({"inv-10", "INV-9", "100", "10", "9"}));
}

TEST_F(DocumentsModelTest, saved_views_come_last_in_their_list)
{
    DocumentFilter paid;
    paid.status = DocumentFilter::Status::paid;
    m_model.setFilter(paid, DocumentKind::invoice);

    // The name is trimmed of the spaces and the line break around it.
    SavedView *first = m_model.saveView(QStringLiteral("  Paid \n"), DocumentKind::invoice);
    m_model.saveView(QStringLiteral("Second"), DocumentKind::invoice);
    SavedView *third = m_model.saveView(QStringLiteral("Third"), DocumentKind::invoice);
    // Each list counts for itself, so the first view of the quotes gets 0 although the invoices
    // already have three.
    EXPECT_EQ(m_model.saveView(QStringLiteral("Quotes"), DocumentKind::quote)->sortIndex(), 0);
    m_model.deleteView(third);
    // Paid, Second and Third had 0, 1 and 2. With Third gone the highest is 1, so Fourth gets 2.
    SavedView *fourth = m_model.saveView(QStringLiteral("Fourth"), DocumentKind::invoice);

    EXPECT_EQ(first->sortIndex(), 0);
    EXPECT_EQ(first->name(), QStringLiteral("Paid"));
    EXPECT_EQ(DocumentFilter::reading(*first), paid);
    // Read after its deletion, this still gives the index that Third had, the same one that Fourth
    // takes over.
    EXPECT_EQ(third->sortIndex(), 2);
    EXPECT_EQ(fourth->sortIndex(), 2);
    EXPECT_EQ(SavedView::all(DocumentKind::invoice, m_store.context()).size(), 3);
}

TEST_F(DocumentsModelTest, document_lookups_skip_what_is_gone)
{
    Document *kept = m_harness.saved(DocumentKind::invoice, QStringLiteral("Kept"));
    Document *gone = m_harness.saved(DocumentKind::quote, QStringLiteral("Gone"));
    // Taken before the deletion, so that the lookup below asks for an id that did exist once.
    const QUuid goneID = gone->uuid();
    m_store.context()->deleteObject(gone);

    EXPECT_EQ(m_model.document(kept->uuid()), kept);
    EXPECT_EQ(m_model.document(goneID), nullptr);
    EXPECT_EQ(m_model.document(QUuid::createUuid()), nullptr);
    EXPECT_TRUE(m_model.documents({DocumentKind::quote}).isEmpty());
    EXPECT_EQ(m_model.rows({DocumentKind::invoice, DocumentKind::quote}).size(), 1);
}

// ---------------------------------------------------------------- recurring runs

TEST_F(DocumentsModelTest, a_long_backlog_is_caught_up_over_two_runs)
{
    // Monthly from June 2019 to March 2025: 70 occurrences due.
    m_harness.savedTemplate(QStringLiteral("Hosting"), at(2019, 6, 1));

    // One run makes 60 of the 70 invoices and the next the remaining 10. The 70 are 7 in 2019, 60
    // in the years 2020 to 2024 and 3 in 2025.
    EXPECT_EQ(m_model.runRecurring(kNow).size(), 60);
    EXPECT_EQ(m_model.madeByRecurring().size(), 60);
    EXPECT_EQ(m_model.runRecurring(kNow).size(), 10);

    // The list of what was made adds up over the runs, 60 and then 10, and an empty third run
    // neither clears it nor adds to it.
    EXPECT_EQ(m_model.madeByRecurring().size(), 70);
    EXPECT_TRUE(m_model.runRecurring(kNow).isEmpty());
    EXPECT_EQ(m_model.madeByRecurring().size(), 70);
    EXPECT_FALSE(m_model.recurringFailure());
}

TEST(DocumentsModelRecurringFailure, keeps_what_was_made_and_notes_nothing)
{
    FailingStore store;
    Harness harness(store.context());
    harness.savedTemplate(QStringLiteral("A"), at(2025, 3, 1));
    harness.savedTemplate(QStringLiteral("B"), at(2025, 3, 1));
    // This price makes the invoice of C fail. The template has a line with the same price, so it
    // has to be saved before writes with that price are refused.
    harness.savedTemplate(QStringLiteral("C"), at(2025, 3, 1), 666);
    store.refuseWrites("LineItem", "NEW.unitPriceMinorUnits = 666");
    QSignalSpy failure(harness.model.get(), &DocumentsModel::recurringFailureChanged);

    // A run that fails returns nothing, although invoices of other templates have already been
    // made.
    EXPECT_TRUE(harness.model->runRecurring(kNow).isEmpty());

    EXPECT_EQ(failure.size(), 1);
    EXPECT_TRUE(harness.model->recurringFailure());
    EXPECT_TRUE(harness.model->madeByRecurring().isEmpty());
    // What reached the file, read by a context of its own.
    const std::unique_ptr<Context> reader = store.context()->store()->newContext();
    FetchRequest invoices;
    invoices.predicate = Predicate::equal(QStringLiteral("kindRaw"), 0);
    // The invoices of A and B stay in the file, and none of C's got there.
    EXPECT_EQ(reader->fetchAs<Document>(invoices).size(), 2);
}

// ---------------------------------------------------------------- new and derived documents

// A model with a navigator, so that the sections it opens show.
class DocumentsModelNavigation : public ::testing::Test
{
protected:
    // None of the documents in these tests opens under the clients, so any switch of section
    // shows.
    DocumentsModelNavigation() { m_navigator.setSection(SidebarSection::clients); }

    QTemporaryDir m_directory;
    // The settings go into a temporary directory and not into the user's own. The directory has to
    // be declared before them, and they before the navigator that uses them.
    QSettings m_settings {m_directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator m_navigator {&m_settings};
    InMemoryStore m_store;
    Harness m_harness {m_store.context(), &m_navigator};
    DocumentsModel &m_model = *m_harness.model;
};

enum class Derivation { duplicate, convert, creditNote, related };

// A source document and the way a new or related one is opened from it, with the section and the
// kind that must show afterwards.
struct DerivationRow
{
    const char *name;
    DocumentKind source;
    Derivation derivation;
    SidebarSection section;
    DocumentKind made;
};

class DocumentsModelDerivation : public DocumentsModelNavigation,
                                 public ::testing::WithParamInterface<DerivationRow>
{
};

// Duplicating, converting and crediting open a new, unsaved document, while a related one is
// opened as it is. All of them switch the section, but only the new ones clear the search, and
// none asks for focus.
TEST_P(DocumentsModelDerivation, opens_in_its_section_with_the_search_cleared)
{
    const DerivationRow &row = GetParam();
    // A template needs a recurrence and a next date, which savedTemplate() sets; the other kinds
    // are saved as they are.
    Document *source = row.source == DocumentKind::recurring
        ? m_harness.savedTemplate(QStringLiteral("Source"), at(2025, 4, 1))
        : m_harness.saved(row.source, QStringLiteral("Source"));
    m_model.setSearchText(QStringLiteral("something"));
    const qint64 focusRequests = m_model.focusRequest();

    switch (row.derivation) {
    case Derivation::duplicate:
        m_model.duplicate(*source);
        break;
    case Derivation::convert:
        m_model.convertToInvoice(*source);
        break;
    case Derivation::creditNote:
        m_model.createCreditNote(*source);
        break;
    case Derivation::related:
        m_model.openRelated(*source);
        break;
    }

    ASSERT_NE(m_model.session(), nullptr);
    EXPECT_EQ(m_model.session()->document()->kind(), row.made);
    EXPECT_EQ(m_model.session()->isNew(), row.derivation != Derivation::related);
    EXPECT_EQ(m_navigator.section(), row.section);
    EXPECT_EQ(m_model.focusRequest(), focusRequests) << "only new blank documents take focus";
    // The related document is already in the list, so it becomes the selection and the search
    // stays.
    if (row.derivation == Derivation::related) {
        EXPECT_EQ(m_model.selection(), QSet<QUuid>({source->uuid()}));
        EXPECT_EQ(m_model.searchText(), QStringLiteral("something"));
    } else {
        EXPECT_EQ(m_model.searchText(), QString());
        EXPECT_EQ(m_model.appliedSearchText(), QString());
    }
}

// A credit note opens among the invoices, so the section of a row does not simply follow from the
// kind made.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelDerivation,
    ::testing::Values(DerivationRow {"quote_converted_to_an_invoice", DocumentKind::quote,
                          Derivation::convert, SidebarSection::invoices, DocumentKind::invoice},
        DerivationRow {"template_duplicated", DocumentKind::recurring, Derivation::duplicate,
            SidebarSection::recurring, DocumentKind::recurring},
        DerivationRow {"quote_duplicated", DocumentKind::quote, Derivation::duplicate,
            SidebarSection::quotes, DocumentKind::quote},
        DerivationRow {"credit_note_for_an_invoice", DocumentKind::invoice,
            Derivation::creditNote, SidebarSection::invoices, DocumentKind::creditNote},
        DerivationRow {"related_quote_opened", DocumentKind::quote, Derivation::related,
            SidebarSection::quotes, DocumentKind::quote}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentsModelNavigation, a_new_document_focuses_its_first_line_and_keeps_the_selection)
{
    const Document *other = m_harness.saved(DocumentKind::invoice, QStringLiteral("Other"));
    m_model.setSelection({other->uuid()});
    m_model.setSearchText(QStringLiteral("x"));

    // Unlike a duplicate or a converted quote, a new blank document leaves the section alone.
    // Nothing is saved yet, so the selection stays with the other invoice.
    DocumentSession *session = m_model.newDocument(DocumentKind::quote);

    ASSERT_NE(session, nullptr);
    EXPECT_EQ(m_model.focusTarget(), session->document()->sortedItems().first()->uuid());
    EXPECT_EQ(m_model.selection(), QSet<QUuid>({other->uuid()}));
    EXPECT_EQ(m_model.searchText(), QString());
    EXPECT_EQ(m_navigator.section(), SidebarSection::clients) << "the caller switches";
}

// Two actions are parked behind an edited invoice. The first is cancelled, the second answered
// after its quote was deleted, and neither may leave anything behind.
TEST_F(DocumentsModelNavigation, behind_a_changed_document_cancel_makes_nothing)
{
    Document *quote = m_harness.saved(DocumentKind::quote, QStringLiteral("Quote"));
    Document *open = m_harness.saved(DocumentKind::invoice, QStringLiteral("Open"));
    m_model.open(*open);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));
    DocumentSession *before = m_model.session();

    // The invoice must not be made before the answer; the stored titles below would show it if it
    // were.
    m_model.convertToInvoice(*quote);
    ASSERT_TRUE(m_model.hasPendingLeave());
    m_model.cancelPendingLeave();

    EXPECT_EQ(m_model.session(), before);
    EXPECT_EQ(m_model.session()->document()->title(), QStringLiteral("Edited"));
    EXPECT_EQ(m_harness.storedTitles(DocumentKind::invoice), QStringList({"Open"}));
    EXPECT_EQ(m_navigator.section(), SidebarSection::clients);

    // The quote goes while the request waits. The answer lets the edited invoice go, and the
    // action then has to find out that there is nothing left to open, so the section doesn't
    // change either.
    m_model.openRelated(*quote);
    m_store.context()->deleteObject(quote);
    m_model.resolvePendingLeave(false);
    EXPECT_EQ(m_model.session(), nullptr) << "a related document gone meanwhile opens nothing";
    EXPECT_EQ(m_navigator.section(), SidebarSection::clients);
}

TEST_F(DocumentsModelNavigation, a_new_invoice_from_time_takes_the_client_and_its_lines)
{
    auto *client = m_store.context()->insertNew<Client>();
    client->setName(QStringLiteral("ACME"));
    auto *entry = m_store.context()->insertNew<TimeEntry>();
    entry->setStart(kNow.addSecs(-7200));
    entry->setEnd(kNow);
    entry->setIsBillable(true);
    m_store.context()->save();
    // Two hours, 7200 seconds, are 2000 thousandths. The line refers to the entry it bills by
    // uuid.
    TimeInvoicing::Line line;
    line.title = QStringLiteral("Design");
    line.quantityThousandths = 2000;
    line.entryIDs = {entry->uuid()};

    m_model.newInvoice(*client, {});
    ASSERT_NE(m_model.session(), nullptr) << "no lines still opens";
    EXPECT_EQ(m_model.session()->document()->client()->uuid(), client->uuid());
    EXPECT_EQ(m_navigator.section(), SidebarSection::invoices);
    m_model.close();

    // The line replaces the blank one that a new invoice starts with, and it gets the focus.
    m_model.newInvoice(*client, {line});
    ASSERT_NE(m_model.session(), nullptr);
    EXPECT_EQ(m_harness.lineTitles(), QStringList({"Design"})) << "the blank line made way";
    EXPECT_EQ(m_model.focusTarget(), m_model.session()->document()->sortedItems().first()->uuid());
    // The invoice has not been saved, so the session keeps the entry as pending.
    EXPECT_EQ(m_model.session()->pendingTimeEntryIDs(), QList<QUuid>({entry->uuid()}));

    // Parked behind the unsaved new invoice while the client goes.
    m_model.newInvoice(*client, {});
    m_store.context()->deleteObject(client);
    // The answer discards the invoice with the Design line. The parked one is not made, because
    // its client no longer exists.
    m_model.resolvePendingLeave(false);
    EXPECT_EQ(m_model.session(), nullptr);
}

// ---------------------------------------------------------------- deletion

TEST_F(DocumentsModelTest, deletion_lists_what_exists_in_number_order_and_releases_time)
{
    // Made out of order and in mixed case. The question has to list inv-9 before INV-10, although
    // as text "10" sorts before "9".
    Document *ten = m_harness.saved(DocumentKind::invoice, QString(), QStringLiteral("INV-10"));
    Document *nine = m_harness.saved(DocumentKind::invoice, QString(), QStringLiteral("inv-9"));
    Document *gone = m_harness.saved(DocumentKind::invoice, QString(), QStringLiteral("INV-1"));
    Document *kept = m_harness.saved(DocumentKind::invoice, QString(), QStringLiteral("INV-2"));
    const QUuid goneID = gone->uuid();
    const QUuid tenID = ten->uuid();
    auto *billed = m_store.context()->insertNew<TimeEntry>();
    // Stands for time already billed on the invoice that is about to go.
    billed->setInvoiceID(tenID);
    m_store.context()->deleteObject(gone);
    // The selection also holds an invoice that is not deleted, to show that only the deleted ones
    // leave it.
    m_model.setSelection({tenID, nine->uuid(), kept->uuid()});

    m_model.requestDelete({tenID, nine->uuid(), goneID});

    // The id that is already gone is left out of the question, and the other two are in number
    // order.
    EXPECT_EQ(m_model.pendingDeletion(), QList<QUuid>({nine->uuid(), tenID}));
    m_model.confirmDelete();
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
    EXPECT_EQ(m_model.selection(), QSet<QUuid>({kept->uuid()}));
    // The entry itself stays and is no longer tied to an invoice.
    EXPECT_TRUE(billed->invoiceID().isNull());
    EXPECT_EQ(m_model.document(tenID), nullptr);
    EXPECT_EQ(m_harness.storedTitles(DocumentKind::invoice).size(), 1);
}

TEST_F(DocumentsModelTest, a_deletion_whose_documents_all_went_elsewhere_clears_itself)
{
    Document *one = m_harness.savedInvoice(QStringLiteral("1"));
    Document *two = m_harness.savedInvoice(QStringLiteral("2"));
    const QList<QUuid> ids {one->uuid(), two->uuid()};
    // requestDelete() takes a set, so the order of this list is lost; the model restores it from
    // the numbers 1 and 2, and the list can be compared below.
    m_model.requestDelete({ids.begin(), ids.end()});
    QSignalSpy changed(&m_model, &DocumentsModel::pendingDeletionChanged);

    m_store.context()->deleteObject(one);
    QCoreApplication::processEvents();
    // The list is not cut down when one of its documents goes. It stays as asked until none is
    // left.
    EXPECT_EQ(m_model.pendingDeletion(), ids) << "one is left to ask about";
    m_store.context()->deleteObject(two);
    QCoreApplication::processEvents();

    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
    // The spy was attached after the request, and the first deletion signals nothing, so the one
    // signal is the clearing.
    EXPECT_EQ(changed.size(), 1);
}

// ---------------------------------------------------------------- status changes

struct UnpaidRow
{
    // One attempt to mark paid invoices as unpaid: how they are reached, the payments they have,
    // the question expected and the answer given.
    const char *name;
    bool open;
    // Payments of each paid invoice; -1 makes a draft.
    QList<int> invoices;
    // Whether the question is confirmed or cancelled; without a question it plays no part.
    bool confirm;
    // The question, when one is asked: how many documents and payments.
    int askedDocuments;
    // The payments of all the documents in question together, from which the message is made.
    int askedPayments;
    const char *message;
    // How many invoices have the status sent afterwards, which is what a paid invoice goes back
    // to.
    int sentAfter;
    int paymentsAfter;
};

class DocumentsModelUnpaid : public DocumentsModelTest,
                             public ::testing::WithParamInterface<UnpaidRow>
{
};

// Payments would be lost by marking an invoice unpaid, so the model asks first whenever there are
// any. Without payments it applies the change at once.
TEST_P(DocumentsModelUnpaid, asks_before_payments_go)
{
    const UnpaidRow &row = GetParam();
    QList<Document *> invoices;
    QSet<QUuid> ids;
    for (const int payments : row.invoices) {
        // A list can't have -1 elements, so a draft gets none. The status is decided by the
        // original value below: 0 still makes a paid invoice, only one without recorded payments.
        Document *invoice = m_harness.savedInvoice(
            QStringLiteral("INV"), 0, QList<int64_t>(std::max(payments, 0), 100));
        if (payments >= 0)
            apply(*invoice, StatusAction::markPaid, kNow);
        m_store.context()->save();
        invoices.append(invoice);
        ids.insert(invoice->uuid());
    }
    QSignalSpy pending(&m_model, &DocumentsModel::pendingUnpaidChanged);

    if (row.open) {
        m_model.open(*invoices.first());
        m_model.applyToOpenDocument(StatusAction::markUnpaid);
    } else {
        m_model.apply(StatusAction::markUnpaid, ids);
    }

    EXPECT_EQ(m_model.hasPendingUnpaid(), row.askedDocuments > 0);
    if (m_model.hasPendingUnpaid()) {
        EXPECT_EQ(m_model.pendingUnpaid()->ids.size(), row.askedDocuments);
        EXPECT_EQ(m_model.pendingUnpaid()->openDocument, row.open);
        EXPECT_EQ(m_model.pendingUnpaid()->payments, row.askedPayments);
        EXPECT_EQ(DocumentAlerts::unpaidMessage(m_model.pendingUnpaid()->payments),
            QString::fromUtf8(row.message));
        if (row.confirm)
            m_model.confirmUnpaid();
        else
            m_model.cancelUnpaid();
        EXPECT_FALSE(m_model.hasPendingUnpaid());
        // Once for the question and once for its answer, whichever it is.
        EXPECT_EQ(pending.size(), 2);
    }
    int sent = 0;
    int payments = 0;
    // Counted on the main context's objects. For the open document this also shows that its
    // session was saved.
    for (const Document *invoice : std::as_const(invoices)) {
        sent += invoice->status() == DocumentStatus::sent ? 1 : 0;
        payments += int(invoice->sortedPayments().size());
    }
    EXPECT_EQ(sent, row.sentAfter);
    EXPECT_EQ(payments, row.paymentsAfter);
    EXPECT_FALSE(m_model.hasUnsavedChanges()) << "the open document is saved";
}

// With payments {1, 0, 0} the question covers all three invoices although just one has a payment,
// and none changes before the answer. With {1, -1} the draft is left out and only one is asked
// about. Cancelling {2, 1} leaves no invoice sent and all 3 payments in place.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelUnpaid,
    ::testing::Values(
        UnpaidRow {"open_without_payments_applies_at_once", true, {0}, true, 0, 0, "", 1, 0},
        UnpaidRow {"open_with_two_asks", true, {2}, true, 1, 2,
            "The 2 recorded payments are removed.", 1, 0},
        UnpaidRow {"three_listed_one_payment", false, {1, 0, 0}, true, 3, 1,
            "Its recorded payment is removed.", 3, 0},
        UnpaidRow {"a_draft_among_them_is_skipped", false, {1, -1}, true, 1, 1,
            "Its recorded payment is removed.", 1, 0},
        UnpaidRow {"cancel_changes_nothing", false, {2, 1}, false, 2, 3,
            "The 3 recorded payments are removed.", 0, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// The question belongs to the document that was open when it was asked. Were it kept, confirming
// would remove the payment of the invoice opened since.
TEST_F(DocumentsModelTest, an_open_document_question_is_dropped_when_another_is_open)
{
    Document *asked = m_harness.savedInvoice(QStringLiteral("A"), 0, {100});
    Document *other = m_harness.savedInvoice(QStringLiteral("B"), 0, {100});
    for (Document *invoice : {asked, other})
        apply(*invoice, StatusAction::markPaid, kNow);
    m_store.context()->save();
    m_model.open(*asked);
    m_model.applyToOpenDocument(StatusAction::markUnpaid);
    ASSERT_TRUE(m_model.hasPendingUnpaid());

    m_model.open(*other);
    // Has no question left to answer, and must touch neither invoice.
    m_model.confirmUnpaid();

    EXPECT_FALSE(m_model.hasPendingUnpaid());
    // The other invoice is checked twice, in the main context and in the session that now shows
    // it.
    EXPECT_EQ(other->sortedPayments().size(), 1);
    EXPECT_EQ(m_model.session()->document()->sortedPayments().size(), 1);
    EXPECT_EQ(asked->sortedPayments().size(), 1);
}

TEST(DocumentsModelStatus, a_listed_change_reaches_the_file_when_the_autosaver_runs)
{
    FailingStore store;
    Harness harness(store.context());
    Document *invoice = harness.saved(DocumentKind::invoice, QStringLiteral("Listed"));
    auto timer = std::make_unique<ManualTimer>();
    // Taken before the timer is moved into the autosaver, so that the test can fire it.
    ManualTimer *autosave = timer.get();
    Autosaver autosaver(store.context()->store(), std::chrono::milliseconds(600), std::move(timer));
    // Uses a new context each time. The main context would answer with the changed object it holds
    // and not with what is in the file.
    const auto storedStatus = [&] {
        const std::unique_ptr<Context> reader = store.context()->store()->newContext();
        FetchRequest request;
        request.predicate = Predicate::equal(QStringLiteral("uuid"), invoice->uuid());
        return reader->fetchAs<Document>(request).first()->status();
    };

    harness.model->apply(StatusAction::markSent, {invoice->uuid()});
    // Lets the autosaver hear of the change and start its timer. Nothing is written until that
    // fires, so the file still says draft.
    store.context()->processPendingChanges();

    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(storedStatus(), DocumentStatus::draft);
    ASSERT_TRUE(autosave->isWaiting());
    autosave->fire();
    EXPECT_EQ(storedStatus(), DocumentStatus::sent);
}

// The edits reach the main context but not the file. The document has to count as unsaved until
// they are written, even when it is the autosaver that finally does it.
TEST(DocumentsModelSaveFailure, a_failed_save_of_the_main_context_keeps_the_document_unsaved)
{
    FailingStore store;
    Harness harness(store.context());
    DocumentsModel &model = *harness.model;
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *autosave = timer.get();
    Autosaver autosaver(store.context()->store(), std::chrono::milliseconds(600), std::move(timer));
    model.open(*harness.saved(DocumentKind::invoice, QStringLiteral("Original")));
    model.session()->document()->setTitle(QStringLiteral("Edited"));
    store.refuseWrites("Document", "NEW.title = 'Edited'");

    EXPECT_FALSE(model.save());

    EXPECT_TRUE(model.saveFailure());
    EXPECT_TRUE(model.hasUnsavedChanges()) << "Save stays enabled";
    // An empty action will do, as only the question matters.
    model.requestClose({});
    EXPECT_TRUE(model.hasPendingLeave()) << "closing asks";
    model.cancelPendingLeave();

    // The cause goes away; the autosaver's next save writes the edits.
    store.allowWrites("Document");
    QSignalSpy unsaved(&model, &DocumentsModel::hasUnsavedChangesChanged);
    // The edits still wait in the main context, so the autosaver's timer starts without another
    // call of save().
    store.context()->processPendingChanges();
    ASSERT_TRUE(autosave->isWaiting());
    autosave->fire();

    // The session itself was not saved again. The successful save of the main context makes it
    // clean, with one signal.
    EXPECT_FALSE(model.hasUnsavedChanges());
    EXPECT_EQ(unsaved.size(), 1);
    const std::unique_ptr<Context> reader = store.context()->store()->newContext();
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("title"), QStringLiteral("Edited"));
    EXPECT_EQ(reader->fetchAs<Document>(request).size(), 1);
}

// ---------------------------------------------------------------- payments

TEST_F(DocumentsModelTest, a_payment_draft_starts_at_what_is_still_owed)
{
    // 11900 less 1900 leaves 10000, which the draft proposes as the amount. The second invoice is
    // owed 1000 less 1500, that is -500; a negative payment makes no sense, so the amount starts
    // at 0 and the draft is not valid.
    Document *invoice = m_harness.savedInvoice(QStringLiteral("2024-007"), 11900, {1900});
    Document *overpaid = m_harness.savedInvoice(QStringLiteral("2024-008"), 1000, {1500});
    QSignalSpy drafts(&m_model, &DocumentsModel::paymentDraftChanged);

    m_model.recordPayment(invoice->uuid(), kNow);

    ASSERT_NE(m_model.paymentDraft(), nullptr);
    const PaymentDraft &draft = *m_model.paymentDraft();
    EXPECT_EQ(draft.amountDue(), 10000);
    EXPECT_EQ(draft.amount(), 10000);
    EXPECT_EQ(draft.method(), PaymentMethod::bankTransfer);
    EXPECT_EQ(draft.note(), QString());
    // The time of day is dropped: the draft holds the start of the day in the calendar's time
    // zone.
    EXPECT_EQ(draft.date(), kCalendar.startOfDay(kNow));
    EXPECT_EQ(draft.title(), QStringLiteral("Record Payment for Invoice 2024-007"));
    EXPECT_TRUE(draft.isValid());

    // Puts a new draft in place of the first, so the reference above must not be used from here
    // on.
    m_model.recordPayment(overpaid->uuid(), kNow);
    EXPECT_EQ(m_model.paymentDraft()->amountDue(), -500);
    EXPECT_EQ(m_model.paymentDraft()->amount(), 0);
    EXPECT_FALSE(m_model.paymentDraft()->isValid());
    EXPECT_FALSE(m_model.confirmPayment()) << "nothing received";
    EXPECT_NE(m_model.paymentDraft(), nullptr) << "the sheet stays";
    // One signal for each draft. The refused confirmation leaves the draft as it is and signals
    // nothing.
    EXPECT_EQ(drafts.size(), 2);
}

TEST_F(DocumentsModelTest, only_saved_documents_that_take_payments_get_a_draft)
{
    // Neither kind takes payments, so asking for one on a saved document does nothing.
    for (const DocumentKind kind : {DocumentKind::quote, DocumentKind::creditNote}) {
        m_model.recordPayment(m_harness.saved(kind, QStringLiteral("No"))->uuid(), kNow);
        EXPECT_EQ(m_model.paymentDraft(), nullptr) << qPrintable(title(kind));
    }
    m_model.recordPayment(QUuid::createUuid(), kNow);
    // The open invoice has no record in the main context yet that a payment could be added to.
    m_model.newDocument(DocumentKind::invoice);
    m_model.recordPaymentForOpenDocument();
    EXPECT_EQ(m_model.paymentDraft(), nullptr) << "a never-saved invoice";
}

// The same sheet takes two ways when confirmed. A payment on the open invoice is saved with its
// session and the edited title, and one on a listed invoice waits in the main context.
TEST_F(DocumentsModelTest, confirming_a_payment_routes_by_the_open_document)
{
    Document *open = m_harness.savedInvoice(QStringLiteral("1"), 5000);
    Document *listed = m_harness.savedInvoice(QStringLiteral("2"), 5000);
    m_model.open(*open);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));

    m_model.recordPaymentForOpenDocument();
    m_model.paymentDraft()->setAmount(1200);
    // The spaces and the line break around the note are trimmed when the payment is recorded.
    m_model.paymentDraft()->setNote(QStringLiteral("  ref 7 \n"));
    EXPECT_TRUE(m_model.confirmPayment());
    m_model.recordPayment(listed->uuid(), kNow);
    EXPECT_TRUE(m_model.confirmPayment());

    EXPECT_EQ(m_model.paymentDraft(), nullptr);
    EXPECT_FALSE(m_model.hasUnsavedChanges());
    EXPECT_EQ(open->title(), QStringLiteral("Edited")) << "its other edits are saved too";
    ASSERT_EQ(open->sortedPayments().size(), 1);
    EXPECT_EQ(open->sortedPayments().first()->amountMinorUnits(), 1200);
    EXPECT_EQ(open->sortedPayments().first()->note(), QStringLiteral("ref 7"));
    EXPECT_EQ(listed->sortedPayments().size(), 1);
    EXPECT_TRUE(listed->hasChanges()) << "left to the autosaver";
}

// The session and the main context have separate objects for the same payment. Only the session's
// own object is accepted, so passing a record from a list can't delete by mistake.
TEST_F(DocumentsModelTest, payments_are_deleted_only_from_the_open_document)
{
    Document *open = m_harness.savedInvoice(QStringLiteral("1"), 5000, {100});
    Document *other = m_harness.savedInvoice(QStringLiteral("2"), 5000, {100});
    m_model.open(*open);

    m_model.deletePayment(other->sortedPayments().first());
    // The main context's record of the open document is not the session's.
    m_model.deletePayment(open->sortedPayments().first());
    EXPECT_EQ(other->sortedPayments().size(), 1);
    EXPECT_EQ(open->sortedPayments().size(), 1);

    m_model.deletePayment(m_model.session()->document()->sortedPayments().first());
    // The deletion went through the session and was saved, so the main context's invoice has lost
    // its payment too.
    EXPECT_TRUE(open->sortedPayments().isEmpty());
    EXPECT_FALSE(m_model.hasUnsavedChanges());
}

// ---------------------------------------------------------------- recurring templates

TEST_F(DocumentsModelNavigation, an_invoice_made_now_opens_in_the_invoices)
{
    // Neither the pause nor a next date in June, months after today, keeps an invoice from being
    // made by hand.
    Document *paused = m_harness.savedTemplate(QStringLiteral("Paused"), at(2025, 6, 1));
    paused->setIsPaused(true);
    Document *ended = m_harness.savedTemplate(QStringLiteral("Ended"), at(2025, 6, 1));
    // Without a next date the template has come to its end, and no invoice can be made from it.
    ended->setNextIssueDate(std::nullopt);
    m_store.context()->save();

    EXPECT_EQ(m_model.createInvoiceNow(ended->uuid(), kNow), nullptr);
    EXPECT_EQ(m_model.createInvoiceNow(QUuid::createUuid(), kNow), nullptr);
    Document *made = m_model.createInvoiceNow(paused->uuid(), kNow);

    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), DocumentKind::invoice);
    EXPECT_EQ(m_harness.storedTitles(DocumentKind::invoice).size(), 1);
    ASSERT_NE(m_model.session(), nullptr);
    EXPECT_EQ(m_model.session()->document()->uuid(), made->uuid());
    EXPECT_EQ(m_navigator.section(), SidebarSection::invoices);
    // The list is for what runs made on their own; an invoice made by hand opens at once and is
    // not noted there.
    EXPECT_TRUE(m_model.madeByRecurring().isEmpty());
}

// When the template itself is open, its edits are saved first and the invoice takes its place.
// When another document with edits is open, the invoice is made all the same and only its showing
// waits.
TEST_F(DocumentsModelNavigation, an_invoice_made_now_saves_the_open_template_or_waits_for_another)
{
    Document *recurring = m_harness.savedTemplate(QStringLiteral("Hosting"), at(2025, 6, 1));
    m_model.open(*recurring);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));

    ASSERT_NE(m_model.createInvoiceNow(recurring->uuid(), kNow), nullptr);
    EXPECT_EQ(recurring->title(), QStringLiteral("Edited"));
    EXPECT_EQ(m_model.session()->document()->kind(), DocumentKind::invoice);

    m_model.session()->document()->setTitle(QStringLiteral("Changed invoice"));
    // Goes back to the templates, so that the switch to the invoices after the answer can be seen.
    m_navigator.setSection(SidebarSection::recurring);
    // The invoice is returned although it is not open yet. Discarding the edits of the open one
    // doesn't undo it.
    Document *second = m_model.createInvoiceNow(recurring->uuid(), kNow);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(m_model.hasPendingLeave()) << "made, then shown after the answer";
    EXPECT_EQ(m_model.session()->document()->title(), QStringLiteral("Changed invoice"));
    m_model.resolvePendingLeave(false);
    EXPECT_EQ(m_model.session()->document()->uuid(), second->uuid());
    EXPECT_EQ(m_navigator.section(), SidebarSection::invoices);
}

TEST_F(DocumentsModelTest, pausing_saves_the_open_template_and_leaves_a_listed_one_to_the_autosaver)
{
    Document *open = m_harness.savedTemplate(QStringLiteral("Open"), at(2025, 6, 1));
    Document *listed = m_harness.savedTemplate(QStringLiteral("Listed"), at(2025, 6, 1));
    Document *invoice = m_harness.saved(DocumentKind::invoice, QStringLiteral("Invoice"));
    m_model.open(*open);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));

    m_model.togglePause(open->uuid());
    m_model.togglePause(listed->uuid());
    // An invoice can't be paused, so this changes nothing.
    m_model.togglePause(invoice->uuid());

    EXPECT_TRUE(open->isPaused());
    EXPECT_EQ(open->title(), QStringLiteral("Edited"));
    EXPECT_FALSE(m_model.hasUnsavedChanges());
    EXPECT_TRUE(listed->isPaused());
    // Changed in the main context and not yet written, unlike the open template, which was saved
    // with its title.
    EXPECT_TRUE(listed->hasChanges());
    EXPECT_FALSE(invoice->isPaused());
    m_model.togglePause(listed->uuid());
    EXPECT_FALSE(listed->isPaused());
}

// ---------------------------------------------------------------- changes from elsewhere

enum class Remote { deleted, partDeleted, childInserted, lineAdded, partUpdated, paymentUpdated, none };

// A change made elsewhere to the open document or a part of it, with or without edits in the
// editor, and what becomes of the session.
struct RemoteRow
{
    const char *name;
    Remote change;
    bool edited;
    bool staysOpen;
    // Whether a new session takes the place of the old one, in which case edits are lost.
    bool reopened;
    const char *notice;
};

class DocumentsModelRemote : public DocumentsModelTest,
                             public ::testing::WithParamInterface<RemoteRow>
{
};

// Makes the change in the main context and saves it, then hands the model a batch that names it,
// as if the news had come from another writer. Edits survive as long as the session does.
TEST_P(DocumentsModelRemote, keeps_refreshes_reopens_or_closes_the_open_document)
{
    const RemoteRow &row = GetParam();
    Context *context = m_store.context();
    // The blanks around the number must not show in the notice, which says "Invoice 7".
    Document *invoice = m_harness.savedInvoice(QStringLiteral(" 7\t"), 1000, {100});
    Document *other = m_harness.savedInvoice(QStringLiteral("8"), 1000);
    m_model.open(*invoice);
    // The editor has read the lines.
    ASSERT_EQ(m_model.session()->document()->sortedItems().size(), 1);
    if (row.edited)
        m_model.session()->document()->setTitle(QStringLiteral("Mine"));
    // Kept to tell a refreshed session from a new one for the same document.
    const DocumentSession *before = m_model.session();
    LineItem *line = invoice->sortedItems().first();
    Payment *payment = invoice->sortedPayments().first();
    RemoteChanges::Batch batch;
    switch (row.change) {
    case Remote::deleted:
        // The id is noted before the object is deleted.
        batch.deleted = {invoice->objectID()};
        context->deleteObject(invoice);
        break;
    case Remote::partDeleted:
        batch.deleted = {line->objectID()};
        context->deleteObject(line);
        break;
    case Remote::childInserted: {
        Payment *added
            = Payments::recordPayment(*invoice, 50, kNow, PaymentMethod::cash, QString());
        context->save();
        // Insertions are listed by type name and name only the payment, so the model has to find
        // out for itself that it belongs to the open invoice.
        batch.inserted[QStringLiteral("Payment")] = {added->objectID()};
        break;
    }
    case Remote::lineAdded: {
        // As an assistant's tool saves it and then tells of the document alone.
        LineItem *added = context->insertNew<LineItem>();
        added->setDocument(invoice);
        added->setSortIndex(1);
        added->setTitle(QStringLiteral("Added"));
        batch.updated = {invoice->objectID()};
        break;
    }
    case Remote::partUpdated:
        line->setTitle(QStringLiteral("Remote"));
        batch.updated = {line->objectID()};
        break;
    case Remote::paymentUpdated:
        payment->setNote(QStringLiteral("Remote"));
        batch.updated = {payment->objectID()};
        break;
    case Remote::none:
        // A change to an invoice that is not open must leave the session as it is, whether it has
        // edits or not.
        other->setTitle(QStringLiteral("Remote"));
        batch.updated = {other->objectID()};
        break;
    }
    // The changes have to be in the file before the batch is applied, because the model reads them
    // anew.
    context->save();

    m_model.applyRemoteChanges(batch);

    ASSERT_EQ(m_model.session() != nullptr, row.staysOpen);
    const QString notice = QString::fromUtf8(row.notice);
    EXPECT_EQ(m_model.remoteNotice().has_value(), !notice.isEmpty());
    if (m_model.remoteNotice()) {
        EXPECT_EQ(m_model.remoteNotice()->title, notice);
    }
    // The rows with a deleted document end here, as no session is left to look at.
    if (!m_model.session())
        return;
    EXPECT_EQ(m_model.session() != before, row.reopened);
    const Document &shown = *m_model.session()->document();
    // savedInvoice() sets no title, so a session that was reopened or never edited shows an empty
    // one.
    const bool keepsEdit = row.edited && !row.reopened;
    EXPECT_EQ(shown.title(), keepsEdit ? QStringLiteral("Mine") : QString());
    EXPECT_EQ(m_model.hasUnsavedChanges(), keepsEdit);
    if (row.change == Remote::childInserted) {
        EXPECT_EQ(shown.sortedPayments().size(), 2) << "the new payment shows";
    }
    if (row.change == Remote::partUpdated) {
        EXPECT_EQ(shown.sortedItems().first()->title(), QStringLiteral("Remote"));
    }
    if (row.change == Remote::lineAdded) {
        ASSERT_EQ(shown.sortedItems().size(), 2) << "the new line shows";
        EXPECT_EQ(shown.sortedItems().last()->title(), QStringLiteral("Added"));
    }
}

// Only a deleted part makes the model reopen the document. New and changed parts are brought into
// the running session, where the title edited there stays. A notice comes when the document is
// gone or edits were lost; a clean reopening is silent.
INSTANTIATE_TEST_SUITE_P(Table, DocumentsModelRemote,
    ::testing::Values(
        RemoteRow {"deleted_clean", Remote::deleted, false, false, false, "Invoice 7 Was Deleted"},
        RemoteRow {"deleted_changed", Remote::deleted, true, false, false, "Invoice 7 Was Deleted"},
        RemoteRow {"part_deleted_clean", Remote::partDeleted, false, true, true, ""},
        RemoteRow {"part_deleted_changed", Remote::partDeleted, true, true, true,
            "Invoice 7 Changed on Another Computer"},
        RemoteRow {"child_inserted_clean", Remote::childInserted, false, true, false, ""},
        RemoteRow {"child_inserted_changed", Remote::childInserted, true, true, false, ""},
        RemoteRow {"line_added_clean", Remote::lineAdded, false, true, false, ""},
        RemoteRow {"line_added_changed", Remote::lineAdded, true, true, false, ""},
        RemoteRow {"part_updated_clean", Remote::partUpdated, false, true, false, ""},
        RemoteRow {"part_updated_changed", Remote::partUpdated, true, true, false, ""},
        RemoteRow {"payment_updated_clean", Remote::paymentUpdated, false, true, false, ""},
        RemoteRow {"payment_updated_changed", Remote::paymentUpdated, true, true, false, ""},
        RemoteRow {"none_clean", Remote::none, false, true, false, ""},
        RemoteRow {"none_changed", Remote::none, true, true, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentsModelTest, a_deleted_document_notice_says_whether_edits_were_lost)
{
    for (const bool edited : {false, true}) {
        // The number is blank, so the notice must not leave a gap for it: "Quote Was Deleted".
        Document *quote = m_harness.saved(DocumentKind::quote, QString(), QStringLiteral("  "));
        m_model.open(*quote);
        if (edited)
            m_model.session()->document()->setTitle(QStringLiteral("Mine"));
        // Noted while the object still exists, as the other context finds the record by it.
        const ObjectID id = quote->objectID();
        m_store.context()->save();
        // Deleted by another writer: the news comes as a batch of remote changes.
        const std::unique_ptr<Context> elsewhere = m_store.context()->store()->newContext();
        elsewhere->deleteObject(elsewhere->existingObject(id));
        elsewhere->save();

        m_model.applyRemoteChanges({{}, {}, {id}});

        ASSERT_TRUE(m_model.remoteNotice());
        EXPECT_EQ(m_model.remoteNotice()->title, QStringLiteral("Quote Was Deleted"));
        EXPECT_EQ(m_model.remoteNotice()->text,
            edited ? QStringLiteral("It was deleted on another computer, so your unsaved "
                                    "changes to it couldn't be kept.")
                   : QStringLiteral("It was deleted on another computer."));
    }
}

// News that names the open document's own id, as updated, as deleted or as removed by a clean-up,
// must not close a document that has not been saved: no one else can have touched it.
TEST_F(DocumentsModelTest, a_never_saved_document_is_left_alone)
{
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    const ObjectID id = session->document()->objectID();

    m_model.applyRemoteChanges({{}, {id}, {id}});
    m_model.applyCleanup({{}, {{id, id}}});

    EXPECT_EQ(m_model.session(), session);
    EXPECT_FALSE(m_model.remoteNotice());
}

// A clean-up merges two copies of an invoice, and each pair names the removed one and then the
// kept one. When the removed one is open the model goes on with the kept one, and speaks up only
// if edits were lost.
TEST_F(DocumentsModelTest, a_clean_up_reopens_the_kept_copy_and_tells_only_of_lost_edits)
{
    for (const bool edited : {false, true}) {
        // The notice of the pass before would otherwise still be there.
        m_model.clearRemoteNotice();
        Document *removed = m_harness.savedInvoice(QStringLiteral("A"));
        Document *kept = m_harness.savedInvoice(QStringLiteral("A"));
        Document *unrelated = m_harness.savedInvoice(QStringLiteral("B"));
        m_model.open(*removed);
        if (edited)
            m_model.session()->document()->setTitle(QStringLiteral("Mine"));
        DocumentSession *before = m_model.session();

        // The pair doesn't name the open invoice as removed, so the session stays.
        m_model.applyCleanup({{}, {{unrelated->objectID(), kept->objectID()}}});
        EXPECT_EQ(m_model.session(), before);
        m_model.applyCleanup({{{QStringLiteral("Document"), 1}},
            {{removed->objectID(), kept->objectID()}}});

        ASSERT_NE(m_model.session(), nullptr);
        EXPECT_EQ(m_model.session()->document()->uuid(), kept->uuid());
        EXPECT_FALSE(m_model.hasUnsavedChanges());
        EXPECT_EQ(m_model.remoteNotice().has_value(), edited);
        if (edited) {
            EXPECT_EQ(m_model.remoteNotice()->title, QStringLiteral("Invoice A Was Merged"));
        }
    }
}

// ---------------------------------------------------------------- e-mail and reminders

// Lets preparations finish when the test says so.
class Gate : public QObject
{
    Q_OBJECT

public:
    void open()
    {
        // Set before the signal, so that whoever asks from now on sees an open gate and does not
        // wait for a signal that has already been sent.
        isOpen = true;
        emit opened();
    }
    bool isOpen = false;

signals:
    void opened();
};

// The e-mail screen's composition: prepared once the gate opens, handing off or failing.
class FakeComposition final : public EmailComposing
{
public:
    // Keeps the document's uuid and not the document, which may be deleted or replaced while the
    // e-mail is being written.
    FakeComposition(const Document &document, std::optional<ReminderDetails> reminder, Gate *gate)
        : m_documentID(document.uuid())
        , m_reminder(std::move(reminder))
        , m_gate(gate)
    { }

    QUuid id() const override { return m_id; }
    QUuid documentID() const override { return m_documentID; }
    std::optional<ReminderDetails> reminder() const override { return m_reminder; }
    // A reminder goes out for an invoice that was sent before, so there is nothing to mark.
    bool canMarkAsSent() const override { return !m_reminder; }
    bool markAsSent() const override { return markAs; }
    // False until the attachments are ready, so an e-mail can't go out while they are being
    // prepared.
    bool canSend() const override { return prepared; }
    QString failure() const override { return m_failure; }
    void setFailure(const QString &failure) override { m_failure = failure; }

    QCoro::Task<> prepareAttachments() override
    {
        // Waits only if the gate is closed. The signal of a gate opened earlier does not come
        // again, and waiting for it would not end.
        if (!m_gate->isOpen)
            co_await qCoro(m_gate, &Gate::opened);
        prepared = true;
    }

    QCoro::Task<> handOff() override
    {
        // Counted before the failure, so that a failed attempt counts too.
        ++handOffs;
        // The model is expected to catch this and put the text into setFailure(), keeping the
        // composition for another try.
        if (!handOffFailure.isEmpty())
            throw Failure(handOffFailure);
        co_return;
    }

    bool markAs = true;
    bool prepared = false;
    int handOffs = 0;
    QString handOffFailure;

private:
    const QUuid m_id = QUuid::createUuid();
    const QUuid m_documentID;
    const std::optional<ReminderDetails> m_reminder;
    // Not owned; it must live as long as a preparation may still wait on it.
    Gate *const m_gate;
    QString m_failure;
};

// A model with the e-mail screen's factory installed.
class DocumentsModelEmail : public DocumentsModelTest
{
protected:
    DocumentsModelEmail()
    {
        // Open from the start, so that preparations finish at once. A test that needs one to take
        // its time closes it again.
        m_gate.open();
        m_model.setEmailComposing(
            [this](Document &document, Business &, std::optional<ReminderDetails> reminder) {
                return std::make_shared<FakeComposition>(document, std::move(reminder), &m_gate);
            });
    }

    [[nodiscard]] FakeComposition &composition() const
    {
        // There must be a composition. The cast is unchecked and relies on the factory above being
        // the only one installed.
        return *static_cast<FakeComposition *>(m_model.composition());
    }

    // A sent invoice still owing.
    Document *sentInvoice(const QString &number)
    {
        Document *invoice = m_harness.savedInvoice(number, 10000);
        apply(*invoice, StatusAction::markSent, kNow);
        m_store.context()->save();
        return invoice;
    }

    Gate m_gate;
};

// The status follows the hand-off. A failed one leaves the draft and the composition, with the
// reason on it, so the second try works on the same e-mail; a successful one ends the composition.
TEST_F(DocumentsModelEmail, marks_sent_only_after_the_hand_off_and_when_asked)
{
    Document *asked = m_harness.savedInvoice(QStringLiteral("1"));
    Document *notAsked = m_harness.savedInvoice(QStringLiteral("2"));

    m_model.email(asked->uuid());
    composition().handOffFailure = QStringLiteral("No email app.");
    EXPECT_FALSE(QCoro::waitFor(m_model.sendEmail()));
    EXPECT_EQ(composition().failure(), QStringLiteral("No email app."));
    EXPECT_EQ(asked->status(), DocumentStatus::draft);
    composition().handOffFailure.clear();
    EXPECT_TRUE(QCoro::waitFor(m_model.sendEmail()));
    EXPECT_EQ(m_model.composition(), nullptr);
    m_model.email(notAsked->uuid());
    // The user has unticked the mark, so the invoice stays a draft although the e-mail went out.
    composition().markAs = false;
    EXPECT_TRUE(QCoro::waitFor(m_model.sendEmail()));

    EXPECT_EQ(asked->status(), DocumentStatus::sent);
    EXPECT_EQ(notAsked->status(), DocumentStatus::draft);
    EXPECT_FALSE(QCoro::waitFor(m_model.sendEmail())) << "nothing to send";
}

TEST_F(DocumentsModelEmail, reminders_climb_to_the_final_notice)
{
    Document *invoice = sentInvoice(QStringLiteral("1"));
    QList<ReminderLevel> levels;

    // Each round sends the reminder, because the next level follows from those already recorded.
    // The fourth stays at the final notice.
    for (int i = 0; i < 4; ++i) {
        m_model.remind(invoice->uuid(), kNow);
        ASSERT_TRUE(m_model.composition() && composition().reminder());
        levels.append(composition().reminder()->level);
        ASSERT_TRUE(QCoro::waitFor(m_model.sendEmail()));
    }

    EXPECT_EQ(levels,
        QList<ReminderLevel>({ReminderLevel::first, ReminderLevel::second, ReminderLevel::final,
            ReminderLevel::final}));
    EXPECT_EQ(invoice->sortedReminders().size(), 4);
    // The invoice owes 100, so it is its state as a draft that rules out the reminder.
    m_model.remind(m_harness.savedInvoice(QStringLiteral("draft"), 100)->uuid(), kNow);
    EXPECT_EQ(m_model.composition(), nullptr) << "no reminder for a draft";
}

TEST_F(DocumentsModelEmail, pay_by_counts_days_in_the_calendar_and_at_least_one)
{
    Document *invoice = sentInvoice(QStringLiteral("1"));
    // Summer time starts in Berlin on 30 March 2025.
    const QDateTime today = at(2025, 3, 25, 18);

    // 0 and -3 days both become one day, 26 March. 14 days lead to 8 April, past the change to
    // summer time: 14 times 24 hours added to the start of 25 March would end at one o'clock and
    // not at the start of the day.
    for (const auto &[days, expected] :
        {std::pair {0, QDate(2025, 3, 26)}, std::pair {-3, QDate(2025, 3, 26)},
            std::pair {14, QDate(2025, 4, 8)}}) {
        m_model.business()->setReminderPaymentDays(qint16(days));
        m_model.remind(invoice->uuid(), today);
        ASSERT_TRUE(m_model.composition());
        EXPECT_EQ(composition().reminder()->payBy, kCalendar.startOfDay(expected)) << days;
    }
}

// Sending a reminder records it on the invoice. For the open one this goes through the session and
// saves the edited title along, and for the listed one it waits in the main context.
TEST_F(DocumentsModelEmail, a_reminder_of_the_open_invoice_saves_it_and_a_listed_one_waits)
{
    Document *open = sentInvoice(QStringLiteral("1"));
    Document *listed = sentInvoice(QStringLiteral("2"));
    m_model.open(*open);
    m_model.session()->document()->setTitle(QStringLiteral("Edited"));

    m_model.remindOpenDocument();
    ASSERT_TRUE(QCoro::waitFor(m_model.sendEmail()));
    m_model.remind(listed->uuid(), kNow);
    ASSERT_TRUE(QCoro::waitFor(m_model.sendEmail()));

    EXPECT_FALSE(m_model.hasUnsavedChanges());
    EXPECT_EQ(open->title(), QStringLiteral("Edited"));
    EXPECT_EQ(open->sortedReminders().size(), 1);
    EXPECT_EQ(listed->sortedReminders().size(), 1);
    EXPECT_TRUE(listed->hasChanges()) << "left to the autosaver";
}

TEST_F(DocumentsModelEmail, two_quick_emails_keep_the_second_and_both_preparations_end)
{
    // Closed, so that both preparations are still under way when the second e-mail takes the place
    // of the first.
    m_gate.isOpen = false;
    m_model.email(m_harness.savedInvoice(QStringLiteral("1"))->uuid());
    // Shares ownership, so that the first composition can still be examined after the model has
    // let go of it.
    const std::shared_ptr<EmailComposing> first = m_model.sharedComposition();
    m_model.email(m_harness.savedInvoice(QStringLiteral("2"))->uuid());
    EXPECT_FALSE(QCoro::waitFor(m_model.sendEmail())) << "still preparing";

    m_gate.open();
    // The waiting preparations may go on through the event loop, so they are given the chance to
    // finish before the checks.
    QCoreApplication::processEvents();

    EXPECT_NE(m_model.composition(), first.get());
    // The replaced preparation runs to its end and does not bring its composition back.
    EXPECT_TRUE(static_cast<FakeComposition &>(*first).prepared);
    EXPECT_TRUE(composition().prepared);
}

TEST_F(DocumentsModelEmail, the_open_document_is_saved_first_and_templates_are_not_sent)
{
    m_model.open(*m_harness.savedTemplate(QStringLiteral("Hosting"), at(2025, 6, 1)));
    m_model.emailOpenDocument();
    EXPECT_EQ(m_model.composition(), nullptr);

    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    // An e-mail needs a saved document, so the new invoice is saved first and is no longer new
    // afterwards.
    m_model.emailOpenDocument();
    EXPECT_FALSE(session->isNew());
    ASSERT_NE(m_model.composition(), nullptr);
    EXPECT_EQ(composition().documentID(), session->document()->uuid());
}

// Both an e-mail and a reminder save the open document first. If that fails, the factory isn't
// even called, which the counter shows.
TEST(DocumentsModelEmailFailure, a_failed_save_stops_the_email)
{
    FailingStore store;
    Harness harness(store.context());
    Gate gate;
    int made = 0;
    harness.model->setEmailComposing(
        [&](Document &document, Business &, std::optional<ReminderDetails> reminder) {
            ++made;
            return std::make_shared<FakeComposition>(document, std::move(reminder), &gate);
        });
    harness.model->newDocument(DocumentKind::invoice)->document()->setTitle(QStringLiteral("x"));
    store.refuseWrites("Document", "NEW.title = 'x'");

    harness.model->emailOpenDocument();
    harness.model->remindOpenDocument();

    EXPECT_EQ(made, 0);
    EXPECT_TRUE(harness.model->saveFailure());
}

TEST_F(DocumentsModelTest, without_an_email_screen_nothing_is_composed)
{
    Document *invoice = m_harness.savedInvoice(QStringLiteral("1"), 100);
    // Sent and still owing 100, so a reminder would be allowed here; only the missing factory
    // stands in the way.
    apply(*invoice, StatusAction::markSent, kNow);

    m_model.email(invoice->uuid());
    m_model.remind(invoice->uuid(), kNow);

    EXPECT_FALSE(m_model.canEmail());
    EXPECT_EQ(m_model.composition(), nullptr);
}

// ---------------------------------------------------------------- PDF export and preview

// The window's part: records what it was asked, fails when told, and makes preview files that
// are ready when their gate opens.
class FakeExporter final : public DocumentExporting
{
public:
    QCoro::Task<> exportOne(QUuid id, Lookup lookup) override
    {
        co_await dialogClosed();
        // Looked up as the real dialogs do once closed: the records may have gone meanwhile.
        const Document *document = lookup.document(id);
        // A record gone meanwhile ends the export quietly. Throwing would show a failure to the
        // user.
        if (!document || !lookup.business())
            co_return;
        // Noted before the failure below, so a failed export is in the list as well.
        calls.append(QStringLiteral("one %1 %2").arg(document->number(), document->title()));
        businessName = lookup.business()->name();
        if (!failure.isEmpty())
            throw Failure(failure);
    }

    QCoro::Task<> exportMany(QList<QUuid> ids, Lookup lookup) override
    {
        co_await dialogClosed();
        QStringList numbers;
        for (const QUuid &id : ids) {
            // Documents that went while the dialog was open are skipped, and the rest are still
            // exported.
            if (const Document *document = lookup.document(id))
                numbers.append(document->number());
        }
        calls.append(QStringLiteral("many ") + numbers.join(u','));
    }

    QCoro::Task<QString> temporaryFile(const Document &document, const Business &) override
    {
        // Worked out before the wait below, since the document behind the reference may be gone
        // when the coroutine goes on.
        const QString path = QStringLiteral("/tmp/%1.pdf").arg(document.number());
        if (!failure.isEmpty())
            throw Failure(failure);
        // Each preview gets a gate of its own, so a test can finish them in any order. The local
        // copy keeps it alive during the wait.
        auto gate = std::make_shared<Gate>();
        gates.append(gate);
        co_await qCoro(gate.get(), &Gate::opened);
        co_return path;
    }

    QStringList calls;
    // The business's name as the last single export read it.
    QString businessName;
    QString failure;
    QList<std::shared_ptr<Gate>> gates;
    // While set, the dialogs stay open until it opens.
    std::shared_ptr<Gate> dialog;

private:
    QCoro::Task<> dialogClosed()
    {
        // The copy keeps the gate alive while the dialog is open, even if the member is given
        // another one.
        if (const std::shared_ptr<Gate> gate = dialog; gate && !gate->isOpen)
            co_await qCoro(gate.get(), &Gate::opened);
    }
};

// Shows a file only for the latest ticket.
class FakePresenter final : public PreviewPresenting
{
public:
    // Hands out a higher ticket for each preview, which makes the earlier ones out of date.
    int64_t request() override { return ++ticket; }
    void show(const QString &path, int64_t shownTicket) override
    {
        if (shownTicket == ticket)
            shown = path;
    }
    // Raises the ticket as well, so that a file still being made when the preview closes comes too
    // late to show.
    void close() override { ++ticket; }
    bool isShowing() const override { return !shown.isEmpty(); }

    int64_t ticket = 0;
    QString shown;
};

class DocumentsModelExport : public DocumentsModelTest
{
protected:
    DocumentsModelExport()
    {
        m_model.setExporting(&m_exporter);
        m_model.setPreviewPresenting(&m_presenter);
    }

    FakeExporter m_exporter;
    FakePresenter m_presenter;
};

TEST_F(DocumentsModelExport, exports_what_exists_in_number_order)
{
    QSet<QUuid> ids;
    for (const char *number : {"INV-10", "INV-2", "inv-3"})
        ids.insert(m_harness.savedInvoice(QString::fromLatin1(number))->uuid());
    Document *gone = m_harness.savedInvoice(QStringLiteral("INV-1"));
    const QUuid goneID = gone->uuid();
    m_store.context()->deleteObject(gone);

    // Four ids, one of them deleted. The remaining three are sorted by value and without regard to
    // case: 2, 3, 10.
    m_model.exportDocuments(ids + QSet<QUuid>({goneID}));
    m_model.exportDocuments({*ids.constBegin()});
    // Nothing is left of this request, so the exporter is not called, and the calls stay at two.
    m_model.exportDocuments({goneID, QUuid::createUuid()});

    ASSERT_EQ(m_exporter.calls.size(), 2);
    EXPECT_EQ(m_exporter.calls[0], QStringLiteral("many INV-2,inv-3,INV-10"));
    // A set has no fixed order, so which of the three went alone is not known; only the kind of
    // call is checked.
    EXPECT_TRUE(m_exporter.calls[1].startsWith(QStringLiteral("one "))) << "one goes alone";
}

// The export reads the session's document, so it prints the unsaved title while the stored invoice
// keeps its empty one.
TEST_F(DocumentsModelExport, the_open_document_exports_as_edited_and_stays_unsaved)
{
    Document *invoice = m_harness.savedInvoice(QStringLiteral("7"));
    m_model.open(*invoice);
    m_model.session()->document()->setTitle(QStringLiteral("Unsaved"));

    m_model.exportOpenDocument();
    m_model.open(*m_harness.savedTemplate(QStringLiteral("Hosting"), at(2025, 6, 1)));
    // A template can't be exported, so the list of calls stays at one.
    m_model.exportOpenDocument();

    EXPECT_EQ(m_exporter.calls, QStringList({"one 7 Unsaved"}));
    EXPECT_EQ(invoice->title(), QString());
}

// An export changes nothing of the open document, so its editor and preview have nothing to
// redo; the business it prints with is the one saved meanwhile.
TEST_F(DocumentsModelExport, the_open_document_exports_with_the_business_as_saved_and_keeps_its_revision)
{
    m_model.open(*m_harness.savedInvoice(QStringLiteral("7")));
    // The editor and the preview go by this number; if the export raised it, they would redo their
    // work for nothing.
    const qint64 revision = m_model.session()->revision();
    m_model.business()->setName(QStringLiteral("Studio Quill"));
    m_store.context()->save();

    m_model.exportOpenDocument();
    QCoreApplication::processEvents();

    EXPECT_EQ(m_exporter.businessName, QStringLiteral("Studio Quill"));
    EXPECT_EQ(m_model.session()->revision(), revision);
}

TEST_F(DocumentsModelExport, what_goes_while_the_dialog_is_open_is_left_out_quietly)
{
    m_model.open(*m_harness.savedInvoice(QStringLiteral("7")));
    Document *two = m_harness.savedInvoice(QStringLiteral("2"));
    Document *three = m_harness.savedInvoice(QStringLiteral("3"));
    const QUuid fourID = m_harness.savedInvoice(QStringLiteral("4"))->uuid();
    // One gate for all three exports, so they wait together and look up their documents only after
    // the changes below.
    m_exporter.dialog = std::make_shared<Gate>();

    m_model.exportOpenDocument();
    // Of the three requests only this one finds something: invoice 7 has been closed, invoice 2 is
    // deleted, and 3 and 4 remain.
    m_model.exportDocuments({two->uuid(), three->uuid(), fourID});
    m_model.exportDocuments({two->uuid()});
    m_model.close();
    m_store.context()->deleteObject(two);
    m_exporter.dialog->open();
    QCoreApplication::processEvents();

    EXPECT_EQ(m_exporter.calls, QStringList({"many 3,4"}));
    EXPECT_FALSE(m_model.exportFailure());
}

TEST_F(DocumentsModelExport, a_failure_is_shown_and_a_cancelled_dialog_is_none)
{
    Document *invoice = m_harness.savedInvoice(QStringLiteral("7"));

    // An export that ends without throwing leaves no failure, whether or not a file was made.
    m_model.exportDocuments({invoice->uuid()});
    EXPECT_FALSE(m_model.exportFailure());
    m_exporter.failure = QStringLiteral("The disk is full.");
    m_model.exportDocuments({invoice->uuid()});
    EXPECT_EQ(m_model.exportFailure(), QStringLiteral("The disk is full."));
    // Cleared first, so that the failure found below can only come from the preview.
    m_model.clearExportFailure();
    m_model.quickLook(invoice->uuid());

    EXPECT_EQ(m_model.exportFailure(), QStringLiteral("The disk is full."));
    EXPECT_FALSE(m_presenter.isShowing());
}

TEST_F(DocumentsModelExport, of_two_overlapping_previews_only_the_newer_shows)
{
    m_model.quickLook(m_harness.savedInvoice(QStringLiteral("A"))->uuid());
    m_model.quickLook(m_harness.savedInvoice(QStringLiteral("B"))->uuid());
    ASSERT_EQ(m_exporter.gates.size(), 2);

    // The first preview has ticket 1 and the second 2. B finishes first and shows. A follows with
    // ticket 1, which is no longer the latest, so B stays on screen although the model's path is
    // now that of A.
    m_exporter.gates[1]->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_presenter.shown, QStringLiteral("/tmp/B.pdf"));
    m_exporter.gates[0]->open();
    QCoreApplication::processEvents();

    EXPECT_EQ(m_presenter.shown, QStringLiteral("/tmp/B.pdf"));
    EXPECT_EQ(m_model.quickLookPath(), QStringLiteral("/tmp/A.pdf")) << "the one made last";
}

// ---------------------------------------------------------------- text presets

TEST(DocumentsModelPresets, a_failed_preset_save_is_shown_and_the_preset_waits_for_the_autosaver)
{
    FailingStore store;
    Harness harness(store.context());
    // The condition holds for every row, so no preset can be written at all.
    store.refuseWrites("TextPreset", "1");
    QSignalSpy failure(harness.model.get(), &DocumentsModel::saveFailureChanged);

    harness.model->savePreset(TextPresetKind::outro, QStringLiteral("Thank you!"));

    EXPECT_EQ(failure.size(), 1);
    EXPECT_TRUE(harness.model->saveFailure());
    // Found in the main context, where it still waits as inserted. The text is not lost, and a
    // later save can write it.
    const QList<TextPreset *> pending = TextPreset::all(TextPresetKind::outro, store.context());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_TRUE(pending.first()->isInserted());
}

} // namespace

#include "DocumentsModelTest.moc"
