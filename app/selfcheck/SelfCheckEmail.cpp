/*
 * Drives the app's email feature through its window and models, recording a pass or a failure with
 * a detail as it goes. One coroutine takes an invoice, a quote and a credit note through
 * composing, sending, failing and cancelling; the other edits, checks and restores the template
 * text in the settings window. Sent emails land in the shared recordedEmails list, and
 * emailFailure makes a hand-off fail on demand. The recorded arguments are then parsed by two
 * strict readers, one for the command line and one for the portal, so the checks judge what a
 * receiver would get. The stages build on each other, and their order matters.
 */
#include "app/selfcheck/SelfCheckEmail.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckPdfReader.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentSession.h"
#include "core/email/EmailDraft.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "core/print/DocumentStrings.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/DocumentLanguage.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/pdf/PDFExport.h"

#include <QAction>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// The fixture's contact persons and addresses; N1 sorts first, N2's first word is "Ravik".
const QString emailFirstName = QStringLiteral("Lena Hoffmann");
const QString emailFirstAddress = QStringLiteral("lena.hoffmann@example.com");
const QString emailSecondName = QStringLiteral("Ravik Anand");
const QString emailSecondAddress = QStringLiteral("ravik.anand@example.com");
const QString emailClientAddress = QStringLiteral("rechnungen@example.com");

// Attachments are PDFs rendered for real.
constexpr milliseconds emailAttachmentWait {10000};

// Gives null both when nothing is being composed and when the current composition isn't an
// EmailComposition, so callers need just one test.
EmailComposition *emailComposition(const DocumentsModel *documents)
{
    return qobject_cast<EmailComposition *>(documents->composition());
}

// Builds the German salutation that the default text opens with: "Ravik Anand" becomes "Hallo
// Ravik Anand,". The comma is part of it, so a startsWith test also proves that the name ends
// there.
QString emailGreetingOf(const QString &name)
{
    return QStringLiteral("Hallo ") + name + u',';
}

QString emailMessageText(const EmailMessage &message)
{
    // The three-argument form of arg fills the places in one pass, so a "%1" inside a subject or
    // body is shown as it stands and not replaced by a later value.
    return QStringLiteral("{recipients: %1, subject: \"%2\", body: \"%3\"}")
        .arg(listText(message.recipients), message.subject, message.body);
}

// The model dropping its composition and the sheet leaving the window are separate events, so both
// are required. Waiting for one alone could let the next step start while the other is still
// pending.
bool emailSheetGone(const DocumentsModel *documents, QWidget *window)
{
    return !documents->composition() && !sheet(window);
}

// Looks for the fragment inside the sheet's texts, for messages whose full wording isn't pinned
// down. emailTextsHold below wants one whole text to be equal instead. With no sheet the answer is
// false, so this can be polled while the sheet comes and goes.
bool emailSheetSays(QWidget *window, const QString &fragment)
{
    QWidget *const shown = sheet(window);
    if (!shown)
        return false;
    const QStringList texts = Accessibility::texts(shown);
    return std::any_of(texts.begin(), texts.end(),
        [&fragment](const QString &text) { return text.contains(fragment); });
}

bool emailTextsHold(QWidget *window, const QString &text)
{
    return window && Accessibility::texts(window).contains(text);
}

} // namespace

// Finds a multi-line editor by its accessible name. QTextEdit and QPlainTextEdit don't derive from
// each other, so both casts are needed for the search not to depend on which one the interface
// uses. A renamed label in the interface makes this return nothing that matches.
QWidget *textView(const QString &label, QWidget *window)
{
    return Typing::firstWidget(window, [&label](QWidget *widget) {
        return (qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget))
            && widget->accessibleName() == label;
    });
}

