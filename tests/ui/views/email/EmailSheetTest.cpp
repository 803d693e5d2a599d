/*
 * Checks the email sheet against a real model and store, with PDF making, the clock and the
 * hand-off to the email app replaced. A test first calls model.email() or model.remind(), which
 * gives the model a composition; sheet() then builds the widget over that same shared composition,
 * so edits on either side must show on the other. Gate decides when PDFs finish or fail, and
 * Handoffs counts what would have gone to the email app. The table tests feed rows through the
 * same fixture, while the summary test calls the static function directly on a composition of its
 * own.
 */
#include "ui/views/email/EmailSheet.h"

#include "core/documents/Payments.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/Reminder.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TabWalk.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PreviewPresenting.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/views/email/AttachmentList.h"
#include "ui/views/email/MessageEditor.h"
#include "ui/views/widgets/FocusedEdit.h"
#include "ui/views/widgets/TabOrder.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

namespace {

using DocumentTesting::at;
using DocumentTesting::berlinCalendar;

// Three days after the fixture's due date of March 17, so the invoice is overdue. The model, the
// composition and the sheet all get this moment, which keeps results independent of the real date.
const QDateTime kToday = at(2026, 3, 20, 10);

// PDFs that are ready at once, or only once the gate opens; a reason makes them fail.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Read when a PDF is asked for: closing the gate holds later requests and leaves finished ones
    // alone.
    bool isOpen = true;
    // Read after the wait, so a reason set while a request is held makes that request fail too.
    QString failure;

    // One hook for documents and one for reminders, told apart in the tests by name: "INV-7.pdf"
    // against "Reminder INV-7.pdf". Both capture this, so the gate must outlive whatever may still
    // call them.
    EmailComposition::PDFMaker maker()
    {
        return {
            [this](const Document &document, const Business &) {
                return made(document.number() + QStringLiteral(".pdf"));
            },
            [this](const Document &document, const ReminderDetails &, const Business &) {
                return made(QStringLiteral("Reminder ") + document.number() + QStringLiteral(".pdf"));
            },
        };
    }

    // Releases the held requests and turns the event loop, so that work queued by the resumed
    // coroutines also gets to run. On a gate that is already open it still serves to let a new run
    // finish.
    void open()
    {
        // Set before the signal: a coroutine resumed by it may ask for another PDF at once, and
        // that request must not wait for a second signal.
        isOpen = true;
        emit opened();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

signals:
    void opened();

private:
    // Takes the name by value because the coroutine may stay suspended long after the caller's
    // temporary string is gone. The path it returns is just text; no file is written.
    QCoro::Task<QString> made(QString name)
    {
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
        // Thrown inside a coroutine, this is kept in the task and reaches whoever awaits the PDF,
        // not the code that opened the gate.
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return QStringLiteral("/tmp/pdf-1/") + name;
    }
};

// Holds one business, a client with one contact, and a sent invoice of $1,250.00. Members are
// initialised in the order they are declared and destroyed in reverse, so the model at the end
// goes first, while the store and the gate it uses still exist.
class EmailSheetTest : public ::testing::Test
{
protected:
    EmailSheetTest()
    {
        // Amounts and dates are compared as US text, such as "$1,262.50", so the machine's own
        // locale must not show through.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        business->setName(QStringLiteral("Brell Studio"));
        business->setCurrencyCode(QStringLiteral("USD"));
        business->setReminderPaymentDays(7);
        // The ampersands here and in the contact's name are deliberate: Qt reads a single & in
        // menu and button text as a shortcut mark, so names have to be escaped there and left
        // alone elsewhere.
        client->setName(QStringLiteral("Acme & Sons"));
        client->setEmail(QStringLiteral("billing@acme.example"));
        ContactPerson *jane = client->addContact();
        jane->setName(QStringLiteral("Jane & Joe"));
        jane->setEmail(QStringLiteral("jane@acme.example"));
        invoice->setNumber(QStringLiteral("INV-7"));
        invoice->setClient(client);
        invoice->setCurrencyCode(QStringLiteral("USD"));
        invoice->setIssueDate(at(2026, 3, 3));
        invoice->setDueDate(at(2026, 3, 17));
        store.context()->save();
        // Makes the model build its compositions with the gate's PDFs and the fixed clock. It must
        // be set before a test calls model.email() or model.remind().
        model.setEmailComposing([this](Document &document, Business &owner,
                                    std::optional<ReminderDetails> reminder)
                                    -> std::shared_ptr<EmailComposing> {
            EmailComposition::Clock clock {[] { return kToday; }, berlinCalendar()};
            return EmailComposition::make(document, owner, reminder, gate.maker(), clock);
        });
    }
    ~EmailSheetTest() override
    {
        // Lets waiting preparations end while everything they use still exists.
        gate.failure.clear();
        // A destructor's body runs before the members are destroyed, so the held coroutines resume
        // with the model and the store intact. The failure is cleared first so that they end
        // normally instead of throwing.
        gate.open();
        QLocale::setDefault(m_savedLocale);
    }

