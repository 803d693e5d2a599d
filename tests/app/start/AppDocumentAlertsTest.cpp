/*
 * Drives a DocumentsModel into states that need a question or a notice and checks which alert
 * AppDocumentAlerts then offers and what its buttons do. A test acts on the model or calls
 * askToQuit, reads the first pending alert through RecordingPresenter, presses a button by its
 * text, and then looks at the collected quit answers, the model or the stored rows. The simpler
 * tests share a fixture, while those about damage, lost data and held-back saves open a Store in a
 * temporary directory, because they depend on what its file and its locks do. Alerts are worked
 * out anew on each read, so a test must read again after a step that changes the model.
 */
#include "app/start/AppDocumentAlerts.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "tests/app/start/DocumentsTesting.h"
#include "tests/core/backup/DamagedLibraries.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/SyncGate.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/backup/LibraryChecker.h"
#include "ui/models/documents/DocumentExporting.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/views/editor/DocumentEditor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Shows what the window's presenter would: the first alert that is pending.
class RecordingPresenter
{
public:
    // Keeps the list of triggers, not their results, so a presenter built before the model changes
    // still sees the later alerts.
    explicit RecordingPresenter(AppDocumentAlerts &alerts)
        : m_triggers(alerts.alerts())
    { }

    // Caches nothing: two calls around a change to the model can return different alerts, and the
    // tests rely on that to see a question disappear or make way for the next one.
    [[nodiscard]] std::optional<PendingAlert> current() const
    {
        // The order of the list is the priority. The first trigger that returns an alert hides
        // those after it until its own question is settled.
        for (const AppDocumentAlerts::Trigger &trigger : m_triggers) {
            if (std::optional<PendingAlert> alert = trigger())
                return alert;
        }
        return std::nullopt;
    }

    // Picks the button as the presenter does: its action, then the dismissal.
    void press(const QString &text) const
    {
        // A copy is held for the whole call, because the action may change the model and with it
        // what current() would return, while the loop is still walking these buttons.
        const std::optional<PendingAlert> alert = current();
        // A failed assertion leaves press() but not the calling test, which goes on to its next
        // line. ASSERT_TRUE also needs the function to return void.
        ASSERT_TRUE(alert);
        for (const PendingAlert::Button &button : alert->buttons) {
            if (button.text != text)
                continue;
            // A button may come without an action; pressing it then amounts to the dismissal
            // alone.
            if (button.action)
                button.action();
            // Runs after the action, for whichever button was pressed. An alert whose action has
            // already answered must therefore not answer a second time here; the exact comparisons
            // of the answer lists would show the extra entry.
            if (alert->dismiss)
                alert->dismiss();
            return;
        }
        FAIL() << "no button " << text.toStdString();
    }

    // Gives an empty list when nothing is pending, so a comparison with the expected texts fails
    // cleanly instead of reading an empty optional.
    [[nodiscard]] QStringList buttons() const
    {
        QStringList texts;
        if (const std::optional<PendingAlert> alert = current()) {
            for (const PendingAlert::Button &button : alert->buttons)
                texts.append(button.text);
        }
        return texts;
    }

private:
    QList<AppDocumentAlerts::Trigger> m_triggers;
};

class AppDocumentAlertsTest : public ::testing::Test
{
protected:
    // An open invoice with the number and an unsaved title.
    void openEditedInvoice()
    {
        DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
        session->document()->setNumber(QStringLiteral("2025-007"));
        m_model.save();
        // Set after the save, so the stored invoice has the number but not this title. Whether the
        // edit reached the store can then be told from the title alone.
        session->document()->setTitle(QStringLiteral("Edited"));
    }

    void ask()
    {
        // The callback may run inside this call, when there is nothing to ask, or later, when a
        // button is pressed. It captures the fixture, which outlives both.
        m_alerts.askToQuit([this](bool mayQuit) { m_answers.append(mayQuit); });
    }

    // Members are built in the order they are declared: the reference needs the fixture's model,
    // the alerts need the reference, and the presenter needs the alerts. Reordering them would use
    // a member before it exists.
    DocumentsFixture m_documents;
    DocumentsModel &m_model = *m_documents.model;
    AppDocumentAlerts m_alerts {&m_model};
    RecordingPresenter m_presenter {m_alerts};
    // Gets one entry per callback run, so comparing the whole list checks the number and the order
    // of the answers as well as their values.
    QList<bool> m_answers;
};

