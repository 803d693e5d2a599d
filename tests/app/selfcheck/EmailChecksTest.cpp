/*
 * Tests for the e-mail part of the self-check, from finding and typing into an editor to judging
 * what is handed to an email app. Sending goes through recorders that keep the e-mail in a shared
 * list, and a shared failure can be set to make it fail, so the fixtures reset both. The settings
 * tab and the e-mail family run against real models and windows. The readers for xdg-email and the
 * desktop portal are first fed the app's own arguments, to show that these come back unchanged,
 * and then faulty ones, each with the exact refusal expected. The last test brings both readers
 * together in the checks a person would see.
 */
#include "app/selfcheck/SelfCheckEmail.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/Typing.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/EmailTemplate.h"
#include "tests/app/selfcheck/SelfCheckTesting.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/email/MailHandler.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/email/PortalEmail.h"
#include "ui/models/email/XdgEmail.h"
#include "ui/views/email/EmailSettings.h"
#include "ui/views/email/EmailSheet.h"
#include "ui/views/email/MessageEditor.h"

#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(SelfCheckTextView, finds_a_nested_labelled_editor_not_one_differing_in_case)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The wrong candidates are added first: an editor that differs only in case, then a
    // single-line field with the right name. A search that ignored case or the kind of widget
    // would return one of them instead of `nested`.
    auto *lower = new QPlainTextEdit;
    lower->setAccessibleName(QStringLiteral("message"));
    layout->addWidget(lower);
    auto *line = new QLineEdit;
    line->setAccessibleName(QStringLiteral("Message"));
    layout->addWidget(line);
    auto *outer = new QWidget;
    auto *inner = new QWidget(outer);
    auto *nested = new QTextEdit(inner);
    nested->setAccessibleName(QStringLiteral("Message"));
    layout->addWidget(outer);

    EXPECT_EQ(SelfCheck::textView(QStringLiteral("Message"), &window), nested);
    // Both QPlainTextEdit and QTextEdit count as text views.
    EXPECT_EQ(SelfCheck::textView(QStringLiteral("message"), &window), lower);
    EXPECT_EQ(SelfCheck::textView(QStringLiteral("Subject"), &window), nullptr);
    // A null window is allowed and finds nothing.
    EXPECT_EQ(SelfCheck::textView(QStringLiteral("Message"), nullptr), nullptr);
}

// What the owner hears is what a person's typing gives: edits, never a quiet setText().
TEST(SelfCheckTextView, typing_into_a_message_editor_reaches_its_owner_as_edits)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new MessageEditor;
    layout->addWidget(editor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Set before the spy exists, so that only the typing below is counted.
    editor->setText(QStringLiteral("Hallo Ravik,"));
    QSignalSpy edits(editor, &MessageEditor::textEdited);

    Typing::appendText(editor, QStringLiteral("\n\nPS: Schöne Grüße an das Team."));
    const QString appended = Typing::editorText(editor);
    Typing::replaceText(editor, QStringLiteral("Hi {name},\n\nHere's {number}."));

    EXPECT_EQ(appended, QStringLiteral("Hallo Ravik,\n\nPS: Schöne Grüße an das Team."));
    EXPECT_EQ(Typing::editorText(editor), QStringLiteral("Hi {name},\n\nHere's {number}."));
    // One edit for each call, carrying the whole text and not one per character.
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits.at(0).at(0).toString(), appended);
    EXPECT_EQ(edits.at(1).at(0).toString(), QStringLiteral("Hi {name},\n\nHere's {number}."));
    // A widget that is no editor gives an empty text.
    EXPECT_EQ(Typing::editorText(&window), QString());
}

// An XDG home of nothing but what a test puts there.
class MailClientFixture : public ::testing::Test
{
protected:
    [[nodiscard]] QString path(const char *relative) const
    {
        return home.filePath(QLatin1String(relative));
    }