    // Builds a sheet over the model's current composition, so model.email() or model.remind() has
    // to come first. The sheet has no parent, so the returned pointer owns it. It isn't shown;
    // tests that need key focus or a grab show it themselves.
    std::unique_ptr<EmailSheet> sheet(std::optional<QString> appName = QStringLiteral("Thunderbird"),
        std::optional<QString> noEmailApp = std::nullopt)
    {
        EmailSheet::Services services;
        services.emailAppName = [appName] { return appName; };
        services.noEmailApp = [noEmailApp] { return noEmailApp; };
        services.now = [] { return kToday; };
        std::unique_ptr<EmailSheet> made(
            EmailSheet::make(nullptr, model.sharedComposition(), &model, services));
        // Lets work queued while the sheet was built run before the test looks at it.
        QCoreApplication::processEvents();
        return made;
    }

    // The cast is unchecked. It holds because the hook set in the constructor makes nothing but
    // EmailComposition, and it needs an open composition: after Escape or a finished hand-off
    // model.composition() is null.
    EmailComposition &composition() const
    {
        return static_cast<EmailComposition &>(*model.composition());
    }

    // A default-constructed QLocale copies the current default, and members are initialised before
    // the constructor's body, so this catches the locale from before the change.
    const QLocale m_savedLocale;
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    Client *client = store.context()->insertNew<Client>();
    // Amounts are in minor units: 125000 is $1,250.00.
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::sent, 125000);
    Gate gate;
    DocumentsModel model {store.context(), business, nullptr, [] { return kToday; },
        berlinCalendar(), std::make_unique<ManualTimer>()};
};

struct WarningRow
{
    const char *name;
    bool hasClient;
    bool clientHasAddress;
    const char *to;
    // No value means that no warning may show.
    std::optional<EmailSheet::Warning> expected;
};

// GoogleTest finds this overload through the row's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const WarningRow &row, std::ostream *out)
{
    *out << row.name;
}

// The last two rows mark the limits: a typed address is enough for a client who has none, and an
// empty field gets no warning while the client still has addresses to choose from.
const WarningRow kWarnings[] = {
    {"invalid_address_quoted", true, true, "jane@acme.example, nope",
        EmailSheet::Warning {QStringLiteral("“nope” isn't an email address."), true}},
    {"no_client", false, false, "", EmailSheet::Warning {QStringLiteral("This document has no client."), false}},
    {"client_without_address", true, false, "",
        EmailSheet::Warning {QStringLiteral("Acme & Sons has no email address yet."), false}},
    {"typed_address_for_client_without_one", true, false, "a@b.example", std::nullopt},
    {"empty_field_with_recipients", true, true, "", std::nullopt},
};

class EmailSheetWarning : public EmailSheetTest, public ::testing::WithParamInterface<WarningRow>
{
};

TEST_P(EmailSheetWarning, says_what_is_wrong_with_the_recipients)
{
    const WarningRow &row = GetParam();
    if (!row.hasClient)
        invoice->setClient(nullptr);
    // Both addresses must go, since the contact's alone would still count as a recipient to offer.
    if (!row.clientHasAddress) {
        client->setEmail(QString());
        client->contacts().first()->setEmail(QString());
    }
    model.email(invoice->uuid());
    composition().setTo(QString::fromUtf8(row.to));
    const auto shown = sheet();

    EXPECT_EQ(EmailSheet::warning(composition()), row.expected);
    // The sheet is never shown here, so isVisible() would be false for each child. isVisibleTo()
    // asks whether the label would show if the sheet did.
    EXPECT_EQ(shown->warningLabel()->isVisibleTo(shown.get()), row.expected.has_value());
    if (row.expected) {
        EXPECT_EQ(shown->warningLabel()->text(), row.expected->text);
    }
    // No warning isn't enough: "empty_field_with_recipients" expects none, yet the button must
    // stay off because there is nobody to send to.
    EXPECT_EQ(shown->createButton()->isEnabled(), !row.expected && *row.to != '\0');
}

