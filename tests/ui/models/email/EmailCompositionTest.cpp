/*
 * Checks how an EmailComposition makes its attachments, fills in its texts, decides whether it can
 * send and hands the message over. FakeMaker takes the place of PDF rendering and leaves each
 * request waiting until the test answers it by index, so overlapping runs can finish in a chosen
 * order. A test starts a run or changes a setting, answers requests, then reads the composition's
 * state. The hand-off tests also replace the process-wide MailHandoff hook and have to put it
 * back. The last part sends through a DocumentsModel and checks what gets recorded on the
 * document.
 */
#include "ui/models/email/EmailComposition.h"

#include "ui/models/email/MailHandoff.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/pdf/PDFRenderer.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/Reminder.h"

#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/ui/models/email/HandoffTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <limits>
#include <stdexcept>

namespace {

using ::PrintTo;
using DocumentTesting::at;
using DocumentTesting::berlinCalendar;

// Makes "PDFs" only when the test answers, in whatever order it chooses.
class FakeMaker : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString kind; // "invoice" or "letter"
        // Empty for an invoice, which is made without reminder details.
        std::optional<ReminderDetails> details;
    };

    // In the order asked, letters and invoices together. A request's position here is the index
    // that answer() and fail() take, and an entry stays after it is answered.
    QList<Request> requests;

    // Both functions capture this object, so it has to outlive any composition that may still ask
    // for a file.
    EmailComposition::PDFMaker maker()
    {
        return {
            [this](const Document &, const Business &) { return made(QStringLiteral("invoice"), {}); },
            [this](const Document &, const ReminderDetails &details, const Business &) {
                return made(QStringLiteral("letter"), details);
            },
        };
    }

    // The file of request `index` is "/t/<kind><index>.pdf".
    void answer(qsizetype index) { settle(index, nullptr); }
    // Fails with a plain exception carrying `reason`; the overload below takes typed errors such
    // as PDFRenderer::Failure.
    void fail(qsizetype index, const QString &reason)
    {
        settle(index, std::make_exception_ptr(std::runtime_error(reason.toStdString())));
    }
    void fail(qsizetype index, std::exception_ptr error) { settle(index, std::move(error)); }
    qsizetype count(const QString &kind) const
    {
        return std::count_if(requests.cbegin(), requests.cend(),
            [&](const Request &request) { return request.kind == kind; });
    }

signals:
    // Carries no index: each waiting request wakes and checks for its own answer. The hand-off
    // test also emits it directly, as a bare gate.
    void settled();

private:
    // The parameters are taken by value because the coroutine outlives the call; a reference could
    // dangle once it is suspended.
    QCoro::Task<QString> made(QString kind, std::optional<ReminderDetails> details)
    {
        // Read before appending, so it is the position this request is about to take.
        const qsizetype index = requests.size();
        requests.append({kind, details});
        // A loop, because the signal may have been for another request. With 0 and 1 waiting,
        // answer(1) wakes both, and request 0 goes back to waiting.
        while (!m_answers.contains(index))
            co_await qCoro(this, &FakeMaker::settled);
        // A null pointer means success, so only a real exception is thrown into the run.
        if (const std::exception_ptr failure = m_answers.value(index))
            std::rethrow_exception(failure);
        co_return QStringLiteral("/t/%1%2.pdf").arg(kind).arg(index);
    }

    void settle(qsizetype index, std::exception_ptr failure)
    {
        // Stored before the signal, since a woken request looks its answer up at once.
        m_answers.insert(index, std::move(failure));
        emit settled();
        // Lets the waiting runs go on to their next request or their end.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    QHash<qsizetype, std::exception_ptr> m_answers; // null: made
};

// A sent invoice INV-7 over 119000 minor units for the client Acme, with its store and a FakeMaker
// for the files.
class EmailCompositionTest : public ::testing::Test
{
protected:
    EmailCompositionTest()
    {
        business->setName(QStringLiteral("Brell Studio"));
        client->setName(QStringLiteral("Acme"));
        // Differs from the contact's address below, so a test can tell which of the two was filled
        // in.
        client->setEmail(QStringLiteral("billing@acme.example"));
        ContactPerson *jane = client->addContact();
        jane->setName(QStringLiteral("Jane"));
        jane->setEmail(QStringLiteral("jane@acme.example"));
        invoice->setNumber(QStringLiteral("INV-7"));
        invoice->setClient(client);
        invoice->setIssueDate(at(2025, 3, 1));
    }