// Reads a command line the way a strict receiver would, left to right, and stops at the first
// thing it doesn't accept. A later --subject or --body replaces an earlier one, while recipients
// and attachments add up. No arguments at all gives an empty reading without an error, so callers
// have to compare the contents too.
HandoffReading readXdgEmail(const QStringList &arguments)
{
    HandoffReading reading;
    // Starts from a blank reading, so a refusal never carries recipients or files collected before
    // the bad argument. A non-empty error is what marks a reading as refused.
    const auto refuse = [&reading](const QString &error) {
        reading = HandoffReading {};
        reading.error = error;
        return reading;
    };
    // Splits at commas before decoding, so an encoded comma (%2C) stays within its address instead
    // of cutting it in two. Empty pieces are dropped, so a link without a recipient adds none.
    const auto addRecipients = [&reading](const QString &encoded) {
        for (const QString &address : encoded.split(u',', Qt::SkipEmptyParts))
            reading.recipients.append(QUrl::fromPercentEncoding(address.toUtf8()));
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--utf8"))
            continue;
        static const QStringList valued {QStringLiteral("--to"), QStringLiteral("--cc"),
            QStringLiteral("--bcc"), QStringLiteral("--subject"), QStringLiteral("--body"),
            QStringLiteral("--attach")};
        if (valued.contains(argument)) {
            // value() gives an empty string past the end of the list, so a missing value and an
            // empty one are refused alike. The value isn't tested for a leading dash: what follows
            // an option is taken as its value.
            const QString value = arguments.value(i + 1);
            if (value.isEmpty())
                return refuse(QStringLiteral("argument missing for %1").arg(argument));
            // Steps over the value so the next turn doesn't read it as an argument of its own. The
            // values of --cc and --bcc are consumed here without being added to the recipients.
            ++i;
            if (argument == QLatin1String("--subject"))
                reading.subject = value;
            else if (argument == QLatin1String("--body"))
                reading.body = value;
            else if (argument == QLatin1String("--to"))
                reading.recipients.append(value);
            else if (argument == QLatin1String("--attach")) {
                // The file has to exist while the arguments are being read, so the PDF must still
                // be on disk when checkHandedOver runs. A directory is refused as well.
                if (!QFileInfo(value).isFile())
                    return refuse(QStringLiteral("file '%1' does not exist").arg(value));
                reading.attachments.append(value);
            }
            continue;
        }
        if (argument.startsWith(u'-'))
            return refuse(QStringLiteral("unexpected option '%1'").arg(argument));
        // Tested before the bare address below, because a mailto link usually holds an "@" too and
        // would otherwise be recorded whole as a recipient.
        if (argument.startsWith(QLatin1String("mailto:"))) {
            const QString link = argument.mid(7);
            addRecipients(link.section(u'?', 0, 0));
            // Cuts the fields apart while they are still encoded, and decodes each value
            // afterwards. From "subject=A%26B&body=x%0D%0Ay" this gets the subject "A&B" and the
            // body "x", line break, "y". Decoding first would split the subject at its own "&".
            // CRLF becomes a plain line feed so the body compares equal to text typed in the
            // editor.
            for (const QString &field : link.section(u'?', 1).split(u'&', Qt::SkipEmptyParts)) {
                const QString value = QUrl::fromPercentEncoding(field.section(u'=', 1).toUtf8())
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (field.startsWith(QLatin1String("subject=")))
                    reading.subject = value;
                else if (field.startsWith(QLatin1String("body=")))
                    reading.body = value;
            }
            continue;
        }
        if (argument.contains(u'@')) {
            reading.recipients.append(argument);
            continue;
        }
        return refuse(QStringLiteral("unexpected argument '%1'").arg(argument));
    }
    return reading;
}

// Reads the arguments of a portal call as a strict receiver would: first the types of the whole
// call, then each option's type, then its value. Unknown options are noted in ignored and don't
// refuse the email; known ones with a wrong type or value do, and the reading is then blank but
// for the error.
HandoffReading readPortalEmail(const QVariantList &arguments)
{
    // The descriptor list needs its D-Bus type registered before any signature is asked for.
    // Without this its signature would be empty and "attachment_fds" could not match "ah".
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    HandoffReading reading;
    const auto refuse = [&reading](const QString &error) {
        reading = HandoffReading {};
        reading.error = error;
        return reading;
    };
    // The type the value goes on the wire as; empty when D-Bus can't carry it at all.
    const auto signature = [](const QVariant &value) {
        return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
    };
    QStringList signatures;
    for (const QVariant &argument : arguments)
        signatures.append(signature(argument));
    // Besides checking the call, this guarantees exactly two arguments, which the access to
    // arguments[1] below relies on.
    if (signatures != QStringList {QStringLiteral("s"), QStringLiteral("a{sv}")})
        return refuse(QStringLiteral("ComposeEmail takes (sa{sv}), not (%1)")
                          .arg(signatures.join(QString())));
    static const QRegularExpression addressForm(QStringLiteral(
        "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
        "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$"));
    static const QRegularExpression pathElement(QStringLiteral("^[A-Za-z0-9_]+$"));
    static const QMap<QString, QString> types {
        {QStringLiteral("handle_token"), QStringLiteral("s")},
        {QStringLiteral("address"), QStringLiteral("s")},
        {QStringLiteral("addresses"), QStringLiteral("as")},
        {QStringLiteral("cc"), QStringLiteral("as")}, {QStringLiteral("bcc"), QStringLiteral("as")},
        {QStringLiteral("subject"), QStringLiteral("s")},
        {QStringLiteral("body"), QStringLiteral("s")},
        {QStringLiteral("attachment_fds"), QStringLiteral("ah")},
        {QStringLiteral("activation_token"), QStringLiteral("s")}};
    const QVariantMap options = arguments[1].toMap();
    // QVariantMap iterates in key order, so "address" is read before "addresses" and its recipient
    // comes first, whatever order the caller inserted them in.
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        const QString &key = option.key();
        const QVariant &value = option.value();
        if (!types.contains(key)) {
            reading.ignored.append(key);
            continue;
        }
        // The type is settled before any value is used, so the conversions below work on the type
        // they expect. A plain string given for "addresses", for example, is refused with
        // "expected type 'as'" and isn't quietly turned into a list.
        if (signature(value) != types[key])
            return refuse(QStringLiteral("expected type '%1' for option '%2', got '%3'")
                              .arg(types[key], key, signature(value)));
        // The token may hold letters, digits and underscores and can't be empty, so "a_1" passes
        // and "a-1" is refused.
        if (key == QLatin1String("handle_token") && !pathElement.match(value.toString()).hasMatch())
            return refuse(QStringLiteral("invalid handle_token '%1'").arg(value.toString()));
        if (key == QLatin1String("address") || key == QLatin1String("addresses")
            || key == QLatin1String("cc") || key == QLatin1String("bcc")) {
            // toStringList turns the single string of "address" into a list of one, so the four
            // address options share this loop. The cc and bcc addresses are validated too, but
            // just the first two options add to the recipients.
            const QStringList addresses = value.toStringList();
            for (const QString &address : addresses) {
                if (!addressForm.match(address).hasMatch())
                    return refuse(QStringLiteral("'%1' is not a valid email address").arg(address));
            }
            if (key == QLatin1String("address") || key == QLatin1String("addresses"))
                reading.recipients.append(addresses);
        } else if (key == QLatin1String("subject")) {
            if (value.toString().contains(u'\n') || value.toString().contains(u'\r'))
                return refuse(QStringLiteral("not accepting multi-line subjects"));
            reading.subject = value.toString();
        } else if (key == QLatin1String("body")) {
            reading.body = value.toString();
        } else if (key == QLatin1String("attachment_fds")) {
            const auto descriptors = value.value<QList<QDBusUnixFileDescriptor>>();
            for (const QDBusUnixFileDescriptor &descriptor : descriptors) {
                const int fd = descriptor.fileDescriptor();
                // A descriptor counts if it is open, can be read and stands for a regular file.
                // F_GETFL gives -1 for one that isn't open; O_PATH descriptors and write-only ones
                // can't be read from; pipes, sockets and directories fail S_ISREG. The tests
                // short-circuit, so fstat is reached only for a descriptor that passed the others.
                const int flags = descriptor.isValid() ? ::fcntl(fd, F_GETFL) : -1;
                struct stat status = {};
                if (flags < 0 || (flags & O_PATH) == O_PATH || (flags & O_ACCMODE) == O_WRONLY
                    || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
                    return refuse(QStringLiteral("invalid attachment fd passed"));
                // The portal hands the mail app the path the descriptor stands for.
                reading.attachments.append(
                    QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)));
            }
        }
    }
    return reading;
}