// The row's name becomes the test's suffix, so it must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, EmailSheetWarning, ::testing::ValuesIn(kWarnings),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailSheetTest, a_chosen_recipient_replaces_the_field_and_typing_writes_through)
{
    model.email(invoice->uuid());
    const auto shown = sheet();
    auto *to = shown->findChild<QLineEdit *>(QStringLiteral("to"));
    ASSERT_TRUE(shown->recipientsButton());
    EXPECT_EQ(shown->recipientsButton()->accessibleName(), QStringLiteral("Recipients"));
    const QList<QAction *> items = shown->recipientsButton()->menu()->actions();
    // One item for the contact and one for the client's own address.
    ASSERT_EQ(items.size(), 2);
    // The doubled ampersand shows as one; a single one would vanish from the menu and turn into a
    // shortcut mark.
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Jane && Joe <jane@acme.example>"));

    to->setText(QStringLiteral("someone@else.example, other@else.example"));
    // Choosing an item replaces both typed addresses and adds nothing to them.
    items.at(1)->trigger();

    EXPECT_EQ(to->text(), QStringLiteral("billing@acme.example"));
    // Key events rather than setText(), which doesn't emit textEdited. The caret is at the end
    // after the replacement, so the keys append.
    QTest::keyClicks(to, QStringLiteral(", x@y.example"));
    EXPECT_EQ(composition().to(), QStringLiteral("billing@acme.example, x@y.example"));
    EXPECT_TRUE(shown->createButton()->isEnabled());
}

TEST_F(EmailSheetTest, attachments_show_their_three_states_and_their_count)
{
    // Closed before the reminder starts, or its PDFs could be ready before the "making" state is
    // seen.
    gate.isOpen = false;
    model.remind(invoice->uuid(), kToday);
    const auto shown = sheet();
    // Leaves the reminder letter as the one attachment: the label turns singular at once, though
    // the files aren't made yet.
    composition().setAttachesInvoice(false);

    EXPECT_EQ(shown->attachmentList()->state(), AttachmentList::State::making);
    EXPECT_EQ(shown->attachmentList()->makingText(), QStringLiteral("Making the PDFs…"));
    EXPECT_EQ(shown->attachmentLabel()->text(), QStringLiteral("Attachment"));
    gate.open();
    EXPECT_EQ(shown->attachmentList()->state(), AttachmentList::State::files);
    EXPECT_EQ(shown->attachmentList()->files().size(), 1);
    EXPECT_EQ(shown->attachmentLabel()->text(), QStringLiteral("Attachment"));

    composition().setAttachesInvoice(true);
    // The gate is already open; this call turns the event loop so that the run with the invoice
    // added can end.
    gate.open();
    EXPECT_EQ(shown->attachmentLabel()->text(), QStringLiteral("Attachments"));
    EXPECT_EQ(shown->attachmentList()->files().size(), 2);
    // Each file's preview button is named by the file.
    QStringList previews;
    for (const QToolButton *button :
        shown->attachmentList()->findChildren<QToolButton *>(QStringLiteral("preview")))
        previews << button->accessibleName();
    // Sorted so that the check doesn't depend on the order in which the buttons are found.
    previews.sort();
    EXPECT_EQ(previews, QStringList({"Preview INV-7.pdf", "Preview Reminder INV-7.pdf"}));

    gate.failure = QStringLiteral("Disk full.");
    // A new fee changes the letter, so its PDF is made again, this time with the failure set.
    composition().setReminderFee(500);
    gate.open();
    EXPECT_EQ(shown->attachmentList()->state(), AttachmentList::State::noPDF);
    EXPECT_EQ(shown->failureLabel()->text(), QStringLiteral("The PDF couldn't be made: Disk full."));
    EXPECT_TRUE(shown->failureLabel()->isVisibleTo(shown.get()));
    // Holds the next run unfinished. A first run in this position shows "making", but after a
    // failure the sheet keeps the failure until a run succeeds.
    gate.isOpen = false;
    composition().setReminderFee(600);
    EXPECT_EQ(shown->attachmentList()->state(), AttachmentList::State::noPDF)
        << "a run after a failure keeps saying so";
    EXPECT_FALSE(shown->createButton()->isEnabled());
}