TEST_F(AppDocumentAlertsTest, quitting_without_unsaved_changes_asks_nothing)
{
    ask();
    m_model.newDocument(DocumentKind::quote);
    m_model.save();
    ask();

    // Two calls, one with no document open and one with a saved quote open, give two answers. No
    // events are processed in between, so both came from within askToQuit.
    EXPECT_EQ(m_answers, QList<bool>({true, true}));
    EXPECT_FALSE(m_presenter.current());
}

// One button of the quit question with what must follow: the answer given to the callback, whether
// the session is still open, and the title the model lists for the invoice afterwards.
struct QuitRow
{
    const char *name;
    const char *button;
    bool quits;
    bool staysOpen;
    const char *storedTitle;
};

class AppDocumentAlertsQuit : public AppDocumentAlertsTest,
                              public ::testing::WithParamInterface<QuitRow>
{
};

TEST_P(AppDocumentAlertsQuit, answers_after_the_user_chose)
{
    const QuitRow &row = GetParam();
    openEditedInvoice();
    // Created after the edit, so the count below covers the signals of askToQuit and not those of
    // preparing the invoice.
    QSignalSpy changed(&m_alerts, &AppDocumentAlerts::changed);

    ask();

    // While the question is open the callback is held back; an answer at this point would let the
    // app quit before the user chose.
    EXPECT_TRUE(m_answers.isEmpty());
    EXPECT_EQ(changed.size(), 1);
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Save changes to Invoice 2025-007?"));
    EXPECT_EQ(m_presenter.buttons(), QStringList({"Save", "Cancel", "Don't Save"}));
    m_presenter.press(QString::fromUtf8(row.button));

    // Exactly one answer, although press() runs both the action and the dismissal.
    EXPECT_EQ(m_answers, QList<bool>({row.quits}));
    EXPECT_FALSE(m_alerts.isAskingToQuit());
    EXPECT_EQ(m_model.session() != nullptr, row.staysOpen);
    // Read from the model's list, not from the session. In the Cancel row the session still holds
    // "Edited" while the listed document has the title from before the edit, which shows that the
    // session's edits stay apart until a save.
    EXPECT_EQ(m_model.documents({DocumentKind::invoice}).first()->title(),
        QString::fromUtf8(row.storedTitle));
}