// Parses the same recorded email along both routes and asks the same questions of each, so the
// command line and the portal call can't drift apart unnoticed. It records two checks, each
// covering both routes, and opens the attached PDF, which therefore has to exist still.
void checkHandedOver(const RecordedEmail &sent, const ExpectedEmail &expected)
{
    struct Route
    {
        HandoffReading read;
        QString refusal; // what a refusal is reported as, before the receiver's words
        QString reads; // what an accepted reading is reported as, before the text
    };
    const Route routes[] {
        {readXdgEmail(sent.handoffArguments), QStringLiteral("the email app refuses it: "), {}},
        {readPortalEmail(sent.portalArguments), QStringLiteral("the portal refuses it: "),
            QStringLiteral("through the portal: ")},
    };
    // Passes when every route passes; the detail is the first failing route's, else the first's.
    const auto judge = [&routes](const QString &name, const auto &test) {
        // Stays empty until a route has been judged. The first pass is kept as the detail, and a
        // later failure overwrites it and ends the loop.
        std::optional<std::pair<bool, QString>> shown;
        for (const Route &route : routes) {
            if (!route.read.error.isEmpty()) {
                shown = {false, route.refusal + route.read.error};
                break;
            }
            auto [passes, detail] = test(route.read);
            // Options the portal passed over don't fail the check, but they are added to the
            // detail so they can be seen in the report.
            if (!route.read.ignored.isEmpty())
                detail += QStringLiteral(" (passed over: %1)").arg(listText(route.read.ignored));
            if (!passes) {
                shown = {false, route.reads + detail};
                break;
            }
            if (!shown)
                shown = {true, route.reads + detail};
        }
        // shown holds a value by now: routes has two entries, and each turn of the loop either
        // breaks with a failure or leaves a pass behind.
        check(name, shown->first, shown->second);
    };
    judge(QStringLiteral("with the address, subject and message"),
        [&expected](const HandoffReading &read) {
            // Recipients and subject must be equal, so an extra recipient or a display name left
            // in the address fails. For the body a fragment is enough, since the rest comes from
            // the template.
            return std::pair {read.recipients == QStringList {expected.recipient}
                    && read.subject == expected.subject && read.body.contains(expected.bodyPart),
                emailMessageText(EmailMessage {read.recipients, read.subject, read.body})};
        });
    judge(QStringLiteral("and the PDF of this invoice attached, only that"),
        [&expected](const HandoffReading &read) {
            QStringList names;
            for (const QString &file : read.attachments)
                names.append(QFileInfo(file).fileName());
            // The list is tested first because constFirst needs an element. Without an attachment
            // the text stays empty and the detail says "no PDF".
            const QString text = read.attachments.isEmpty()
                ? QString()
                : SelfCheckPdfReader::fromFile(read.attachments.constFirst()).text();
            // The size test comes first, so names.constFirst is reached only when there is one
            // name. Reading the number and "Rechnung" out of the PDF shows that the attachment is
            // this invoice and not just a file with the right name; case is ignored, so a heading
            // in capitals passes too.
            return std::pair {read.attachments.size() == 1 && names.constFirst() == expected.pdfName
                    && text.contains(expected.number)
                    && text.contains(QStringLiteral("Rechnung"), Qt::CaseInsensitive),
                listText(names) + QStringLiteral(": ")
                    + (text.isEmpty() ? QStringLiteral("no PDF") : text.left(60))};
        });
}