// The attachments' rows come once their PDFs are made, after the sheet's buttons: Tab still
// goes round the reminder sheet in reading order, its Preview buttons before Cancel.
TEST_F(EmailSheetTest, tab_goes_round_the_sheet_in_reading_order_once_the_pdfs_are_made)
{
    TabOrder::Keeper keeper; // as the program installs it
    // A preview hook that opens nothing. The sheet is given its address alone, so it is declared
    // first and destroyed after the sheet.
    struct Previews : PreviewPresenting
    {
        int64_t request() override { return 1; }
        void show(const QString &, int64_t) override { }
        void close() override { }
        bool isShowing() const override { return false; }
    } previews;
    // The sheet must be built and shown before its attachment rows exist, since late rows are what
    // could fall out of the Tab order.
    gate.isOpen = false;
    model.remind(invoice->uuid(), kToday);
    EmailSheet::Services services;
    services.emailAppName = [] {
        return std::optional<QString>(u"Thunderbird"_qs);
    };
    services.now = [] {
        return kToday;
    };
    services.preview = &previews;
    const std::unique_ptr<EmailSheet> shown(
        EmailSheet::make(nullptr, model.sharedComposition(), &model, services));
    shown->show();
    // Tab moves the focus only within an active window.
    QApplication::setActiveWindow(shown.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    gate.open();
    QCoreApplication::processEvents();
    ASSERT_EQ(shown->attachmentList()->files().size(), 2);

    const TabWalk::Result walked = TabWalk::walk(*shown->recipientsButton());

    EXPECT_TRUE(walked.faults.isEmpty()) << walked.faults.join(u'\n').toStdString();
    QStringList names;
    for (QWidget *stop : walked.stops)
        names << QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
    const qsizetype preview = names.indexOf(u"Preview INV-7.pdf"_qs);
    // indexOf() gives -1 for a missing name, which would pass the "before Cancel" check below, so
    // presence is checked first.
    EXPECT_GE(preview, 0) << names.join(u", ").toStdString();
    EXPECT_LT(preview, names.indexOf(u"Cancel"_qs)) << names.join(u", ").toStdString();
}

TEST_F(EmailSheetTest, a_document_makes_one_pdf_and_offers_mark_as_sent_only_while_it_applies)
{
    Document *draft = store.document(DocumentKind::invoice, DocumentStatus::draft, 100);
    draft->setClient(client);
    // Keeps the PDF unfinished so that the singular "Making the PDF…" can be read.
    gate.isOpen = false;
    model.email(draft->uuid());
    auto shown = sheet();

    EXPECT_EQ(shown->attachmentList()->makingText(), QStringLiteral("Making the PDF…"));
    EXPECT_NE(shown->findChild<QCheckBox *>(QStringLiteral("markAsSent")), nullptr);
    EXPECT_EQ(shown->findChild<QCheckBox *>(QStringLiteral("attachInvoice")), nullptr);
    EXPECT_EQ(shown->findChild<QWidget *>(QStringLiteral("reminderLevel")), nullptr);
    EXPECT_EQ(shown->summaryLabel(), nullptr);

    // Gives the model a new composition. The sheet from before still shows the old one, so each
    // step builds its own.
    model.email(invoice->uuid());
    shown = sheet();
    EXPECT_EQ(shown->findChild<QCheckBox *>(QStringLiteral("markAsSent")), nullptr)
        << "already sent";

    model.remind(invoice->uuid(), kToday);
    shown = sheet();
    EXPECT_EQ(shown->findChild<QCheckBox *>(QStringLiteral("markAsSent")), nullptr);
    ASSERT_NE(shown->findChild<QCheckBox *>(QStringLiteral("attachInvoice")), nullptr);
    EXPECT_NE(shown->findChild<QWidget *>(QStringLiteral("reminderLevel")), nullptr);
    ASSERT_NE(shown->summaryLabel(), nullptr);
}

TEST_F(EmailSheetTest, reminder_controls_go_through_the_composition)
{
    model.remind(invoice->uuid(), kToday);
    const auto shown = sheet();
    // The level buttons have no names to search for, so the second one is taken by its position,
    // index 1.
    auto *second = shown->findChild<QWidget *>(QStringLiteral("reminderLevel"))
                       ->findChildren<QPushButton *>()
                       .at(1);

    second->click();
    auto *fee = shown->findChild<QLineEdit *>(QStringLiteral("lateFee"));
    fee->setText(QStringLiteral("12.50"));
    // setText() doesn't emit editingFinished, which Return or leaving the field would, so the test
    // emits it.
    emit fee->editingFinished();

    EXPECT_EQ(composition().reminder()->level, ReminderLevel::second);
    EXPECT_EQ(composition().reminder()->fee, 1250);
    // The fee joins the amount due: 125000 + 1250 = 126250 minor units, or $1,262.50.
    EXPECT_TRUE(shown->summaryLabel()->text().startsWith(QStringLiteral("$1,262.50 due")));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Send Second Reminder for Invoice INV-7"));
}

struct SummaryRow
{
    const char *name;
    QDateTime today;
    // When set, a first reminder dated March 12 is on record before the summary is made.
    bool earlierReminder;
    const char *expected;
};

void PrintTo(const SummaryRow &row, std::ostream *out)
{
    *out << row.name;
}

class EmailSheetSummary : public EmailSheetTest, public ::testing::WithParamInterface<SummaryRow>
{
};

// Uses neither the model nor a sheet: the summary is a static function, and the day it counts from
// comes from the row.
TEST_P(EmailSheetSummary, counts_days_and_names_the_last_reminder)
{
    const SummaryRow &row = GetParam();
    if (row.earlierReminder)
        Payments::addReminder(*invoice, ReminderLevel::first, 0, at(2026, 3, 12, 12), at(2026, 3, 19));
    // With a fee of 0 the summary shows the bare invoice amount, $1,250.00, in each row.
    const auto made
        = EmailComposition::make(*invoice, *business, ReminderDetails {ReminderLevel::second, 0,
                                                          at(2026, 3, 27)},
            gate.maker());

    EXPECT_EQ(EmailSheet::reminderSummary(*made, row.today, berlinCalendar(),
                  QLocale(QStringLiteral("en_US"))),
        QString::fromUtf8(row.expected));
}

// The invoice is due on March 17. At noon that day it isn't overdue yet, the 18th gives "1 day" in
// the singular, and the 20th gives 3 days. The last row's day is before both the due date and the
// reminder, and the reminder is named all the same.
const SummaryRow kSummaries[] = {
    {"not_yet_due", at(2026, 3, 17, 12), false, "$1,250.00 due."},
    {"one_day", at(2026, 3, 18, 12), false, "$1,250.00 due, 1 day overdue."},
    {"three_days_after_a_reminder", at(2026, 3, 20, 12), true,
        "$1,250.00 due, 3 days overdue. Last reminder: 1st reminder on Mar 12, 2026."},
    {"not_due_after_a_reminder", at(2026, 3, 10, 12), true,
        "$1,250.00 due. Last reminder: 1st reminder on Mar 12, 2026."},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailSheetSummary, ::testing::ValuesIn(kSummaries),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailSheetTest, names_the_email_app_or_says_your_email_app)
{
    model.email(invoice->uuid());

    const auto known = sheet(QStringLiteral("Thunder & Lightning"));
    const auto unknown = sheet(std::nullopt);

    // A button needs the ampersand doubled, while the note below it shows the name as it is.
    EXPECT_EQ(known->createButton()->text(), QStringLiteral("Create Email in Thunder && Lightning"));
    EXPECT_EQ(known->noteLabel()->text(),
        QStringLiteral("The email opens in Thunder & Lightning for you to check and send."));
    EXPECT_EQ(unknown->createButton()->text(), QStringLiteral("Create Email in your email app"));
    EXPECT_EQ(unknown->noteLabel()->text(),
        QStringLiteral("The email opens in your email app for you to check and send."));
}

// A hand-off hook that counts and accepts.
class Handoffs
{
public:
    // The hook is shared by the whole program, so the one in place is saved before it is replaced
    // and put back in the destructor. Otherwise later tests would call into a destroyed object.
    Handoffs()
        : m_original(MailHandoff::compose())
    {
        // Returning without an exception stands for an email app that took the message. The lambda
        // captures this, so the object must live until the last hand-off is done.
        MailHandoff::setCompose([this](EmailMessage, QStringList) -> QCoro::Task<> {
            ++count;
            co_return;
        });
    }
    ~Handoffs() { MailHandoff::setCompose(m_original); }

    int count = 0;

private:
    const MailHandoff::Compose m_original;
};

TEST_F(EmailSheetTest, without_an_email_app_it_says_so_at_once_and_offers_no_button)
{
    Handoffs handoffs;
    model.email(invoice->uuid());
    const QString why = QStringLiteral("Quillmoor couldn't find an email app.");
    const auto shown = sheet(std::nullopt, why);
    shown->show();
    // Lets the sheet settle before its note and button are read.
    QCoreApplication::processEvents();

    EXPECT_EQ(shown->noteLabel()->text(), why);
    EXPECT_FALSE(shown->createButton()->isEnabled());
    // Return in a field normally sends, so it must be stopped along with the button.
    QTest::keyClick(shown->findChild<QLineEdit *>(QStringLiteral("subject")), Qt::Key_Return);
    // A hand-off that was merely queued would show up in the count after this turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(handoffs.count, 0);
    EXPECT_NE(model.composition(), nullptr) << "the sheet stays for Cancel";
}

TEST_F(EmailSheetTest, escape_records_nothing_and_return_sends_only_when_enabled)
{
    Handoffs handoffs;
    model.remind(invoice->uuid(), kToday);
    auto shown = sheet();
    shown->show();

    // Escape ends the composition in the model, not just the window, and leaves no reminder on the
    // invoice.
    QTest::keyClick(shown.get(), Qt::Key_Escape);

    EXPECT_EQ(model.composition(), nullptr);
    EXPECT_TRUE(invoice->sortedReminders().isEmpty());
    EXPECT_EQ(handoffs.count, 0);

    // With the gate closed the second reminder has no PDFs yet, so the first Return must do
    // nothing. The same key after gate.open() sends.
    gate.isOpen = false;
    model.remind(invoice->uuid(), kToday);
    shown = sheet();
    shown->show();
    QTest::keyClick(shown->findChild<QLineEdit *>(QStringLiteral("subject")), Qt::Key_Return);
    EXPECT_EQ(handoffs.count, 0) << "still making the PDFs";
    gate.open();
    QTest::keyClick(shown->findChild<QLineEdit *>(QStringLiteral("subject")), Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(handoffs.count, 1);
    EXPECT_EQ(model.composition(), nullptr);
    // The reminder is recorded when the hand-off is accepted, and once: the Return that came too
    // early left none behind.
    EXPECT_EQ(invoice->sortedReminders().size(), 1);
}

TEST_F(EmailSheetTest, a_reminder_sent_through_the_accessibility_action_keeps_the_typed_fee)
{
    // As in the app: a press that leaves the focus in the fee field still ends its edit.
    FocusedEdit focusedEdit;
    Handoffs handoffs;
    model.remind(invoice->uuid(), kToday);
    const auto shown = sheet();
    shown->show();
    // Without an active window setFocus() wouldn't give the field the real focus that this test is
    // about.
    QApplication::setActiveWindow(shown.get());
    auto *fee = shown->findChild<QLineEdit *>(QStringLiteral("lateFee"));
    fee->setFocus();
    // The typed digits must replace the fee already in the field, not join it.
    fee->selectAll();
    QTest::keyClicks(fee, QStringLiteral("12.50"));

    QAccessible::queryAccessibleInterface(shown->createButton())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // The action clicks the button a moment later, from the event loop, so the test waits up to
    // two seconds for the hand-off.
    ASSERT_TRUE(QTest::qWaitFor([&handoffs] { return handoffs.count > 0; }, 2000));
    EXPECT_EQ(handoffs.count, 1);

    const QList<Reminder *> reminders = invoice->sortedReminders();
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders[0]->feeMinorUnits(), 1250);
}

// How the user presses Create right after typing the fee, the focus still in the field.
enum class Press { click, accessibilityAction, returnInField };

struct PressRow
{
    const char *name;
    Press press;
};

void PrintTo(const PressRow &row, std::ostream *out)
{
    *out << row.name;
}

const PressRow kPresses[] = {
    {"click", Press::click},
    {"accessibility_action", Press::accessibilityAction},
    {"return_in_the_fee", Press::returnInField},
};

class EmailSheetPress : public EmailSheetTest, public ::testing::WithParamInterface<PressRow>
{
};

// Typing a fee makes the finished PDF out of date, and ending the edit starts a new one. The press
// that ends the edit must not get lost in that gap: it has to lead to one hand-off, after the new
// letter is made, whichever way the button was pressed.
TEST_P(EmailSheetPress, the_first_press_after_typing_the_fee_sends_the_reminder_with_it)
{
    FocusedEdit focusedEdit;
    Handoffs handoffs;
    model.remind(invoice->uuid(), kToday);
    const auto shown = sheet();
    shown->show();
    QApplication::setActiveWindow(shown.get());
    auto *fee = shown->findChild<QLineEdit *>(QStringLiteral("lateFee"));
    fee->setFocus();
    fee->selectAll();
    QTest::keyClicks(fee, QStringLiteral("12.50"));
    // The letter with the new fee takes a while to make, as a real PDF does.
    gate.isOpen = false;
    // Set up before the press, so that a click sent at once is counted as well as a late one.
    QSignalSpy clicked(shown->createButton(), &QPushButton::clicked);

    switch (GetParam().press) {
    case Press::click:
        QTest::mouseClick(shown->createButton(), Qt::LeftButton);
        break;
    case Press::accessibilityAction:
        QAccessible::queryAccessibleInterface(shown->createButton())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        break;
    case Press::returnInField:
        QTest::keyClick(fee, Qt::Key_Return);
        break;
    }
    // The press ends (the accessibility action clicks a moment later) while the letter with the
    // new fee is still being made.
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(2000)) << "the button took the press";
    // Proves that the press came while the letter was unfinished; otherwise the rest would pass
    // without testing the wait.
    ASSERT_TRUE(composition().isPreparing());
    // No second press follows: the hand-off below must come from the first one.
    gate.open();

    // QTRY_* would end the test quietly: their failures never reach GoogleTest.
    ASSERT_TRUE(QTest::qWaitFor([&handoffs] { return handoffs.count > 0; }, 2000));
    EXPECT_EQ(handoffs.count, 1);
    EXPECT_EQ(model.composition(), nullptr);
    const QList<Reminder *> reminders = invoice->sortedReminders();
    ASSERT_EQ(reminders.size(), 1);
    // The recorded fee is the typed 12.50, so the edit was taken in before the reminder was sent.
    EXPECT_EQ(reminders[0]->feeMinorUnits(), 1250);
}