    // Comes first because the members below call path(), which needs the folder to exist already.
    QTemporaryDir home;
    ScopedEnvironment configHome {"XDG_CONFIG_HOME", QFile::encodeName(path("config"))};
    // Nothing creates the folder "none", so mail clients installed for the whole system stay out
    // of sight. The same goes for the data folders below.
    ScopedEnvironment configDirs {"XDG_CONFIG_DIRS", QFile::encodeName(path("none"))};
    ScopedEnvironment dataHome {"XDG_DATA_HOME", QFile::encodeName(path("data"))};
    ScopedEnvironment dataDirs {"XDG_DATA_DIRS", QFile::encodeName(path("none"))};
    // In the XDG standard the desktop's name takes part in finding the default apps, so the one of
    // the session running the tests has to be kept out.
    ScopedEnvironment desktop {"XDG_CURRENT_DESKTOP", "", false};
};

TEST_F(MailClientFixture, names_a_client_that_takes_attachments_and_without_it_none_is_there)
{
    // The run's recorder is in place, and still the desktop answers for itself.
    SelfCheck::installRecorders();
    const EmailMessage message {{QStringLiteral("a@example.com")}, QStringLiteral("S"), {}};
    // Nothing has been written to the XDG home yet, so there is no handler to find.
    EXPECT_FALSE(MailHandler::find());
    EXPECT_FALSE(MailHandoff::canCompose(message, {QStringLiteral("/t/a.pdf")}, nullptr));

    QProcess fixture;
    // Runs the separate fixture program, which sets up a mail client in the two folders the
    // environment points to.
    fixture.start(QStringLiteral(MAIL_CLIENT_FIXTURE), {path("config"), path("data")});
    ASSERT_TRUE(fixture.waitForFinished(10000));
    // A failed setup ends the test here with the program's own error text, and not later as a
    // puzzling missing handler.
    ASSERT_EQ(fixture.exitCode(), 0) << fixture.readAllStandardError().toStdString();

    const std::optional<MailHandler> handler = MailHandler::find();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->desktopId, QStringLiteral("thunderbird.desktop"));
    EXPECT_EQ(handler->name, QStringLiteral("Thunderbird"));
    EXPECT_TRUE(handler->takesAttachments());
    // The same message and file as before the fixture ran, so the client alone makes the
    // difference.
    EXPECT_TRUE(MailHandoff::canCompose(message, {QStringLiteral("/t/a.pdf")}, nullptr));
}

// A composition of a sent invoice whose PDF is ready at once, and its sheet.
class EmailFailureInProcess : public ::testing::Test
{
protected:
    EmailFailureInProcess()
    {
        SelfCheck::clearChecks();
        // The recorded e-mails are shared by the whole process, so what an earlier test left must
        // go before sizes are compared.
        SelfCheck::recordedEmails().clear();
        business->setName(QStringLiteral("Northwind Studio"));
        client->setName(QStringLiteral("Müller GmbH"));
        client->setEmail(QStringLiteral("rechnungen@example.com"));
        invoice->setNumber(QStringLiteral("INV-7"));
        invoice->setClient(client);
        store.context()->save();
        // Replaces how the model makes a composition, so that no PDF has to be rendered.
        model.setEmailComposing(
            [](Document &document, Business &owner,
                std::optional<ReminderDetails> reminder) -> std::shared_ptr<EmailComposing> {
                EmailComposition::PDFMaker maker;
                // This lambda is a coroutine and captures nothing. Captures would live in the
                // lambda object and not in the coroutine's frame, so adding some would mean
                // keeping that object alive until the task ends.
                maker.documentFile
                    = [](const Document &, const Business &) -> QCoro::Task<QString> {
                    co_return QStringLiteral("/tmp/email-check/INV-7.pdf");
                };
                // The same fixed time and calendar as the model below, so the text doesn't depend
                // on the day the test runs.
                return EmailComposition::make(document, owner, reminder, maker,
                    {[] { return DocumentTesting::at(2026, 3, 20, 10); },
                        DocumentTesting::berlinCalendar()});
            });
    }
    // A failure left set would make sending fail in later tests too.
    ~EmailFailureInProcess() override
    {
        SelfCheck::emailFailure() = nullptr;
        SelfCheck::recordedEmails().clear();
    }