namespace {

// What the family records, in the order a passing run records it.
QStringList emailChecks()
{
    // These strings repeat the names given to check, expectContains, shortcutCheck and judge, so
    // rename them in both places. Names recorded only when a run breaks off, such as "the email
    // sheet opens", are not listed.
    return {
        QStringLiteral("a new German invoice for Müller GmbH is open"),
        QStringLiteral("the editor's Email button starts an email, saving the document first"),
        QStringLiteral("the PDF is attached"),
        QStringLiteral("the sheet says what's being emailed"),
        QStringLiteral("the subject is German, from the template"),
        QStringLiteral("and names the attachment"),
        QStringLiteral("a draft can be marked as sent"),
        QStringLiteral("it goes to the first contact person"),
        QStringLiteral("whose name is in the greeting"),
        QStringLiteral("the client's general address is offered too"),
        QStringLiteral("choosing Ravik greets Ravik"),
        QStringLiteral("typing in the message changes the email"),
        QStringLiteral("after that, choosing someone keeps your text"),
        QStringLiteral("a wrong address is pointed out"),
        QStringLiteral("and blocks making the email"),
        QStringLiteral("your desktop can hand an email with this PDF to your email app"),
        QStringLiteral("with the address, subject and message"),
        QStringLiteral("and the PDF of this invoice attached, only that"),
        QStringLiteral("the sheet closes"),
        QStringLiteral("the invoice is marked as sent, and saved"),
        QStringLiteral("Document › Email… is Ctrl+Shift+M"),
        QStringLiteral("a quote's email says until when it's valid"),
        QStringLiteral("when the email app can't make it, nothing changes"),
        QStringLiteral("and the sheet says why"),
        QStringLiteral("unticking Mark as sent leaves the status alone"),
        QStringLiteral("your own template is used"),
        QStringLiteral("Cancel closes without making an email"),
    };
}

} // namespace