    // The clock stands at 1 April 2025, a month after the invoice's issue date. Without `reminder`
    // the composition is a plain e-mail of the document.
    std::shared_ptr<EmailComposition> make(std::optional<ReminderDetails> reminder = {})
    {
        EmailComposition::Clock clock {[] { return at(2025, 4, 1); }, berlinCalendar()};
        return EmailComposition::make(*invoice, *business, reminder, pdfs.maker(), clock);
    }

    // No fee, and payable by 8 April, a week after the clock's date.
    static ReminderDetails firstReminder()
    {
        return {ReminderLevel::first, 0, at(2025, 4, 8, 0, 0)};
    }

    // Has to come first: the initializers below create their records in it.
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    Client *client = store.context()->insertNew<Client>();
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::sent, 119000);
    FakeMaker pdfs;
};

} // namespace

TEST_F(EmailCompositionTest, quick_fee_changes_publish_only_the_last_run)
{
    const auto composition = make(firstReminder());
    QCoro::Task<> first = composition->prepareAttachments();
    composition->setReminderFee(500);
    composition->setReminderFee(900);
    // Each fee change starts a run of its own without waiting for the one before, so three letters
    // are asked for: 0, 1 and 2.
    ASSERT_EQ(pdfs.requests.size(), 3);
    EXPECT_EQ(pdfs.requests[2].details->fee, 900);

    pdfs.answer(2); // the newest letter; its run asks for the invoice (3)
    pdfs.answer(0); // the first run's letter; it asks for the invoice too (4)
    pdfs.answer(1); // the second run's letter; the invoice (5)
    // This completes the first run, which is out of date by now, so its files must not be
    // published.
    pdfs.answer(4);

    EXPECT_TRUE(composition->isPreparing()) << "the newest run is still waiting";
    EXPECT_TRUE(composition->attachments().isEmpty());

    // Completes the newest run, the only one whose files count: letter 2 and invoice 3.
    pdfs.answer(3);

    EXPECT_FALSE(composition->isPreparing());
    EXPECT_EQ(composition->attachments(),
        (QStringList {QStringLiteral("/t/letter2.pdf"), QStringLiteral("/t/invoice3.pdf")}));

    // The second run ends last of all, and still its invoice must not replace the published one.
    pdfs.answer(5);

    EXPECT_EQ(composition->attachments().value(1), QStringLiteral("/t/invoice3.pdf"));
}

TEST_F(EmailCompositionTest, a_failure_shows_until_a_run_succeeds_and_a_stale_one_is_dropped)
{
    const auto composition = make(firstReminder());
    QCoro::Task<> first = composition->prepareAttachments();
    pdfs.fail(0, QStringLiteral("The disk is full."));

    // The text of an ordinary exception follows the general sentence after a colon.
    EXPECT_EQ(composition->failure(), QStringLiteral("The PDF couldn't be made: The disk is full."));
    EXPECT_TRUE(composition->attachments().isEmpty());
    // The recipient is filled in, so it is the missing file that prevents sending.
    EXPECT_FALSE(composition->canSend());

    composition->setReminderFee(100); // letter 1
    composition->setReminderFee(200); // letter 2
    // Letter 1 belongs to the run that the fee of 200 replaced, so its error must not be shown.
    // That run stops at its letter and asks for no invoice.
    pdfs.fail(1, QStringLiteral("stale"));
    pdfs.answer(2);
    // Request 3 is the invoice that the newest run asks for once letter 2 is made.
    pdfs.answer(3);

    EXPECT_EQ(composition->failure(), QString());
    EXPECT_EQ(composition->attachments().size(), 2);
    EXPECT_TRUE(composition->canSend());
}