    // The store comes first because the records and the model are made from its context; the
    // model, declared last, is destroyed first.
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    Client *client = store.context()->insertNew<Client>();
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 119000);
    DocumentsModel model {store.context(), business, nullptr,
        [] { return DocumentTesting::at(2026, 3, 20, 10); }, DocumentTesting::berlinCalendar(),
        std::make_unique<ManualTimer>()};
};

TEST_F(EmailFailureInProcess, a_failing_email_app_keeps_the_email_records_nothing_and_says_why)
{
    SelfCheck::installRecorders();
    model.email(invoice->uuid());
    ASSERT_TRUE(model.composition());
    // The PDF's path arrives through a task, so the composition can't be sent the moment it opens.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.composition()->canSend(); }));
    EmailSheet::Services services;
    // Gives the same answer on every machine, whatever mail client is installed there.
    services.noEmailApp = [] {
        return std::optional<QString>();
    };
    // The sheet has no parent widget, so this pointer is its only owner. It shares the model's
    // composition, which the test relies on further down.
    const std::unique_ptr<EmailSheet> sheet(
        EmailSheet::make(nullptr, model.sharedComposition(), &model, services));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Set only once the sheet is showing, so that the failure strikes the sending and not the
    // opening.
    SelfCheck::emailFailure()
        = std::make_exception_ptr(MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp));

    const bool sent = QCoro::waitFor(model.sendEmail());

    EXPECT_FALSE(sent);
    ASSERT_TRUE(model.composition());
    // The very same object, not an equal one: the person goes on with the e-mail they had written.
    EXPECT_EQ(model.composition(), &sheet->composition());
    EXPECT_TRUE(SelfCheck::recordedEmails().isEmpty());
    // An e-mail that didn't go must not mark the invoice as sent.
    EXPECT_EQ(invoice->status(), DocumentStatus::draft);
    const QStringList texts = Accessibility::texts(sheet.get());
    // Looks for the sentence among the texts the sheet offers to assistive technology, so the
    // reason has to be readable there and not just stored in the model.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.contains(u"couldn't find an email app");
    })) << texts.join(u'|').toStdString();

    // Cleared, the same e-mail goes.
    SelfCheck::emailFailure() = nullptr;
    // Nothing is rebuilt between the two attempts: the composition that failed can be sent again
    // as it stands.
    EXPECT_TRUE(QCoro::waitFor(model.sendEmail()));
    EXPECT_EQ(SelfCheck::recordedEmails().size(), 1);
}

// Without "Müller GmbH" the family says so, and touches neither the store nor the recorder.
TEST_F(EmailFailureInProcess, without_mueller_gmbh_the_family_records_only_that_and_ends)
{
    // Any other name will do; the family looks for its client by name.
    client->setName(QStringLiteral("Müller AG"));
    // Without this save the new name would itself be a pending change, and hasChanges() below
    // would be true whatever the family did.
    store.context()->save();
    // Planted so that both mistakes show: clearing the recorder would leave none, sending would
    // leave two.
    SelfCheck::recordedEmails().append({{{QStringLiteral("a@example.com")}, {}, {}}, {}});
    SelfCheck::Subjects subjects;
    subjects.business = business;
    subjects.documents = &model;

    QCoro::waitFor(SelfCheck::checkEmail(subjects));

    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {
            {QStringLiteral("there's a client to email"), false, QString()}}));
    EXPECT_EQ(SelfCheck::recordedEmails().size(), 1);
    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_TRUE(client->contacts().isEmpty());
    // No invoice was opened in the editor either.
    EXPECT_FALSE(model.session());
}

// The real settings window on the E-mail tab.
class EmailTabChecks : public SelfCheckTesting::SettingsTabChecks
{
protected:
    EmailTabChecks() { showPane(SettingsTab::email, new EmailSettings(store.business())); }