// The last argument turns a row's name into the test's suffix. GoogleTest accepts only letters,
// digits and underscores there, so a name with spaces or an apostrophe would not do.
INSTANTIATE_TEST_SUITE_P(Table, AppDocumentAlertsQuit,
    ::testing::Values(QuitRow {"save_saves_and_quits", "Save", true, true, "Edited"},
        QuitRow {"cancel_stays", "Cancel", false, true, ""},
        QuitRow {"dont_save_closes_and_quits", "Don't Save", true, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppDocumentAlertsLibrary, quitting_with_changes_that_cannot_be_saved_asks_first)
{
    BasicDocumentsFixture<FailingStore> documents;
    DocumentsModel &model = *documents.model;
    AppDocumentAlerts alerts(&model);
    RecordingPresenter presenter(alerts);
    QList<bool> answers;
    const auto ask = [&] {
        alerts.askToQuit([&answers](bool mayQuit) { answers.append(mayQuit); });
    };
    DocumentSession *session = model.newDocument(DocumentKind::invoice);
    session->document()->setTitle(QStringLiteral("Edited"));
    documents.context()->insertNew<Client>(); // as a client edit left to the autosaver
    // Makes the client's insertion fail to save, so the context still has a change after the open
    // invoice has been dealt with.
    documents.storage().refuseWrites("Client", "1");

    ask();
    // Gives up the invoice's title but not the client, which belongs to the context and not to the
    // session. That is why one quit can lead to two questions in a row.
    presenter.press(QStringLiteral("Don't Save"));
    // Lets work queued by the first button run before the next alert is read.
    QCoreApplication::processEvents();

    EXPECT_TRUE(answers.isEmpty()) << "the library's own changes are asked about next";
    ASSERT_TRUE(presenter.current());
    EXPECT_EQ(presenter.current()->id, QStringLiteral("quitWithUnsavedLibrary"));
    EXPECT_TRUE(presenter.current()->message.contains(u"refused"));
    EXPECT_EQ(presenter.buttons(), QStringList({"Cancel", "Quit Anyway"}));
    presenter.press(QStringLiteral("Cancel"));
    // The invoice is closed by now, so this quit comes straight to the library's question and its
    // "Quit Anyway" button.
    ask();
    presenter.press(QStringLiteral("Quit Anyway"));
    // One answer for each of the two quits: Cancel gave false, "Quit Anyway" gave true. The step
    // from the first question to the second gave none.
    EXPECT_EQ(answers, QList<bool>({false, true}));

    documents.storage().allowWrites("Client");
    // With writes allowed again the quit saves the client by itself: a third answer arrives
    // without a button press, and the context has no changes left.
    ask();
    EXPECT_EQ(answers, QList<bool>({false, true, true}));
    EXPECT_FALSE(documents.context()->hasChanges());
}

// A save that meets a damaged index while the app runs is named as damage, with the way out;
// once the check mended the index the autosaver saves the kept invoice, the editor says so
// and the damage message goes.
TEST(AppDocumentAlertsLibrary,
    a_save_refused_for_damage_says_so_and_the_editor_follows_when_it_lands)
{
    // Declared before the store, so it is destroyed after it: the directory is removed once the
    // store that uses it is gone. The other tests with a directory keep the same order.
    QTemporaryDir directory;
    const QString data = directory.filePath("data");
    const QString file = DamagedLibraries::makeInvoiceLibrary(data);
    Store store(DataModel::model(), Store::Location::directory(data), BackupTesting::quietStore());
    Business *business = store.viewContext()->insertNew<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    store.save();
    DocumentsModel model(
        store.viewContext(), business, nullptr,
        [] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc()); }, DayCalendar(),
        std::make_unique<ManualTimer>());
    AppDocumentAlerts alerts(&model);
    RecordingPresenter presenter(alerts);
    // The test doesn't fire this timer itself; the save it is after comes through the connection
    // to saveNow below.
    Autosaver autosaver(&store, std::chrono::milliseconds(600), std::make_unique<ManualTimer>());
    LibraryChecker checker(&store, directory.filePath("backups"));
    // As the app does: edits kept while saves were refused go in once a repair mended it.
    QObject::connect(&checker, &LibraryChecker::writesResumed, &autosaver, &Autosaver::saveNow);
    // Opened while the index is still whole, so the session exists before the damage and the
    // failure belongs to the save.
    DocumentSession *session = model.newDocument(DocumentKind::invoice);
    ASSERT_NE(session, nullptr);
    // The index of documents by uuid loses its root page behind the app's back; another
    // writer's commit makes the store read its pages from the file again.
    DamagedLibraries::zeroPage(file,
        StoreFiles::integerBeside(
            file, "SELECT rootpage FROM sqlite_master WHERE name = 'Document_uuid'"));
    StoreFiles::executeBeside(file, "PRAGMA user_version = 7");

    // The refused save must keep the invoice in the context; the autosaver has nothing to write
    // later otherwise.
    EXPECT_FALSE(model.save());

    ASSERT_TRUE(presenter.current());
    EXPECT_EQ(presenter.current()->title, QStringLiteral("The Library Is Damaged"));
    EXPECT_TRUE(presenter.current()->message.endsWith(
        QStringLiteral("Restore a backup in Settings › Backups.")))
        << presenter.current()->message.toStdString();
    EXPECT_EQ(DocumentEditor::subtitle(*session), QStringLiteral("Not saved yet"));
    // The check's result arrives while events are processed. The loop takes them in slices of up
    // to 20 ms and gives up after 30 seconds, so a check that never ends fails the assertion below
    // instead of hanging the run.
    const QDeadlineTimer deadline(30000);
    while (!checker.result() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(checker.result());
    EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::repaired);
    // No second model.save() was called: the subtitle changes because the resumed autosaver wrote
    // the invoice, and the session noticed.
    EXPECT_EQ(DocumentEditor::subtitle(*session), QStringLiteral("Saved"));
    EXPECT_FALSE(presenter.current());
    // Counted in the file itself, with the invoice whose first save was refused among the rows.
    EXPECT_EQ(StoreFiles::integerBeside(file, "SELECT COUNT(*) FROM Document"), 31);
}