TEST_F(EmailCompositionTest, a_renderer_failure_is_said_once)
{
    const auto composition = make();
    QCoro::Task<> first = composition->prepareAttachments();
    // A printing failure adds no detail, so the general sentence stands alone and isn't repeated
    // after a colon.
    pdfs.fail(0, std::make_exception_ptr(PDFRenderer::Failure::printing()));

    EXPECT_EQ(composition->failure(), QStringLiteral("The PDF couldn't be made."));

    QCoro::Task<> second = composition->prepareAttachments();
    // A loading failure has something to add, and its own message follows the colon.
    pdfs.fail(1, std::make_exception_ptr(PDFRenderer::Failure::loading(QStringLiteral("No fonts."))));

    EXPECT_EQ(composition->failure(),
        QStringLiteral("The PDF couldn't be made: The document couldn't be laid out: No fonts."));
}

TEST_F(EmailCompositionTest, makes_the_invoice_once_and_puts_the_letter_first)
{
    // The first run makes letter 0, then invoice 1.
    const auto composition = make(firstReminder());
    QCoro::Task<> first = composition->prepareAttachments();
    pdfs.answer(0);
    pdfs.answer(1);
    ASSERT_EQ(composition->attachments(),
        (QStringList {QStringLiteral("/t/letter0.pdf"), QStringLiteral("/t/invoice1.pdf")}));

    // Starts a new run that asks for a letter only, request 2.
    composition->setAttachesInvoice(false);
    pdfs.answer(2);

    EXPECT_EQ(composition->attachments(), QStringList {QStringLiteral("/t/letter2.pdf")});

    // The letter is made anew as request 3, but the invoice from the first run is used again, so
    // there is no request 4.
    composition->setAttachesInvoice(true);
    pdfs.answer(3);

    EXPECT_EQ(composition->attachments(),
        (QStringList {QStringLiteral("/t/letter3.pdf"), QStringLiteral("/t/invoice1.pdf")}));
    EXPECT_EQ(pdfs.count(QStringLiteral("invoice")), 1);
}

TEST_F(EmailCompositionTest, changes_only_what_differs_and_stores_a_negative_fee_as_zero)
{
    const auto composition = make(ReminderDetails {ReminderLevel::first, 300, at(2025, 4, 8)});
    QSignalSpy reminders(composition.get(), &EmailComposition::reminderChanged);

    // These four calls pass values the composition already has, including the invoice, which is
    // attached by default. None may start a run or emit reminderChanged.
    composition->setReminderFee(300);
    composition->setReminderPayBy(at(2025, 4, 8));
    composition->setReminderLevel(ReminderLevel::first);
    composition->setAttachesInvoice(true);

    EXPECT_TRUE(pdfs.requests.isEmpty());
    EXPECT_EQ(reminders.count(), 0);

    // Stored as 0. That still differs from 300, so a run starts and asks for one letter.
    composition->setReminderFee(-50);

    EXPECT_EQ(composition->reminder()->fee, 0);
    EXPECT_EQ(pdfs.requests.size(), 1);
}

TEST_F(EmailCompositionTest, refills_unedited_texts_and_a_new_level_even_edited_ones)
{
    const auto composition = make(firstReminder());
    // The contact's address is preferred to the client's own.
    EXPECT_EQ(composition->to(), QStringLiteral("jane@acme.example"));
    EXPECT_TRUE(composition->body().startsWith(QStringLiteral("Hi Jane,")));
    const QString unedited = composition->body();

    composition->setReminderPayBy(at(2025, 4, 20));

    EXPECT_NE(composition->body(), unedited) << "unedited text follows the pay-by date";

    // Editing the subject alone marks the texts as edited, which also keeps the body from being
    // refilled.
    composition->setSubject(QStringLiteral("My subject"));
    // A new recipient changes the address, while the body keeps greeting Jane.
    composition->choose({QString(), QStringLiteral("billing@acme.example")});

    EXPECT_EQ(composition->to(), QStringLiteral("billing@acme.example"));
    EXPECT_EQ(composition->subject(), QStringLiteral("My subject"));
    EXPECT_TRUE(composition->body().startsWith(QStringLiteral("Hi Jane,"))) << "edited: kept";

    // A new level writes both texts afresh and drops the edited subject. The greeting no longer
    // names Jane, because the billing address is now the recipient.
    composition->setReminderLevel(ReminderLevel::second);

    EXPECT_EQ(composition->subject(), QStringLiteral("Second reminder: invoice INV-7"));
    EXPECT_FALSE(composition->body().startsWith(QStringLiteral("Hi Jane,")));
}