    void run()
    {
        // Passes a function and not a started task, so the family doesn't begin until the base
        // class calls it.
        showAndRun([this] { return SelfCheck::checkEmailTab(&window, store.business()); });
    }

    // Counts the texts the user has changed. A kind of e-mail still on its default has no record,
    // so zero means that nothing is customised.
    [[nodiscard]] qsizetype storedTexts()
    {
        return store.context()->fetchAs<EmailTemplate>({}).size();
    }
};

TEST_F(EmailTabChecks, the_tab_passes_and_leaves_no_text_of_the_users)
{
    run();

    const QStringList expected {QStringLiteral("Email has placeholders to insert"),
        QStringLiteral("and starts from the default text"),
        QStringLiteral("and shows an example with the placeholders filled in"),
        QStringLiteral("a changed subject is kept as yours"), QStringLiteral("the example follows"),
        QStringLiteral("and it says it's your text"),
        QStringLiteral("a changed message is kept as yours"),
        QStringLiteral("and the editor still shows what you typed"),
        QStringLiteral("Restore Default brings back the default"),
        QStringLiteral("and the editor shows it again")};
    // The order is part of the test: subject first, then message, then the return to the default,
    // each followed by what the editor or the example shows.
    EXPECT_EQ(SelfCheckTesting::checkNames(), expected);
    EXPECT_EQ(SelfCheckTesting::failedChecks(), QStringList());
    // Restoring the default removes the record the family's typing had made.
    EXPECT_EQ(storedTexts(), 0);
}

TEST_F(EmailTabChecks, a_subject_of_the_users_already_there_ends_the_family_at_the_field)
{
    // The default text and the stored one must be in the business's language, as the expected
    // detail is built from that default.
    const DocumentLanguage language = store.business()->language();
    const EmailText defaults = EmailTemplates::defaultText(EmailKind::invoice, language);
    // Only the subject differs from the default; the body is left as it was.
    EmailTemplates::set({QStringLiteral("Our invoice {number}"), defaults.body}, EmailKind::invoice,
        language, store.context());

    run();

    EXPECT_EQ(SelfCheckTesting::checkNames(),
        (QStringList {QStringLiteral("Email has placeholders to insert"),
            QStringLiteral("and starts from the default text"),
            QStringLiteral("and shows an example with the placeholders filled in"),
            QStringLiteral("the subject can be edited")}));
    // The family finds the subject field by the default text in it. Here the field shows "Our
    // invoice {number}", so it isn't found, and the family stops before it types over the user's
    // words.
    EXPECT_EQ(SelfCheck::checks().constLast(),
        (SelfCheck::Check {QStringLiteral("the subject can be edited"), false,
            QStringLiteral("no field showing ") + defaults.subject}));
    // The user's own text is still stored.
    EXPECT_EQ(storedTexts(), 1);
}

// An empty file in `dir`, for an attachment that exists; empty when it can't be made.
QString emptyFile(const QTemporaryDir &dir, const char *name)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    // Opening for writing creates the file, and the QFile closes it when the function returns.
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