// Once the disk lost part of the library nothing is saved before the app opens it again: the
// quit question names what is lost, the open document's changes among them, and offers no Save.
TEST(AppDocumentAlertsLibrary, quitting_after_the_disk_lost_part_of_the_library_offers_no_save)
{
    QTemporaryDir directory;
    Store::Options options = BackupTesting::quietStore();
    options.syncLog = SyncGate::forgettingOnce();
    Store store(DataModel::model(), Store::Location::directory(directory.path()), options);
    Business *business = store.viewContext()->insertNew<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    store.save();
    // The loss is noticed some time after the save. Without this wait the quit below could be
    // asked while the store still takes itself for intact, and a different question would come up.
    ASSERT_TRUE(SyncGate::waitForState(store, LogSync::State::lost));
    DocumentsModel model(
        store.viewContext(), business, nullptr,
        [] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc()); }, DayCalendar(),
        std::make_unique<ManualTimer>());
    AppDocumentAlerts alerts(&model);
    RecordingPresenter presenter(alerts);
    QList<bool> answers;
    const auto ask = [&] {
        alerts.askToQuit([&answers](bool mayQuit) { answers.append(mayQuit); });
    };
    // The number is set but not saved, so the message has an open document with changes to name.
    model.newDocument(DocumentKind::invoice)->document()->setNumber(QStringLiteral("2025-007"));

    ask();

    ASSERT_TRUE(presenter.current());
    EXPECT_EQ(presenter.current()->id, QStringLiteral("quitWithUnsavableChanges"));
    EXPECT_TRUE(presenter.current()->message.startsWith(
        QStringLiteral("Quillmoor can't save the changes to Invoice 2025-007, nor any other")))
        << presenter.current()->message.toStdString();
    EXPECT_EQ(presenter.buttons(), QStringList({"Cancel", "Quit"}));
    presenter.press(QStringLiteral("Cancel"));
    // Removes the open document from the picture, so that the second question can only be about
    // the library.
    model.close();
    // Nothing pending any more, yet what was saved since the disk failed is lost.
    ask();
    ASSERT_TRUE(presenter.current());
    presenter.press(QStringLiteral("Quit"));
    EXPECT_EQ(answers, QList<bool>({false, true}));
}