TEST_F(EmailCompositionTest, without_an_address_greets_the_client_and_cannot_send)
{
    // This client has neither an e-mail address nor a contact, so there is no recipient to fill
    // in.
    Client *bare = store.context()->insertNew<Client>();
    bare->setName(QStringLiteral("Bare Ltd"));
    invoice->setClient(bare);
    const auto composition = make();
    QCoro::Task<> first = composition->prepareAttachments();
    // With the file made, only the missing address still prevents sending.
    pdfs.answer(0);

    EXPECT_EQ(composition->to(), QString());
    EXPECT_TRUE(composition->body().contains(QStringLiteral("Bare Ltd")));
    EXPECT_FALSE(composition->canSend());

    composition->setTo(QStringLiteral("a@bare.example"));

    EXPECT_TRUE(composition->canSend());
}

struct CanSendRow
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    const char *to;
    // Whether the PDF is made before the address is typed.
    bool answered;
    bool canSend;
};

class EmailCompositionCanSend : public EmailCompositionTest,
                                public ::testing::WithParamInterface<CanSendRow>
{ };

// Commas and semicolons both separate addresses, and a name may precede one in angle brackets. A
// single invalid entry blocks the whole message, even beside a valid one.
const CanSendRow kCanSendRows[] = {
    {"one_address", "a@example.com", true, true},
    {"named_addresses", "Ann <a@example.com>; b@example.com", true, true},
    {"no_address", " , ", true, false},
    {"an_invalid_one", "a@example.com, nobody", true, false},
    {"still_preparing", "a@example.com", false, false},
};

TEST_P(EmailCompositionCanSend, needs_files_and_only_valid_addresses)
{
    const CanSendRow &row = GetParam();
    const auto composition = make();
    QCoro::Task<> first = composition->prepareAttachments();
    if (row.answered)
        pdfs.answer(0);
    // Once the PDF is made this is true, because Jane's address is filled in from the start.
    const bool before = composition->canSend();
    QSignalSpy changes(composition.get(), &EmailComposition::canSendChanged);

    composition->setTo(QString::fromUtf8(row.to));

    EXPECT_EQ(composition->canSend(), row.canSend);
    // The signal may come only when the answer flips. "no_address" goes from true to false and
    // gives one signal; "one_address" stays true and "still_preparing" stays false, so they give
    // none.
    EXPECT_EQ(changes.count(), before != row.canSend ? 1 : 0);
}

// The name function replaces the numeric suffix, so a failing row is reported as ".../no_address",
// for example.
INSTANTIATE_TEST_SUITE_P(Table, EmailCompositionCanSend, ::testing::ValuesIn(kCanSendRows),
    [](const auto &info) { return std::string(info.param.name); });

struct TitleRow
{
    const char *name;
    DocumentKind kind;
    // Empty for an ordinary e-mail, whose title then depends on the kind; with a level it is the
    // level that picks the wording.
    std::optional<ReminderLevel> level;
    const char *title;
};

const TitleRow kTitleRows[] = {
    {"invoice", DocumentKind::invoice, std::nullopt, "Email Invoice INV-7"},
    {"quote", DocumentKind::quote, std::nullopt, "Email Quote INV-7"},
    {"credit_note", DocumentKind::creditNote, std::nullopt, "Email Credit Note INV-7"},
    {"recurring", DocumentKind::recurring, std::nullopt, "Email Recurring Invoice INV-7"},
    {"first", DocumentKind::invoice, ReminderLevel::first,
        "Send Payment Reminder for Invoice INV-7"},
    {"second", DocumentKind::invoice, ReminderLevel::second,
        "Send Second Reminder for Invoice INV-7"},
    {"final", DocumentKind::invoice, ReminderLevel::final, "Send Final Notice for Invoice INV-7"},
};

class EmailCompositionTitle : public EmailCompositionTest,
                              public ::testing::WithParamInterface<TitleRow>
{ };

TEST_P(EmailCompositionTitle, names_the_kind_and_level)
{
    const TitleRow &row = GetParam();
    // Changed before the composition is made; the number INV-7 stays the same for every kind.
    invoice->setKind(row.kind);
    std::optional<ReminderDetails> reminder;
    if (row.level)
        reminder = ReminderDetails {*row.level, 0, at(2025, 4, 8)};

    EXPECT_EQ(make(reminder)->title(), QString::fromUtf8(row.title));
}