// What the mail-client script accepts, by its own rules: the app's arguments go through, and
// each way the script refuses a call is refused here too.
TEST(XdgEmailReading, reads_the_apps_arguments_and_refuses_what_the_script_refuses)
{
    QTemporaryDir dir;
    const QString pdf = emptyFile(dir, "Rechnung 1.pdf");
    ASSERT_FALSE(pdf.isEmpty());
    // The spaces in an address and in the file's name, and the line break in the body, only come
    // back intact if they are escaped when written and unescaped when read.
    const EmailMessage message {
        {QStringLiteral("a b@example.com"), QStringLiteral("c@example.com")},
        QStringLiteral("Rechnung 1"), QStringLiteral("Hallo,\nanbei.")};

    // A round trip: the app writes the arguments and the self-check reads them as the script
    // would.
    const SelfCheck::HandoffReading read
        = SelfCheck::readXdgEmail(XdgEmail::arguments(message, {pdf}));

    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.recipients, message.recipients);
    EXPECT_EQ(read.subject, message.subject);
    EXPECT_EQ(read.body, message.body);
    EXPECT_EQ(read.attachments, QStringList {pdf});

    // Each row is a complete argument list with one fault, and the exact message that must come
    // back.
    const struct
    {
        const char *name;
        QStringList arguments;
        QString error;
    } refused[] {
        {"an option joined to its file", {"--attach=" + pdf, "mailto:c@example.com"},
            "unexpected option '--attach=" + pdf + "'"},
        {"a file that isn't there", {"--attach", pdf + ".gone"},
            "file '" + pdf + ".gone' does not exist"},
        {"an empty message", {"--subject", "Rechnung", "--body", ""},
            "argument missing for --body"},
        {"an option at the end", {"mailto:c@example.com", "--subject"},
            "argument missing for --subject"},
        {"a word that is no address", {"--utf8", "Rechnung"}, "unexpected argument 'Rechnung'"},
    };
    for (const auto &one : refused) {
        SCOPED_TRACE(one.name);
        const SelfCheck::HandoffReading wrong = SelfCheck::readXdgEmail(one.arguments);
        EXPECT_EQ(wrong.error, one.error);
        // A refused call reports no files, not even when the arguments named one that exists.
        EXPECT_EQ(wrong.attachments, QStringList());
    }
}

// The app's portal call with one option changed, as a fault would change it.
QVariantList portalCall(const EmailMessage &message, const QStringList &files,
    const std::function<void(QVariantMap &)> &change = {})
{
    // An empty list stands for a call the app couldn't make.
    QVariantList call = PortalEmail::arguments(message, files, QStringLiteral("quillmoor1"))
                            .value_or(QVariantList());
    // A complete call has two parts, the window and the options. Anything else is returned without
    // the change.
    if (change && call.size() == 2) {
        // toMap() gives a copy, so the changed map has to be put back into the call.
        QVariantMap options = call[1].toMap();
        change(options);
        call[1] = options;
    }
    return call;
}

// A descriptor of `path` opened with `flags`, for an attachment the portal gets.
QVariant descriptorsOf(const QString &path, int flags)
{
    // Qt needs this list type registered before it can give it a D-Bus signature. Registering it
    // again does no harm.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    // Fails with -1 for a file that isn't there. The descriptor built from it is then invalid,
    // which one of the cases below needs.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const QDBusUnixFileDescriptor descriptor(fd);
    // QDBusUnixFileDescriptor keeps a duplicate of its own, so the one opened here must be closed
    // or it would leak.
    if (fd >= 0)
        ::close(fd);
    return QVariant::fromValue(QList<QDBusUnixFileDescriptor> {descriptor});
}