// The library's check holds the write lock, as its repair does, while the user quits: each way
// of quitting waits for the save the check holds back, says so after a moment, and quits once
// the check ends with the changes saved; Don't Quit stays, the changes saved all the same.
TEST(AppDocumentAlertsLibrary, a_quit_during_the_repair_waits_for_the_held_back_save)
{
    // One way of quitting while the lock is held, with the button to press, the answers expected
    // once the lock is gone, and what must be in the file then.
    struct Row
    {
        const char *name;
        // The quit question's button; none when nothing in the open invoice is unsaved.
        const char *button;
        // When false the saved invoice is closed before the quit, so there is no question to press
        // a button in.
        bool editsInvoice;
        bool dontQuit;
        QList<bool> answers;
        // The invoice's edit and a client left to the autosaver are in the file afterwards.
        bool invoiceSaved;
    };
    // The rows differ in what is waited for. In the second, "Don't Save" drops the title, yet the
    // client still has to be written, so the quit waits with nothing of the invoice's to save. In
    // the last, the save goes through even though the answer is false.
    const Row rows[] = {
        {"save", "Save", true, false, {true}, true},
        {"don't save, the library's changes waited for", "Don't Save", true, false, {true}, false},
        {"nothing asked, the library's changes waited for", nullptr, false, false, {true}, false},
        {"don't quit", "Save", true, true, {false}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir directory;
        Store::Options options = BackupTesting::quietStore();
        // A write that meets the lock gives up after 50 ms instead of holding up this thread,
        // which also has to process the events that bring up the waiting message.
        options.busyTimeoutMs = 50;
        Store store(DataModel::model(), Store::Location::directory(directory.path()), options);
        Business *business = store.viewContext()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.save();
        DocumentsModel model(
            store.viewContext(), business, nullptr,
            [] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc()); },
            DayCalendar(), std::make_unique<ManualTimer>());
        Autosaver autosaver(&store, std::chrono::milliseconds(600), std::make_unique<ManualTimer>());
        AppDocumentAlerts alerts(&model);
        RecordingPresenter presenter(alerts);
        QList<bool> answers;
        DocumentSession *session = model.newDocument(DocumentKind::invoice);
        session->document()->setNumber(QStringLiteral("2025-007"));
        // Has to succeed before the lock is taken: the rows start from a stored invoice, and just
        // the later title and the client are left unsaved.
        ASSERT_TRUE(model.save());
        if (row.editsInvoice)
            session->document()->setTitle(QStringLiteral("Edited"));
        else
            model.close();
        store.viewContext()->insertNew<Client>()->setName(QStringLiteral("Left to the autosaver"));
        // The repair's lock, from a connection of its own.
        sqlite3 *repair = nullptr;
        ASSERT_EQ(sqlite3_open(store.filePath().toUtf8().constData(), &repair), SQLITE_OK);
        // Takes the write lock at once without writing anything, so the store's saves find the
        // database busy until the rollback.
        ASSERT_EQ(sqlite3_exec(repair, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        store.setChecking(true);

        alerts.askToQuit([&answers](bool mayQuit) { answers.append(mayQuit); });
        // Null stands for the row in which no question is asked; press() would fail there, with no
        // alert to press.
        if (row.button)
            presenter.press(QString::fromUtf8(row.button));
        EXPECT_EQ(answers, QList<bool>()) << "nothing answered while the save is held back";
        // The waiting message comes up after a delay, so events are processed until it shows, for
        // 5 seconds at most.
        const QDeadlineTimer moment(5000);
        while (!presenter.current() && !moment.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(presenter.current()) << "the wait is said";
        EXPECT_EQ(presenter.current()->id, QStringLiteral("quitAfterCheck"));
        // Answers the quit with false and leaves the held-back save alone, which the counts at the
        // end confirm.
        if (row.dontQuit)
            presenter.press(QStringLiteral("Don't Quit"));
        // The lock goes first and the checking flag after it, so a save that resumes when the flag
        // is cleared can get the write lock.
        sqlite3_exec(repair, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(repair);
        store.setChecking(false);
        // Gives the resumed save and the answer that waits for it their turn before the results
        // are read.
        QCoreApplication::processEvents();

        EXPECT_EQ(answers, row.answers);
        EXPECT_FALSE(presenter.current());
        // Counts the invoice by its edited title: 1 when the edit was saved, 0 in the rows that
        // dropped it or had none.
        EXPECT_EQ(StoreFiles::integerBeside(store.filePath(),
                      "SELECT COUNT(*) FROM Document WHERE title = 'Edited'"),
            row.invoiceSaved ? 1 : 0);
        // The client is expected in each row, whichever button was pressed, because none of the
        // answers discards the library's own changes.
        EXPECT_EQ(StoreFiles::integerBeside(store.filePath(),
                      "SELECT COUNT(*) FROM Client WHERE name = 'Left to the autosaver'"),
            1);
    }
}

TEST_F(AppDocumentAlertsTest, the_unsaved_changes_question_comes_first_and_resolves_the_guard)
{
    openEditedInvoice();
    int runs = 0;
    // With an unsaved title the close is held back as a pending leave and the callback waits. The
    // quit asked for next is a second open question about the same document.
    m_model.requestClose([&runs] { ++runs; });
    ask();

    EXPECT_EQ(m_presenter.current()->id, QStringLiteral("pendingLeave"));
    m_presenter.press(QStringLiteral("Cancel"));
    EXPECT_EQ(runs, 0);
    // Cancel drops the waiting close without running its callback, and with that the quit question
    // behind it comes into view.
    EXPECT_FALSE(m_model.hasPendingLeave());
    EXPECT_EQ(m_presenter.current()->id, QStringLiteral("quitWithUnsavedChanges"));
    m_presenter.press(QStringLiteral("Cancel"));
    m_model.requestClose([&runs] { ++runs; });
    m_presenter.press(QStringLiteral("Don't Save"));
    // One run from two requests: the cancelled one added nothing, and "Don't Save" let the second
    // through.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m_presenter.current());
}

TEST_F(AppDocumentAlertsTest, the_unpaid_question_names_the_payments_and_confirms)
{
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    // Two payments, so that the message has a number to show and the plural to form.
    for (const int64_t amount : {100, 200})
        Payments::recordPayment(
            *session->document(), amount, m_model.now(), PaymentMethod::cash, {});
    session->apply(StatusAction::markPaid, m_model.now());
    // Saved first, so that the check for unsaved changes at the end speaks for the confirmed step
    // alone.
    ASSERT_TRUE(m_model.save());

    // Doesn't change the invoice yet: as payments are recorded the action waits for the answer,
    // and Cancel below finds both still there.
    m_model.applyToOpenDocument(StatusAction::markUnpaid);
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Mark as unpaid?"));
    EXPECT_EQ(
        m_presenter.current()->message, QStringLiteral("The 2 recorded payments are removed."));
    m_presenter.press(QStringLiteral("Cancel"));
    EXPECT_EQ(session->document()->sortedPayments().size(), 2);
    m_model.applyToOpenDocument(StatusAction::markUnpaid);
    m_presenter.press(QStringLiteral("Mark as Unpaid"));

    EXPECT_FALSE(m_presenter.current());
    EXPECT_TRUE(session->document()->sortedPayments().isEmpty());
    // The test doesn't save after confirming, so the confirmed action itself must leave nothing
    // unsaved.
    EXPECT_FALSE(m_model.hasUnsavedChanges());
}

TEST_F(AppDocumentAlertsTest, deleting_names_one_document_counts_several_and_cancel_keeps_them)
{
    // Inserts the document straight into the context, without a session and without a save, so no
    // open document plays a part in the deletions.
    const auto saved = [this](DocumentKind kind, const QString &number) {
        Document *document = m_documents.context()->insertNew<Document>();
        document->setKind(kind);
        document->setNumber(number);
        return document;
    };
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("2024-017"));
    Document *quote = saved(DocumentKind::quote, QStringLiteral("Q-1"));
    Document *other = saved(DocumentKind::quote, QStringLiteral("Q-2"));
    m_model.setSelection({invoice->uuid(), quote->uuid()});

    m_model.requestDelete({invoice->uuid()});
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Delete Invoice 2024-017?"));
    EXPECT_EQ(m_presenter.current()->message, QStringLiteral("This can't be undone."));
    EXPECT_EQ(m_presenter.buttons(), (QStringList {"Delete", "Cancel"}));
    EXPECT_EQ(m_presenter.current()->buttons.first().role, PendingAlert::Button::Role::destructive);
    m_presenter.press(QStringLiteral("Cancel"));
    EXPECT_FALSE(m_presenter.current());
    EXPECT_FALSE(invoice->isDeleted());
    // Cancel leaves the selection as it was, not just the documents.
    EXPECT_EQ(m_model.selection(), (QSet<QUuid> {invoice->uuid(), quote->uuid()}));

    m_model.requestDelete({quote->uuid(), other->uuid()});
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Delete 2 quotes?"));
    m_presenter.press(QStringLiteral("Delete 2"));
    EXPECT_FALSE(m_presenter.current());
    EXPECT_EQ(m_model.document(quote->uuid()), nullptr);
    // The deleted quote is taken out of the selection while the invoice stays; an id left behind
    // would point to no document.
    EXPECT_EQ(m_model.selection(), (QSet<QUuid> {invoice->uuid()}));
}

TEST_F(AppDocumentAlertsTest, the_payment_sheet_shows_once_installed_and_closes_only_its_draft)
{
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    ASSERT_TRUE(m_model.save());
    const QUuid invoice = session->document()->uuid();
    m_model.recordPayment(invoice, m_model.now());
    // Fetched once and called before and after the installation, which shows that the sheet's
    // factory is looked up on each call and not when the trigger is made.
    const DialogPresenter::SheetTrigger trigger = m_alerts.paymentSheet();
    EXPECT_FALSE(trigger()) << "nothing to show it with";
    PaymentDraft *shown = nullptr;
    // Installed through the class and not through m_alerts, so it is shared state that lasts
    // beyond this fixture unless it is replaced.
    AppDocumentAlerts::installPaymentSheet([&shown](QWidget *, PaymentDraft *draft, auto *) {
        shown = draft;
        return nullptr;
    });

    const std::optional<DialogPresenter::PendingSheet> first = trigger();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, m_model.paymentDraft()->id().toString());
    first->make(nullptr);
    EXPECT_EQ(shown, m_model.paymentDraft());
    // Replaces the first draft with a new one while the first sheet's description is still held.
    m_model.recordPayment(invoice, m_model.now());
    // The dismissal is tied to the draft it was made for, so closing a sheet late doesn't throw
    // away the draft that followed.
    first->dismiss();
    EXPECT_NE(m_model.paymentDraft(), nullptr) << "a newer draft keeps its sheet";
    trigger()->dismiss();
    EXPECT_EQ(m_model.paymentDraft(), nullptr);
    // Clears the shared factory, whose lambda refers to a local variable of this test.
    AppDocumentAlerts::installPaymentSheet({});
}

// An export whose PDF can't be made.
class FailingExporter final : public DocumentExporting
{
public:
    QCoro::Task<> exportOne(QUuid, Lookup) override
    {
        // The co_return after it is not reached but makes the function a coroutine, so the
        // exception is kept in the task and surfaces where the task is awaited, not at the call.
        throw Failure(QStringLiteral("The page couldn't be laid out."));
        co_return;
    }
    QCoro::Task<> exportMany(QList<QUuid>, Lookup) override { co_return; }
    QCoro::Task<QString> temporaryFile(const Document &, const Business &) override
    {
        co_return QString();
    }
};

TEST_F(AppDocumentAlertsTest, pdf_failures_and_notices_from_elsewhere_show_until_ok)
{
    FailingExporter exporter;
    m_model.setExporting(&exporter);
    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    session->document()->setNumber(QStringLiteral("2025-009"));
    ASSERT_TRUE(m_model.save());
    Document *saved = m_model.document(session->document()->uuid());
    // Taken before the object is deleted, because the remote change below is reported by id.
    const ObjectID id = saved->objectID();

    m_model.exportOpenDocument();
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Couldn't make the PDF"));
    EXPECT_EQ(m_presenter.current()->message, QStringLiteral("The page couldn't be laid out."));
    m_presenter.press(QStringLiteral("OK"));
    m_documents.context()->deleteObject(saved);
    m_documents.context()->save();
    // The third list carries the deleted ids. The document is already gone from the context here,
    // yet the notice still has to name it by kind and number.
    m_model.applyRemoteChanges({{}, {}, {id}});

    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Invoice 2025-009 Was Deleted"));
    EXPECT_EQ(m_presenter.buttons(), QStringList({"OK"}));
    m_presenter.press(QStringLiteral("OK"));
    EXPECT_FALSE(m_presenter.current());
    // The model belongs to the fixture and outlives the local exporter, so its pointer is cleared
    // before the exporter goes.
    m_model.setExporting(nullptr);
}

} // namespace