INSTANTIATE_TEST_SUITE_P(Presses, EmailSheetPress, ::testing::ValuesIn(kPresses),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailSheetTest, grabs_of_a_document_and_a_reminder)
{
    // Gives the reminder sheet a last reminder to mention in its summary.
    Payments::addReminder(*invoice, ReminderLevel::first, 0, at(2026, 3, 12, 12), at(2026, 3, 19));
    model.email(invoice->uuid());
    auto shown = sheet();
    shown->show();
    const QImage document = ScreenGrab::grab(*shown, QStringLiteral("email-sheet-document.png"));

    model.remind(invoice->uuid(), kToday);
    shown = sheet(std::nullopt);
    // Set after the sheet is built, so the warning has to appear through the composition's change.
    composition().setTo(QStringLiteral("jane@acme.example, nope"));
    shown->show();
    const QImage reminder = ScreenGrab::grab(*shown, QStringLiteral("email-sheet-reminder.png"));

    // The grab is measured in device pixels: at a ratio of 2 the image is twice the sheet's width.
    EXPECT_EQ(document.width(), EmailSheet::width * document.devicePixelRatio());
    // The reminder sheet has more to show, with its level, fee, summary and the warning about
    // "nope".
    EXPECT_GT(reminder.height(), document.height());
}

} // namespace

#include "EmailSheetTest.moc"