// What the desktop portal accepts, by its own rules: the app's call goes through with its file
// read back from the descriptor, and each way the portal refuses a call is refused here too.
TEST(PortalEmailReading, reads_the_apps_call_and_refuses_what_the_portal_refuses)
{
    QTemporaryDir dir;
    const QString pdf = emptyFile(dir, "Rechnung 1.pdf");
    ASSERT_FALSE(pdf.isEmpty());
    const EmailMessage message {
        {QStringLiteral("lena@example.com"), QStringLiteral("c@example.com")},
        QStringLiteral("Rechnung 1"), QStringLiteral("Hallo,\nanbei.")};

    const SelfCheck::HandoffReading read = SelfCheck::readPortalEmail(portalCall(message, {pdf}));

    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.recipients, message.recipients);
    EXPECT_EQ(read.subject, message.subject);
    EXPECT_EQ(read.body, message.body);
    // The path is recovered from an open descriptor, so it comes back with symbolic links
    // resolved. A temporary folder reached through a link would otherwise differ in spelling.
    EXPECT_EQ(read.attachments, QStringList {QFileInfo(pdf).canonicalFilePath()});
    EXPECT_EQ(read.ignored, QStringList());

    // Makes a change for portalCall() that sets one option. Key and value are captured by copy, as
    // the returned function outlives this call.
    const auto set = [](const char *key, QVariant value) {
        return [key, value](QVariantMap &options) {
            options.insert(QLatin1String(key), value);
        };
    };
    // The letters in the messages are D-Bus type signatures: s is a string, as a list of strings,
    // ah a list of file descriptors, u an unsigned number and a{sv} a map from names to values of
    // any type. A QStringList given for "attachment_fds" is therefore 'as' where 'ah' was
    // expected, and a type that D-Bus can't carry has an empty signature.
    const struct
    {
        const char *name;
        QVariantList call;
        QString error;
    } refused[] {
        {"a path where a descriptor goes",
            portalCall(message, {pdf}, set("attachment_fds", QStringList {pdf})),
            "expected type 'ah' for option 'attachment_fds', got 'as'"},
        {"one address where a list goes",
            portalCall(message, {}, set("addresses", QStringLiteral("c@example.com"))),
            "expected type 'as' for option 'addresses', got 's'"},
        {"a list where one address goes",
            portalCall(message, {}, set("address", message.recipients)),
            "expected type 's' for option 'address', got 'as'"},
        {"a value D-Bus can't carry", portalCall(message, {}, set("body", QUrl(pdf))),
            "expected type 's' for option 'body', got ''"},
        {"a name with the address",
            portalCall(message, {}, set("cc", QStringList {"Lena <lena@example.com>"})),
            "'Lena <lena@example.com>' is not a valid email address"},
        {"a subject over two lines",
            portalCall(message, {}, set("subject", QStringLiteral("a\nb"))),
            "not accepting multi-line subjects"},
        {"a token no object path takes",
            portalCall(message, {}, set("handle_token", QStringLiteral("a-b"))),
            "invalid handle_token 'a-b'"},
        {"a file open only for writing",
            portalCall(message, {}, set("attachment_fds", descriptorsOf(pdf, O_WRONLY))),
            "invalid attachment fd passed"},
        {"a folder",
            portalCall(message, {}, set("attachment_fds", descriptorsOf(dir.path(), O_RDONLY))),
            "invalid attachment fd passed"},
        {"a file that couldn't be opened",
            portalCall(message, {}, set("attachment_fds", descriptorsOf(pdf + ".gone", O_RDONLY))),
            "invalid attachment fd passed"},
        {"the options alone", {portalCall(message, {}).value(1)},
            "ComposeEmail takes (sa{sv}), not (a{sv})"},
        {"a window given as a number", {0u, portalCall(message, {}).value(1)},
            "ComposeEmail takes (sa{sv}), not (ua{sv})"},
    };
    for (const auto &one : refused) {
        SCOPED_TRACE(one.name);
        const SelfCheck::HandoffReading wrong = SelfCheck::readPortalEmail(one.call);
        // The full text is compared, so a call refused for some other reason than the one planted
        // also fails the test.
        EXPECT_EQ(wrong.error, one.error);
        EXPECT_EQ(wrong.attachments, QStringList());
    }

    // A key the portal doesn't know is passed over, as the portal does: no file goes.
    const SelfCheck::HandoffReading unknown = SelfCheck::readPortalEmail(portalCall(
        message, {}, set("attachments", QStringList {QUrl::fromLocalFile(pdf).toString()})));
    // No error, though the file is lost: an unknown key shows up only in `ignored`, so whoever
    // reads the result has to look there too.
    EXPECT_EQ(unknown.error, QString());
    EXPECT_EQ(unknown.attachments, QStringList());
    EXPECT_EQ(unknown.ignored, QStringList {QStringLiteral("attachments")});
}