TEST_F(AppDocumentAlertsTest, recurring_templates_are_deleted_only_after_their_own_question)
{
    // Unlike the direct insertion in the other deletion test, this goes through a session, saves
    // and closes, so no document is open when the deletion is asked for. The id is read before the
    // close ends the session.
    const auto saved = [this](DocumentKind kind, const QString &title) {
        DocumentSession *session = m_model.newDocument(kind);
        session->document()->setTitle(title);
        // EXPECT and not ASSERT, because the lambda returns a value and a fatal assertion needs a
        // void function.
        EXPECT_TRUE(m_model.save());
        const QUuid id = session->document()->uuid();
        m_model.close();
        return id;
    };
    const QUuid rent = saved(DocumentKind::recurring, QStringLiteral("Rent"));
    const QUuid hosting = saved(DocumentKind::recurring, QStringLiteral("Hosting"));
    const QUuid invoice = saved(DocumentKind::invoice, QStringLiteral("Logo"));

    // A mixed deletion is not this question's to ask.
    m_model.requestDelete({rent, invoice});
    EXPECT_FALSE(m_presenter.current());
    // Withdraws the mixed request, so that the next one starts without a deletion waiting.
    m_model.cancelDelete();

    m_model.requestDelete({rent, hosting});
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Delete 2 recurring invoices?"));
    EXPECT_EQ(
        m_presenter.buttons(), QStringList({QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    m_presenter.press(QStringLiteral("Cancel"));
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
    EXPECT_TRUE(m_model.document(rent));

    m_model.requestDelete({rent});
    // A single template is named by its title, while two or more are counted, as in "Delete 2
    // recurring invoices?".
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Delete \"Rent\"?"));
    m_presenter.press(QStringLiteral("Delete"));
    EXPECT_FALSE(m_model.document(rent));
    EXPECT_TRUE(m_model.document(hosting));
    EXPECT_FALSE(m_presenter.current());

    // A template deleted elsewhere meanwhile leaves the question to the others.
    const QUuid backup = saved(DocumentKind::recurring, QStringLiteral("Backup"));
    m_model.requestDelete({hosting, backup});
    // Deleted behind the pending request, which still holds both ids. Because the alert is worked
    // out when it is read, the missing template drops out, one remains, and the title changes from
    // a count to the name "Hosting".
    m_documents.context()->deleteObject(m_model.document(backup));
    ASSERT_TRUE(m_presenter.current());
    EXPECT_EQ(m_presenter.current()->title, QStringLiteral("Delete \"Hosting\"?"));
}