INSTANTIATE_TEST_SUITE_P(Table, EmailCompositionTitle, ::testing::ValuesIn(kTitleRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailCompositionTest, message_trims_the_subject_only_and_mark_as_sent_follows_the_status)
{
    // The fixture's invoice is already sent, and only an unsent one can be marked.
    invoice->setStatus(DocumentStatus::draft);
    const auto composition = make();
    // The line break after the comma and the name "Ann" must both be gone from the message's list
    // of addresses.
    composition->setTo(QStringLiteral("a@example.com,\nAnn <b@example.com>"));
    composition->setSubject(QStringLiteral("  Invoice \n"));
    composition->setBody(QStringLiteral("  Hello \n"));

    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(composition->message(),
        (EmailMessage {{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")},
            QStringLiteral("Invoice"), QStringLiteral("  Hello \n")}));
    // For a draft the option is offered and is on without having been set.
    EXPECT_TRUE(composition->canMarkAsSent());
    EXPECT_TRUE(composition->markAsSent());

    invoice->setStatus(DocumentStatus::sent);

    EXPECT_FALSE(make()->canMarkAsSent()) << "already sent";
    EXPECT_FALSE(make(firstReminder())->canMarkAsSent()) << "a reminder";
}

TEST_F(EmailCompositionTest, amount_due_adds_the_fee_and_saturates)
{
    // 119000 for the invoice plus the fee of 500.
    EXPECT_EQ(make(ReminderDetails {ReminderLevel::first, 500, at(2025, 4, 8)})
                  ->reminderAmountDue(),
        119500);
    // A negative fee counts as zero and doesn't lower the amount due.
    EXPECT_EQ(make(ReminderDetails {ReminderLevel::first, -500, at(2025, 4, 8)})
                  ->reminderAmountDue(),
        119000);
    // Adding 119000 to the largest int64_t would overflow, so the sum has to stop at that maximum.
    const auto huge = make(ReminderDetails {
        ReminderLevel::first, std::numeric_limits<int64_t>::max(), at(2025, 4, 8)});

    EXPECT_EQ(huge->reminderAmountDue(), std::numeric_limits<int64_t>::max());
}

TEST_F(EmailCompositionTest, hands_off_message_and_files_and_cannot_send_meanwhile)
{
    // The hook is shared by the whole process, so the one in place is kept here and restored at
    // the end.
    const MailHandoff::Compose original = MailHandoff::compose();
    QList<std::pair<EmailMessage, QStringList>> calls;
    // Used only for its signal, which holds the hand-off open until the test lets it go on.
    FakeMaker gate;
    MailHandoff::setCompose([&](EmailMessage message, QStringList files) -> QCoro::Task<> {
        calls.append({message, files});
        co_await qCoro(&gate, &FakeMaker::settled);
        throw MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp);
    });
    const auto composition = make();
    QCoro::Task<> first = composition->prepareAttachments();
    pdfs.answer(0);
    ASSERT_TRUE(composition->canSend());

    // Runs as far as the hook's wait before returning, so the call is already recorded below.
    QCoro::Task<> handing = composition->handOff();

    // A hand-off in progress blocks a second one, although the file and the address are both
    // there.
    EXPECT_FALSE(composition->canSend());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, composition->message());
    EXPECT_EQ(calls[0].second, QStringList {QStringLiteral("/t/invoice0.pdf")});
    // Lets the waiting hook continue, and it then throws noEmailApp.
    emit gate.settled();
    EXPECT_EQ(failureOf(std::move(handing)),
        MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp).message());
    // A failed hand-off leaves the composition ready for another try.
    EXPECT_TRUE(composition->canSend());
    MailHandoff::setCompose(original);
}