// The hand-off is judged by what the email app and the portal would read: a call either of
// them refuses, or one that loses the file on the way, fails the checks by name, however right
// the message the app meant to send.
TEST(HandedOverChecks, calls_the_email_app_or_the_portal_refuses_fail_the_checks_by_name)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Rechnung RE-1.pdf"));
    {
        // The inner block ends the painter and then the writer, and with that the PDF is written
        // out in full before anything reads it.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        // The number has to be in the page's text, because the check asks for the PDF of this very
        // invoice and not just for any PDF.
        painter.drawText(QPointF(200, 400), QStringLiteral("Rechnung RE-1"));
    }
    const EmailMessage message {{QStringLiteral("lena@example.com")},
        QStringLiteral("Rechnung RE-1"), QStringLiteral("Hallo Lena,\nPS: Grüße")};
    // Holds only a part of the message, "PS: Grüße", where the e-mail has the whole body; the last
    // field is the number to find in the PDF.
    const SelfCheck::ExpectedEmail expected {QStringLiteral("lena@example.com"),
        QStringLiteral("Rechnung RE-1"), QStringLiteral("PS: Grüße"),
        QStringLiteral("Rechnung RE-1.pdf"), QStringLiteral("RE-1")};
    const QString addressCheck = QStringLiteral("with the address, subject and message");
    const QString pdfCheck = QStringLiteral("and the PDF of this invoice attached, only that");
    const QStringList xdg = XdgEmail::arguments(message, {pdf});
    // Made without files, so that the joined option inserted below, ahead of the last argument, is
    // the only mention of the PDF.
    QStringList joined = XdgEmail::arguments(message, {});
    joined.insert(joined.size() - 1, QStringLiteral("--attach=") + pdf);
    // A refused call yields neither a message nor a file, so both checks fail, and for the same
    // reason.
    const auto both = [&addressCheck, &pdfCheck](const QString &detail) {
        return QStringList {
            addressCheck + QStringLiteral(": ") + detail, pdfCheck + QStringLiteral(": ") + detail};
    };
    // Each row gives one call for each of the two routes, and the failures to expect as "name:
    // detail". In the faulty rows only one of the two calls is wrong, so a fault on either route
    // is enough to fail a check.
    const struct
    {
        const char *name;
        QStringList xdg;
        QVariantList portal;
        QStringList failed;
    } cases[] {
        {"both as the app makes them", xdg, portalCall(message, {pdf}), {}},
        {"an option joined to its file", joined, portalCall(message, {pdf}),
            both("the email app refuses it: unexpected option '--attach=" + pdf + "'")},
        {"a path where the portal takes a descriptor", xdg,
            portalCall(message, {pdf},
                [&pdf](QVariantMap &options) {
                    // Overwrites the descriptors the app had put there; the type is now wrong
                    // while the path is right.
                    options.insert(QStringLiteral("attachment_fds"), QStringList {pdf});
                }),
            both(
                "the portal refuses it: expected type 'ah' for option 'attachment_fds', got 'as'")},
        {"the file under a key the portal doesn't know", xdg,
            portalCall(message, {},
                [&pdf](QVariantMap &options) {
                    // The portal accepts this call, so the address, subject and message still
                    // pass. Only the PDF check fails, and its detail names the key that was passed
                    // over.
                    options.insert(QStringLiteral("attachments"), QStringList {pdf});
                }),
            {pdfCheck
                + QStringLiteral(
                    ": through the portal: []: no PDF (passed over: [\"attachments\"])")}},
        {"no portal call kept", xdg, {},
            both("the portal refuses it: ComposeEmail takes (sa{sv}), not ()")},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        SelfCheck::clearChecks();
        // The message and the file list are correct in every case, so a failure can only come from
        // the arguments that were handed over.
        SelfCheck::checkHandedOver({message, {pdf}, one.xdg, one.portal}, expected);
        // Both checks are recorded even when a call is refused; neither is dropped without a word.
        EXPECT_EQ(SelfCheckTesting::checkNames(), (QStringList {addressCheck, pdfCheck}));
        EXPECT_EQ(SelfCheckTesting::failedChecks(), one.failed);
    }
    SelfCheck::clearChecks();
}

} // namespace