// Runs the stages one after the other, and returns early where a missing client, session, sheet or
// composition would leave the rest nothing to work on. subjects is taken by value, so it lives in
// the coroutine's frame across the awaits. Whatever may vanish during an await is held by
// QPointer, shared pointer or ID and tested again afterwards.
QCoro::Task<> checkEmail(Subjects subjects)
{
    declare(emailChecks());
    DocumentsModel *const documents = subjects.documents;
    Business *const business = subjects.business;
    QWidget *const window = subjects.window;
    Context *const context = business ? business->managedObjectContext() : nullptr;
    Client *const found
        = context && documents ? clientNamed(context, QStringLiteral("Müller GmbH")) : nullptr;
    if (!found) {
        check(QStringLiteral("there's a client to email"), false, QString());
        co_return;
    }
    // Gives the client two contact persons and a general address, so the recipient list has three
    // known entries, and sets German, which the new invoice is expected to take over.
    found->setEmail(emailClientAddress);
    ContactPerson *first = found->addContact();
    first->setName(emailFirstName);
    first->setEmail(emailFirstAddress);
    ContactPerson *second = found->addContact();
    second->setName(emailSecondName);
    second->setEmail(emailSecondAddress);
    found->setLanguageCode(QStringLiteral("de"));
    try {
        context->save();
    } catch (const StoreError &) {
        // The autosaver tries again; the family works on the main context either way.
    }
    // The ID is what gets carried through the awaits; liveRecord turns it back into a client for
    // the invoice here and for the quote later.
    const ObjectID clientID = found->objectID();
    // Has to be empty before the first send: the checks below read "nothing recorded" as blocked
    // and a size of one as the invoice's email.
    recordedEmails().clear();
    Navigator *const navigator
        = subjects.scene.environment ? subjects.scene.environment->navigator() : nullptr;
    if (navigator)
        navigator->setSection(SidebarSection::invoices);

    // ---- the invoice through the editor's Email button
    const QPointer<DocumentSession> session
        = documents->newDocument(DocumentKind::invoice, liveRecord<Client>(context, clientID));
    if (!session || !session->document() || session->document()->sortedItems().isEmpty()) {
        check(QStringLiteral("a new German invoice for Müller GmbH is open"), false,
            documents->saveFailureText());
        co_return;
    }
    LineItem *line = session->document()->sortedItems().constFirst();
    line->setTitle(QStringLiteral("Beratung"));
    // 100000 minor units are 1,000.00 €, and 1900 basis points add 19 %, or 190.00 €. That makes
    // the "1.190,00 €" the message is checked for, so change these numbers together with the
    // greeting.
    line->setUnitPriceMinorUnits(100000);
    line->setVatBasisPoints(1900);
    const QUuid invoiceID = session->document()->uuid();
    // The session can be deleted while this waits. The QPointer then reads as null, which is why
    // it is tested again before use.
    co_await sleep(milliseconds(400));
    if (!session)
        co_return;
    const DocumentLanguage invoiceLanguage = session->document()->language();
    // The session must still be unsaved here, or the next check couldn't show that pressing Email
    // is what saves it.
    check(QStringLiteral("a new German invoice for Müller GmbH is open"),
        invoiceLanguage == DocumentLanguage::german && session->isNew(), rawValue(invoiceLanguage));

    (void)Accessibility::press(QStringLiteral("Email"), window);
    const bool composing
        = co_await waitUntil([documents] { return documents->composition() != nullptr; });
    // Shares ownership, so the composition outlives the awaits below even if the model lets go of
    // it. The cast gives null for a composition of another kind.
    std::shared_ptr<EmailComposition> composition
        = std::dynamic_pointer_cast<EmailComposition>(documents->sharedComposition());
    if (!composing || !composition) {
        check(QStringLiteral("the editor's Email button starts an email"), false, QString());
        co_return;
    }
    check(QStringLiteral("the editor's Email button starts an email, saving the document first"),
        session && !session->isNew() && !session->hasChanges(), QString());

    const QString number = composition->document().number();
    const bool opened = co_await waitUntil([window] { return sheet(window) != nullptr; });
    const QPointer<QWidget> shown = sheet(window);
    if (!opened || !shown) {
        check(QStringLiteral("the email sheet opens"), false, QString());
        co_return;
    }
    // A plain pointer for the polling lambdas. It is valid as long as composition holds its share,
    // so it must not be used after the reset further down.
    const EmailComposition *const held = composition.get();
    const bool attached = co_await waitUntil(
        [held] { return !held->attachments().isEmpty(); }, emailAttachmentWait);
    check(QStringLiteral("the PDF is attached"), attached, composition->failure());

    const QString pdfName = PDFExport::fileName(composition->document(), *business);
    // Written out by hand and not filled from the template, so a changed default subject or
    // business name shows up as a failure here.
    const QString subject
        = QStringLiteral("Rechnung ") + number + QStringLiteral(" von Northwind Studio");
    {
        const QStringList texts = Accessibility::texts(shown);
        // The sheet's own words are expected in English, while the subject below is German: the
        // interface and the email's text don't share a language.
        expectContains(texts, QStringLiteral("Email Invoice ") + number,
            QStringLiteral("the sheet says what's being emailed"));
        expectContains(texts, subject, QStringLiteral("the subject is German, from the template"));
        expectContains(texts, pdfName, QStringLiteral("and names the attachment"));
        expectContains(
            texts, QStringLiteral("Mark as sent"), QStringLiteral("a draft can be marked as sent"));
    }
    check(QStringLiteral("it goes to the first contact person"),
        composition->to() == emailFirstAddress, composition->to());
    // Covers the salutation, the number and the formatted total in one prefix. The amount and the
    // euro sign are joined by a no-break space, so an ordinary space there would fail the
    // comparison.
    const QString greeting = emailGreetingOf(emailFirstName)
        + QStringLiteral("\n\nanbei erhalten Sie die Rechnung ") + number
        + QStringLiteral(" über 1.190,00\u00A0€");
    check(QStringLiteral("whose name is in the greeting"), composition->body().startsWith(greeting),
        composition->body().left(90));
    QStringList offered;
    for (const EmailRecipient &recipient : composition->recipients())
        offered.append(recipient.address);
    // Compares the whole list, so order and duplicates count: contact persons first, then the
    // client's general address. The choices by index below rely on this order.
    check(QStringLiteral("the client's general address is offered too"),
        offered == QStringList {emailFirstAddress, emailSecondAddress, emailClientAddress},
        listText(offered));
    snapshot(shown, QStringLiteral("email-sheet"));

    const QString ravikGreeting = emailGreetingOf(emailSecondName);
    if (composition->recipients().size() >= 2)
        composition->choose(composition->recipients().at(1));
    check(QStringLiteral("choosing Ravik greets Ravik"),
        composition->to() == emailSecondAddress && composition->body().startsWith(ravikGreeting),
        composition->body().left(30));

    const QPointer<QWidget> message = textView(QStringLiteral("Message"), shown);
    // Waits until the view shows the second greeting before adding text. Typing earlier could
    // build on the message that still greets the first contact, and the checks below expect the
    // edited text to start with Ravik's greeting.
    if (message) {
        co_await waitUntil([&message, &ravikGreeting] {
            return message && Typing::editorText(message).startsWith(ravikGreeting);
        });
        if (message)
            Typing::appendText(message, QStringLiteral("\n\nPS: Schöne Grüße an das Team."));
    }
    const bool typed = co_await waitUntil(
        [held] { return held->body().endsWith(QStringLiteral("Schöne Grüße an das Team.")); });
    check(QStringLiteral("typing in the message changes the email"), typed, QString());

    // Goes back to the first contact after the edit. The address has to change while the body
    // keeps Ravik's greeting and the PS, which shows that an edited message is no longer
    // rewritten.
    if (!composition->recipients().isEmpty())
        composition->choose(composition->recipients().at(0));
    check(QStringLiteral("after that, choosing someone keeps your text"),
        composition->to() == emailFirstAddress && composition->body().startsWith(ravikGreeting)
            && composition->body().contains(QStringLiteral("PS:")),
        QString());

    co_await waitUntil([&shown] { return shown && Typing::field(shown, emailFirstAddress); });
    if (QLineEdit *to = shown ? Typing::field(shown, emailFirstAddress) : nullptr) {
        const QPointer<QLineEdit> toField = to;
        // Puts one good and one bad address in the field, so the warning has to name the bad part
        // and a valid neighbour must not be enough to send.
        Typing::replace(to, emailFirstAddress + QStringLiteral(", ravik"));
        const QString pointedOut = QStringLiteral("“ravik” isn't an email address.");
        const bool warned = co_await waitUntil(
            [&shown, &pointedOut] { return shown && emailTextsHold(shown, pointedOut); });
        check(QStringLiteral("a wrong address is pointed out"), warned, QString());
        // Sending is attempted only if canSend already says no. It must then return false and
        // record nothing; if canSend were true, a real attempt could add an email and upset the
        // count checked later.
        bool blocked = !composition->canSend();
        if (blocked)
            blocked = !(co_await documents->sendEmail()) && recordedEmails().isEmpty();
        check(QStringLiteral("and blocks making the email"), blocked, QString());
        // Corrects the field using the "Name <address>" form. The hand-off is later compared with
        // the bare address, so this also shows that the name is taken off. The field is held by
        // QPointer because the awaits above may have replaced it.
        if (toField) {
            Typing::replace(
                toField, emailFirstName + QStringLiteral(" <") + emailFirstAddress + u'>');
        }
    } else {
        check(QStringLiteral("the To field can be edited"), false, QString());
    }
    check(QStringLiteral("your desktop can hand an email with this PDF to your email app"),
        MailHandoff::canCompose(composition->message(), composition->attachments()),
        QStringLiteral("no email app set up"));
    // Lets the corrected address reach the composition before the button is pressed; until then
    // sending is still blocked.
    co_await waitUntil([held] { return held->canSend(); });

    // ---- Create Email hands it to the recorder
    co_await sleep(milliseconds(300));
    // Looks the sheet up afresh, since the widget found at the start may be gone, and falls back
    // to that one, which is null if it was deleted.
    QWidget *target = sheet(window) ? sheet(window) : shown.data();
    bool pressed = target && Accessibility::pressContaining(QStringLiteral("Create Email"), target);
    const bool recorded
        = co_await waitUntil([] { return !recordedEmails().isEmpty(); }, std::chrono::seconds(2));
    // Presses a second time only if nothing has been recorded and the sheet is still up. Exactly
    // one email is wanted below, so a repeat after a successful press would turn a pass into a
    // failure.
    if (!recorded && recordedEmails().isEmpty() && sheet(window)) {
        co_await sleep(milliseconds(500));
        target = sheet(window);
        pressed = target && Accessibility::pressContaining(QStringLiteral("Create Email"), target);
    }
    const bool one = co_await waitUntil([] { return recordedEmails().size() == 1; });
    if (!one || recordedEmails().isEmpty()) {
        const QString failure = composition->failure();
        check(QStringLiteral("Create Email hands the email over"), false,
            QStringLiteral("pressed %1, can send %2, to %3, %4")
                .arg(pressed ? QStringLiteral("true") : QStringLiteral("false"),
                    composition->canSend() ? QStringLiteral("true") : QStringLiteral("false"),
                    composition->to(),
                    failure.isEmpty() ? QStringLiteral("nothing recorded") : failure));
        co_return;
    }
    // The PS fragment was typed by hand, so finding it proves that the edited body is handed over
    // and not a freshly filled template.
    checkHandedOver(recordedEmails().constFirst(),
        {emailFirstAddress, subject, QStringLiteral("PS: Schöne Grüße"), pdfName, number});
    // Gives up this function's share now that the email is out. held points at the same object and
    // has no use after this line.
    composition.reset();
    const bool closed
        = co_await waitUntil([documents, window] { return emailSheetGone(documents, window); });
    check(QStringLiteral("the sheet closes"), closed, QString());
    {
        // Looks the invoice up by ID instead of trusting the composition's copy of events. A
        // status of sent isn't enough: the time of sending must be set and the session must have
        // no unsaved changes.
        const Document *invoice = documents->document(invoiceID);
        check(QStringLiteral("the invoice is marked as sent, and saved"),
            invoice && invoice->status() == DocumentStatus::sent && invoice->sentAt() && session
                && !session->hasChanges(),
            invoice ? statusName(invoice->status()) : QStringLiteral("no invoice found"));
    }

    // ---- a quote through Document › Email…
    documents->close();
    // A plain pointer is enough here because nothing is awaited before close(), and it isn't used
    // after that. The ID is what later steps go by.
    DocumentSession *const quoteSession
        = documents->newDocument(DocumentKind::quote, liveRecord<Client>(context, clientID));
    if (!quoteSession || quoteSession->document()->sortedItems().isEmpty())
        co_return;
    quoteSession->document()->setLanguage(DocumentLanguage::english);
    LineItem *quoteLine = quoteSession->document()->sortedItems().constFirst();
    quoteLine->setTitle(QStringLiteral("Workshop"));
    quoteLine->setUnitPriceMinorUnits(50000);
    (void)documents->save();
    const QUuid quoteID = quoteSession->document()->uuid();
    documents->close();
    if (navigator)
        navigator->setSection(SidebarSection::quotes);
    // The editor is closed, so the menu command has to take its document from this selection.
    documents->setSelection({quoteID});
    co_await sleep(milliseconds(300));

    // Triggers the real menu action. If the item can't be found, nothing is triggered, the wait
    // below runs out and the failure is recorded there.
    if (const std::optional<MenuItem> item
        = menuItem(QStringLiteral("Email…"), QStringLiteral("Document"))) {
        shortcutCheck(QStringLiteral("Document › Email… is Ctrl+Shift+M"), item->action,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
        item->menu->actions().at(item->index)->trigger();
    }
    // Compares the document's ID as well, so a composition left over from the invoice can't pass
    // for the quote's.
    const bool quoting = co_await waitUntil([documents, &quoteID] {
        return documents->composition() && documents->composition()->documentID() == quoteID;
    });
    std::shared_ptr<EmailComposition> quote
        = std::dynamic_pointer_cast<EmailComposition>(documents->sharedComposition());
    if (!quoting || !quote) {
        check(QStringLiteral("Email… emails the selected quote"), false, QString());
        co_return;
    }
    const EmailComposition *const quoteHeld = quote.get();
    co_await waitUntil(
        [quoteHeld] { return !quoteHeld->attachments().isEmpty(); }, emailAttachmentWait);
    // A "{" left in the body would mean a placeholder such as "{name}" wasn't filled in.
    check(QStringLiteral("a quote's email says until when it's valid"),
        quote->subject().startsWith(QStringLiteral("Quote "))
            && quote->body().contains(QStringLiteral("valid until"))
            && !quote->body().contains(u'{'),
        quote->body());

    // ---- an email app that fails, then one sent without marking it sent
    emailFailure()
        = std::make_exception_ptr(MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp));
    // A hand-off left failing would fail every e-mail after this family.
    const PutBack handoffWorks([] { emailFailure() = nullptr; });
    {
        // Sends through the model while the hand-off is set to fail. It must report false, leave
        // the quote a draft and keep the composition, because the same one is sent again below.
        const bool answered = co_await documents->sendEmail();
        const Document *stillDraft = documents->document(quoteID);
        check(QStringLiteral("when the email app can't make it, nothing changes"),
            !answered && stillDraft && stillDraft->status() == DocumentStatus::draft
                && documents->composition(),
            QString());
    }
    if (sheet(window)) {
        const QString why = QStringLiteral("couldn't find an email app");
        const bool said
            = co_await waitUntil([window, &why] { return emailSheetSays(window, why); });
        check(QStringLiteral("and the sheet says why"), said, QString());
    }
    // Cleared by hand because the next send has to succeed. The PutBack above covers the ways out
    // of the function before this point.
    emailFailure() = nullptr;
    quote->setMarkAsSent(false);
    {
        // Success and an unchanged draft status are both required; without the first, a failed
        // send would look just like an unticked box.
        const bool answered = co_await documents->sendEmail();
        const Document *stillDraft = documents->document(quoteID);
        check(QStringLiteral("unticking Mark as sent leaves the status alone"),
            answered && stillDraft && stillDraft->status() == DocumentStatus::draft, QString());
    }
    quote.reset();

    // ---- a credit note with a text of the user's, cancelled
    const QList<Document *> creditNotes = documents->documents({DocumentKind::creditNote});
    if (creditNotes.isEmpty())
        co_return;
    const Document *creditNote = creditNotes.constFirst();
    const QUuid creditNoteID = creditNote->uuid();
    const DocumentLanguage creditLanguage = creditNote->language();
    // The document's name comes in the credit note's own language, but " for " is literal text of
    // the template set below, so it stays English. Number 7 for Müller GmbH gives the translated
    // name followed by "7 for Müller GmbH". Without a client the end stays blank.
    const QString expectedSubject
        = DocumentStrings(creditLanguage)[DocumentStrings::Key::creditNote] + u' '
        + creditNote->number() + QStringLiteral(" for ")
        + (creditNote->client() ? creditNote->client()->displayName() : QString());
    // Stored before email() is called, so the new composition can pick it up. It stays in place
    // until restoreDefault below; any early return added in between has to restore it too.
    EmailTemplates::set(
        {QStringLiteral("{document} {number} for {client}"), QStringLiteral("Hello {name}")},
        EmailKind::creditNote, creditLanguage, context);
    documents->email(creditNoteID);
    co_await waitUntil([window] { return sheet(window) != nullptr; });
    // Fetched after the wait and used without another await, so a plain pointer will do. A null
    // one fails the check instead of being read.
    const EmailComposition *custom = emailComposition(documents);
    check(QStringLiteral("your own template is used"),
        custom && custom->subject() == expectedSubject, custom ? custom->subject() : QString());

    // Earlier sends are still in the list, so cancelling is judged by the count staying the same
    // and not by an empty list.
    const qsizetype count = recordedEmails().size();
    if (QWidget *cancelling = sheet(window))
        (void)Accessibility::press(QStringLiteral("Cancel"), cancelling);
    const bool cancelled
        = co_await waitUntil([documents, window] { return emailSheetGone(documents, window); });
    check(QStringLiteral("Cancel closes without making an email"),
        cancelled && recordedEmails().size() == count, QString());

    EmailTemplates::restoreDefault(EmailKind::creditNote, creditLanguage, context);
    if (navigator)
        navigator->setSection(SidebarSection::invoices);
}