// The documents model with compositions as its e-mail factory, and a hand-off hook that
// refuses until told to accept.
class EmailCompositionSending : public EmailCompositionTest
{
protected:
    EmailCompositionSending()
        : m_original(MailHandoff::compose())
    {
        // With this factory, model.email() and model.remind() open compositions whose files come
        // from the fixture's FakeMaker.
        model.setEmailComposing([this](Document &document, Business &business,
                                    std::optional<ReminderDetails> reminder)
                                    -> std::shared_ptr<EmailComposing> {
            EmailComposition::Clock clock {[] { return at(2025, 4, 1); }, berlinCalendar()};
            return EmailComposition::make(document, business, reminder, pdfs.maker(), clock);
        });
        MailHandoff::setCompose([this](EmailMessage, QStringList files) -> QCoro::Task<> {
            // Recorded before the refusal, so handedOver holds the refused attempts too.
            handedOver.append(files);
            if (refuse)
                throw MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp);
            co_return;
        });
    }
    // The installed hook captures this fixture and must not stay in place after it.
    ~EmailCompositionSending() override { MailHandoff::setCompose(m_original); }

    // Sends the model's composition once its PDFs are made; false when the hand-off failed.
    bool send()
    {
        // The size is read again on each turn, because answering a letter can add the request for
        // its invoice. A second send() answers the old indexes again, which no request is waiting
        // for.
        for (qsizetype index = 0; index < pdfs.requests.size(); ++index)
            pdfs.answer(index);
        // Runs the event loop until the task is done, so the result is known on return.
        return QCoro::waitFor(model.sendEmail());
    }

    DocumentsModel model {store.context(), business, nullptr, [] { return at(2025, 4, 1); },
        berlinCalendar(), std::make_unique<ManualTimer>()};
    // Read at each hand-off, so a test can change the outcome between two attempts.
    bool refuse = true;
    QList<QStringList> handedOver;

private:
    const MailHandoff::Compose m_original;
};

TEST_F(EmailCompositionSending, a_refused_hand_off_records_nothing_and_an_accepted_one_does)
{
    // Counted from the reminder's day, 1 April, this gives the pay-by date of 15 April checked at
    // the end.
    business->setReminderPaymentDays(14);
    Document *draft = store.document(DocumentKind::invoice, DocumentStatus::draft, 5000);
    draft->setNumber(QStringLiteral("INV-8"));
    draft->setClient(client);
    store.context()->save();

    // First the draft is e-mailed as a document, then a reminder is sent for the fixture's sent
    // invoice.
    for (const bool reminding : {false, true}) {
        SCOPED_TRACE(reminding ? "reminder" : "document");
        Document *target = reminding ? invoice : draft;
        refuse = true;
        if (reminding)
            model.remind(target->uuid(), at(2025, 4, 1));
        else
            model.email(target->uuid());
        // Kept so that the checks after the refusal can tell that the same composition is still
        // open.
        const std::shared_ptr<EmailComposing> shown = model.sharedComposition();
        ASSERT_TRUE(shown);

        EXPECT_FALSE(send());
        EXPECT_EQ(model.sharedComposition(), shown);
        EXPECT_EQ(shown->failure(),
            MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp).message());
        EXPECT_TRUE(shown->canSend()) << "the user may try again";
        // A refusal must leave no trace on the document: no reminder added, and the status as it
        // was.
        EXPECT_TRUE(target->sortedReminders().isEmpty());
        EXPECT_EQ(target->status(), reminding ? DocumentStatus::sent : DocumentStatus::draft);

        refuse = false;
        // Tries again with the composition still open; acceptance closes it.
        EXPECT_TRUE(send());
        EXPECT_EQ(model.composition(), nullptr);
        // One refused and one accepted attempt, both with the same files.
        EXPECT_EQ(handedOver.size(), 2);
        EXPECT_EQ(handedOver.constLast(), handedOver.constFirst());
        handedOver.clear();
    }

    // Accepting the e-mailed document marks the draft as sent and adds no reminder; only the
    // reminder run adds one, to the other invoice.
    EXPECT_EQ(draft->status(), DocumentStatus::sent);
    EXPECT_TRUE(draft->sortedReminders().isEmpty());
    ASSERT_EQ(invoice->sortedReminders().size(), 1);
    const Reminder *recorded = invoice->sortedReminders().constFirst();
    EXPECT_EQ(recorded->reminderLevel(), ReminderLevel::first);
    EXPECT_EQ(recorded->payBy(), berlinCalendar().startOfDay(QDate(2025, 4, 15)));
}

#include "EmailCompositionTest.moc"