// Edits the invoice template in the settings window and follows each change from the field to the
// store and back to the example text. It expects the default text at the start and restores it at
// the end. Without a window or a context it returns without recording anything.
QCoro::Task<> checkEmailTab(QWidget *settingsWindow, Business *business)
{
    Context *const context = business ? business->managedObjectContext() : nullptr;
    if (!settingsWindow || !context)
        co_return;
    QWidget *const window = settingsWindow;
    const DocumentLanguage language = business->language();
    const EmailKind kind = EmailKind::invoice;
    // Serves three purposes: its subject is how the field is found, it is the source of the first
    // example, and it is what Restore Default has to bring back.
    const EmailText defaults = EmailTemplates::defaultText(kind, language);

    QStringList texts = Accessibility::texts(window);
    expectContains(texts, QStringLiteral("Insert Placeholder"),
        QStringLiteral("Email has placeholders to insert"));
    expectContains(
        texts, QStringLiteral("Default text"), QStringLiteral("and starts from the default text"));
    // Worked out once and used for the default and the changed subject, so both examples are
    // filled from the same values.
    const EmailPlaceholderValues samples
        = EmailDraft::sampleValues(kind, language, *business, QDateTime::currentDateTimeUtc());
    expectContains(texts, EmailDraft::fill(defaults, samples).subject,
        QStringLiteral("and shows an example with the placeholders filled in"));

    // The field is found by the text it shows, so a template that was already customized leads to
    // the failure below, not to an edit of the wrong field.
    QLineEdit *const subjectField = Typing::field(window, defaults.subject);
    if (!subjectField) {
        check(QStringLiteral("the subject can be edited"), false,
            QStringLiteral("no field showing ") + defaults.subject);
        co_return;
    }
    const QString typedSubject = QStringLiteral("{document} {number}, thank you!");
    Typing::replace(subjectField, typedSubject);
    // Waits for the stored template to hold the typed text with its placeholders unfilled. That
    // shows the edit is saved as a template and not as the filled example.
    const bool subjectKept = co_await waitUntil([context, language, &typedSubject] {
        return EmailTemplates::text(EmailKind::invoice, language, context).subject == typedSubject;
    });
    check(QStringLiteral("a changed subject is kept as yours"),
        subjectKept && EmailTemplates::isCustomized(kind, language, context),
        EmailTemplates::text(kind, language, context).subject);

    const QString example
        = EmailDraft::fill(EmailTemplates::text(kind, language, context), samples).subject;
    const bool follows
        = co_await waitUntil([window, &example] { return emailTextsHold(window, example); });
    check(QStringLiteral("the example follows"), follows, example);
    // The texts are a list taken at one moment, so they have to be read again after the edit.
    texts = Accessibility::texts(window);
    expectContains(
        texts, QStringLiteral("Your text"), QStringLiteral("and it says it's your text"));

    if (QWidget *const editor = textView(QStringLiteral("Message"), window)) {
        const QString typedBody = QStringLiteral("Hi {name},\n\nHere's {number}.");
        Typing::replaceText(editor, typedBody);
        const bool bodyKept = co_await waitUntil([context, language, &typedBody] {
            return EmailTemplates::text(EmailKind::invoice, language, context).body == typedBody;
        });
        check(QStringLiteral("a changed message is kept as yours"), bodyKept,
            EmailTemplates::text(kind, language, context).body);
        // The store already holds the new body. The pause gives the window time to react to that
        // change, so the check after it would catch a refresh that overwrites the editor or puts
        // the old subject back.
        co_await sleep(milliseconds(500));
        const QString shownBody = Typing::editorText(editor);
        check(QStringLiteral("and the editor still shows what you typed"),
            shownBody == typedBody && Typing::field(window, typedSubject), shownBody);
    } else {
        check(QStringLiteral("the message can be edited"), false,
            QStringLiteral("no Message text view"));
    }

    snapshot(window, QStringLiteral("settings-email"));
    (void)Accessibility::press(QStringLiteral("Restore Default"), window);
    // Being no longer customized is the signal to go on; the check then compares the whole text
    // with the defaults, which covers subject and body together.
    const bool restored = co_await waitUntil([context, language] {
        return !EmailTemplates::isCustomized(EmailKind::invoice, language, context);
    });
    check(QStringLiteral("Restore Default brings back the default"),
        restored && EmailTemplates::text(kind, language, context) == defaults, QString());
    const QString defaultSubject = defaults.subject;
    // The store and the window are checked separately: restored text could be saved while the
    // field still shows the old subject.
    const bool shownAgain = co_await waitUntil(
        [window, &defaultSubject] { return Typing::field(window, defaultSubject) != nullptr; });
    check(QStringLiteral("and the editor shows it again"), shownAgain, QString());
}

} // namespace SelfCheck
