/*
 * Drives one overdue invoice through its payment life in the running app and records a named check
 * after each step. checkPayments is one long coroutine: it makes the invoice, pays part of it,
 * sends two reminders, marks it paid and unpaid, then deletes a payment and a reminder, so each
 * stage builds on the amounts and records the one before left. Input goes partly through the
 * window's buttons and fields and partly straight to the documents model, and the results are read
 * from both, as well as from the PDFs and the recorded emails. Between steps it waits for a
 * condition or sleeps briefly, because the window and the attachments catch up later. The small
 * helpers before it turn model state into comparable values and failure details.
 */
#include "app/selfcheck/SelfCheckPayments.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckPDF.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/LateFees.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/values/Money.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/pdf/PDFExport.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

#include <chrono>
#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Reminder letters and invoices are PDFs rendered for real, one after the other.
constexpr milliseconds paymentsAttachmentWait {15000};

// Drops the folders, so that attachments can be compared by name wherever the files were written.
// The order is kept, and the checks count on it: the letter comes first, the invoice second.
QStringList paymentsFileNames(const QStringList &files)
{
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).fileName());
    return names;
}

// The detail shown with a failed reminder check. The fee is in minor units, so a five euro fee
// reads 500, and a missing reminder reads "none".
QString paymentsReminderText(const std::optional<ReminderDetails> &reminder)
{
    if (!reminder)
        return QStringLiteral("none");
    return QStringLiteral("{level: %1, fee: %2, payBy: %3}")
        .arg(QString::number(rawValue(reminder->level)), QString::number(reminder->fee),
            reminder->payBy.toString(Qt::ISODate));
}

// Minor units in the order of sortedPayments. A null document gives an empty list, which differs
// from the amounts expected here, so a lost invoice fails its check instead of being dereferenced.
QList<qint64> paymentAmounts(const Document *document)
{
    QList<qint64> amounts;
    if (document) {
        for (const Payment *payment : document->sortedPayments())
            amounts.append(payment->amountMinorUnits());
    }
    return amounts;
}

// Whether preparing has ended with exactly these files in this order. Comparing the whole list
// means that a set left from an earlier choice of level or invoice doesn't pass.
bool paymentsPrepared(const EmailComposition *composition, const QStringList &names)
{
    return !composition->isPreparing() && paymentsFileNames(composition->attachments()) == names;
}

// Looks at the count alone, so it can't tell a reminder letter from a Mahnung. It fits where the
// level hasn't just changed; after a change of level, paymentsLetterIs is the one to wait for.
bool paymentsTwoAttached(const EmailComposition *composition)
{
    return !composition->isPreparing() && composition->attachments().size() == 2;
}

// Whether preparing has ended and the first attachment has this name. The empty list is ruled out
// before constFirst, which needs an element; what follows the letter isn't looked at.
bool paymentsLetterIs(const EmailComposition *composition, const QString &name)
{
    const QStringList names = paymentsFileNames(composition->attachments());
    return !composition->isPreparing() && !names.isEmpty() && names.constFirst() == name;
}

// The detail shown with a failed QR check: the whole text of the code, or "no QR" when none was
// read.
QString paymentsQRText(const std::optional<QString> &code)
{
    return code.value_or(QStringLiteral("no QR"));
}

} // namespace

// Counts in calendar days from the start of the day, not in hours, so the time of the run and a
// clock change don't shift the result. With now on 10 March of a common year, the issue date is 29
// January, the due date 12 February and payBy 17 March. A day the calendar can't give falls back
// to today.
PaymentsCheckDates paymentsCheckDates(const QDateTime &now, const DayCalendar &calendar)
{
    PaymentsCheckDates dates;
    dates.today = calendar.startOfDay(now);
    dates.issue = calendar.addingDays(-40, dates.today).value_or(dates.today);
    dates.due = calendar.addingDays(-26, dates.today).value_or(dates.today);
    dates.payBy = calendar.addingDays(7, dates.today).value_or(dates.today);
    return dates;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList paymentsChecks()
{
    // Each string is spelled as in the check below that records it, so a renamed check has to
    // change in both places. Four names are left out on purpose of the order above, since they are
    // recorded just when a step fails: the missing client, the payment sheet that doesn't open,
    // and the two reminders that don't start. A run that returns early records fewer than these.
    return {
        QStringLiteral("the editor says what's due"),
        QStringLiteral("and how late it is"),
        QStringLiteral("an overdue invoice offers a reminder"),
        QStringLiteral("it starts with what's due"),
        QStringLiteral("and says so"),
        QStringLiteral("a typed amount is read"),
        QStringLiteral("and the sheet says what stays open"),
        QStringLiteral("Record Payment records it"),
        QStringLiteral("and saves the invoice, still open"),
        QStringLiteral("the editor shows what's paid and due"),
        QStringLiteral("and the payment"),
        QStringLiteral("the invoice PDF shows what's paid and still due"),
        QStringLiteral("and its QR code pays the rest"),
        QStringLiteral("a first reminder has no late fee and gives 7 days"),
        QStringLiteral("it attaches the reminder letter and the invoice"),
        QStringLiteral("its email is the German reminder with the amount due"),
        QStringLiteral("the letter says Zahlungserinnerung and what's due"),
        QStringLiteral("and its QR code pays what's due"),
        QStringLiteral("the sheet says what's due and how late"),
        QStringLiteral("a second reminder adds the €5 late fee"),
        QStringLiteral("and its letter is a Mahnung"),
        QStringLiteral("without the invoice, only the letter goes"),
        QStringLiteral("Create Email hands over the reminder with both PDFs"),
        QStringLiteral("and the reminder is recorded on the invoice"),
        QStringLiteral("the editor lists the reminder"),
        QStringLiteral("the next one is a second reminder with the €5 fee"),
        QStringLiteral("it's sent and its fee is owed"),
        QStringLiteral("the list shows what's still due"),
        QStringLiteral("and which reminder was last"),
        QStringLiteral("the list's footer adds up what's open"),
        QStringLiteral("Mark as Paid records what's still due"),
        QStringLiteral("Mark as Unpaid asks first, since payments would go"),
        QStringLiteral("and says what's removed"),
        QStringLiteral("confirming removes them"),
        QStringLiteral("a payment from the editor is saved"),
        QStringLiteral("its delete button takes it back"),
        QStringLiteral("a reminder's delete button takes it back"),
    };
}

} // namespace

QCoro::Task<> checkPayments(Subjects subjects)
{
    // Comes before the first early return, so the list is declared even when the family can't go
    // on.
    declare(paymentsChecks());
    DocumentsModel *const documents = subjects.documents;
    Business *const business = subjects.business;
    QWidget *const window = subjects.window;
    Context *const context = business ? business->managedObjectContext() : nullptr;
    // Without a documents model the client stays null too, so the one test below covers both.
    Client *const client
        = documents ? clientNamed(context, QStringLiteral("Müller GmbH")) : nullptr;
    if (!client) {
        check(QStringLiteral("there's a client to invoice"), false, QString());
        co_return;
    }
    // The amounts expected further down rest on these four settings: the first reminder costs
    // nothing, the second adds 500 minor units, and both give 7 days to pay. They are set before
    // the invoice exists, so everything after works under them.
    LateFees::setKind(*business, LateFeeKind::fixed);
    business->setLateFeeMinorUnits(500);
    LateFees::setStartLevel(*business, ReminderLevel::second);
    business->setReminderPaymentDays(7);
    // The wait after the first Create Email looks for exactly one recorded email, so those left by
    // earlier checks have to go first.
    recordedEmails().clear();
    // Taken once and kept for the whole run, so the dates put on the invoice and the payBy
    // expected later come from the same day.
    const PaymentsCheckDates dates
        = paymentsCheckDates(QDateTime::currentDateTimeUtc(), DayCalendar::system());
    Navigator *const navigator
        = subjects.scene.environment ? subjects.scene.environment->navigator() : nullptr;
    if (navigator)
        navigator->setSection(SidebarSection::invoices);

    DocumentSession *const made = documents->newDocument(DocumentKind::invoice, client);
    // The line item is needed because constFirst is called on the list below, and constFirst must
    // not be called on an empty list.
    if (!made || made->document()->sortedItems().isEmpty())
        co_return;
    // A QPointer turns null when the session is destroyed, so the later checks can test it after
    // waits in which the editor may have closed.
    const QPointer<DocumentSession> session = made;
    Document *const draft = made->document();
    draft->setIssueDate(dates.issue);
    draft->setDueDate(dates.due);
    LineItem *line = draft->sortedItems().constFirst();
    line->setTitle(QStringLiteral("Workshop"));
    // 1,000.00 net at 1900 basis points, which is 19 %, adds 190.00 VAT and makes 1,190.00. That
    // is the 119000 minor units the checks below start from.
    line->setUnitPriceMinorUnits(100000);
    line->setVatBasisPoints(1900);
    (void)documents->save();
    // Comes after the dates and the price are set and saved, and acts on the document open in the
    // editor. The status it sets is the one the later checks expect to find as sent.
    documents->applyToOpenDocument(StatusAction::markSent);
    // Copies that outlast the draft pointer. The checks after each step look the invoice up again
    // by its id instead of holding on to the object across the waits.
    const QUuid id = draft->uuid();
    const QString number = draft->number();
    const QString currency = draft->currencyCode();
    // Formats with the app's default locale, so the expected text follows the system the check
    // runs on. It suits what the window shows; the German emails and PDFs are compared with fixed
    // text such as "690,00" instead.
    const auto T = [&currency](qint64 minorUnits) {
        return Money(minorUnits, currency).formatted(QLocale());
    };
    // Gives the event loop time to show the sent invoice before its texts are read once for the
    // next three checks.
    co_await sleep(milliseconds(500));

    QStringList texts = Accessibility::texts(window);
    expectContains(texts, QStringLiteral("Nothing paid yet: ") + T(119000) + QStringLiteral(" due"),
        QStringLiteral("the editor says what's due"));
    // The 26 is the distance between the due date and today in paymentsCheckDates; changing one
    // means changing the other, here and in the reminder sheet's text.
    expectContains(
        texts, QStringLiteral("· 26 days overdue"), QStringLiteral("and how late it is"));
    expectContains(texts, QStringLiteral("Send Payment Reminder…"),
        QStringLiteral("an overdue invoice offers a reminder"));

    // ---- a part payment through the Record Payment sheet
    (void)Accessibility::press(QStringLiteral("Record Payment…"), window);
    // Waits for both the sheet and its draft, since the steps below use one to type and the other
    // to read the value back.
    const bool sheetOpened = co_await waitUntil(
        [window, documents] { return sheet(window) && documents->paymentDraft(); });
    // Both can be destroyed while this coroutine waits, hence the QPointers and the null tests
    // inside the lambdas below.
    const QPointer<QWidget> paymentSheet = sheet(window);
    const QPointer<PaymentDraft> payment = documents->paymentDraft();
    if (!sheetOpened || !paymentSheet || !payment) {
        check(QStringLiteral("Record Payment… opens a sheet"), false, QString());
        co_return;
    }
    check(QStringLiteral("it starts with what's due"),
        payment->amount() == 119000 && payment->amountDue() == 119000,
        QString::number(payment->amount()));
    expectContains(Accessibility::texts(paymentSheet),
        T(119000) + QStringLiteral(" is due: this pays the invoice in full."),
        QStringLiteral("and says so"));
    // Editing ends when the field loses the focus, which only a field of the active window has;
    // without a window manager the sheet becomes active a moment after it shows.
    paymentSheet->activateWindow();
    co_await waitUntil(
        [&paymentSheet] { return paymentSheet && QApplication::activeWindow() == paymentSheet; });
    // Finds the field by the text it holds, the full amount due as the locale writes it for
    // editing. This has to run while the draft still has its starting amount.
    if (QLineEdit *amount = Typing::field(
            paymentSheet, Money(119000, QStringLiteral("EUR")).editingText(QLocale()))) {
        // What is typed is in whole units of the currency: "500" becomes 50000 minor units in the
        // draft.
        Typing::replace(amount, QStringLiteral("500"));
        amount->clearFocus();
    }
    const bool read
        = co_await waitUntil([&payment] { return payment && payment->amount() == 50000; });
    check(QStringLiteral("a typed amount is read"), read,
        payment ? QString::number(payment->amount()) : QString());
    // 119000 less the typed 50000 leaves 69000. The whole sentence has to match, so this also
    // checks that the sheet follows the typed amount.
    const QString staysOpen = T(119000) + QStringLiteral(" is due: ") + T(69000)
        + QStringLiteral(" stays open after this.");
    const bool saysOpen = co_await waitUntil([&paymentSheet, &staysOpen] {
        return paymentSheet && Accessibility::texts(paymentSheet).contains(staysOpen);
    });
    check(QStringLiteral("and the sheet says what stays open"), saysOpen, QString());
    snapshot(paymentSheet, QStringLiteral("record-payment"));
    if (paymentSheet)
        (void)Accessibility::press(QStringLiteral("Record Payment"), paymentSheet);
    // Both have to be gone before the invoice is read, as the sheet and the draft need not
    // disappear in the same moment.
    const bool recorded = co_await waitUntil(
        [window, documents] { return !documents->paymentDraft() && !sheet(window); });
    {
        const Document *invoice = documents->document(id);
        check(QStringLiteral("Record Payment records it"),
            recorded && paymentAmounts(invoice) == QList<qint64> {50000}, QString());
        // 50000 of 119000 doesn't settle the invoice, so its status has to stay sent. No changes
        // left in the session shows that the payment was saved and not just added.
        check(QStringLiteral("and saves the invoice, still open"),
            session && !session->hasChanges() && invoice
                && invoice->status() == DocumentStatus::sent
                && invoice->cachedPaidMinorUnits() == 50000,
            QString());
    }
    // The payments sit at the editor's end, below the fold once the business's details fill the
    // header; only what is on screen can be read.
    scrollToBottom(window);
    (void)co_await waitUntil([window] {
        return anyContains(Accessibility::texts(window), QStringLiteral("Bank transfer"));
    });
    // Read again after scrolling, because the earlier texts come from before the payment and from
    // another part of the editor.
    texts = Accessibility::texts(window);
    expectContains(texts,
        T(50000) + QStringLiteral(" of ") + T(119000) + QStringLiteral(" paid, ") + T(69000)
            + QStringLiteral(" due"),
        QStringLiteral("the editor shows what's paid and due"));
    expectContains(texts, QStringLiteral("Bank transfer"), QStringLiteral("and the payment"));

    if (const Document *invoice = documents->document(id)) {
        // Stays empty when rendering throws, and then the reader below doesn't open and both
        // checks are skipped.
        QByteArray bytes;
        try {
            bytes = co_await PDFExport::render(*invoice, *business);
        } catch (const std::exception &) {
            // Without a PDF its two checks are left out.
        }
        const SelfCheckPdfReader pdf(bytes);
        if (pdf.isOpen()) {
            const QString text = pdf.text();
            // The labels and the amount are expected in German whatever the app's locale, so the
            // remaining 69000 is looked for as "690,00".
            check(QStringLiteral("the invoice PDF shows what's paid and still due"),
                text.contains(QStringLiteral("Bereits bezahlt"))
                    && text.contains(QStringLiteral("Offener Betrag"))
                    && text.contains(QStringLiteral("690,00")),
                text.right(300));
            const std::optional<QString> code = scanQR(pdf);
            // The payment code writes the amount with the currency in front and a dot, so the same
            // 69000 reads "EUR690.00" here and "690,00" in the printed text.
            check(QStringLiteral("and its QR code pays the rest"),
                code && code->contains(QStringLiteral("EUR690.00")), paymentsQRText(code));
        }
    }

    // ---- the first reminder, through the editor
    (void)Accessibility::press(QStringLiteral("Send Payment Reminder…"), window);
    const bool reminding = co_await waitUntil(
        [documents] { return documents->composition() && documents->composition()->reminder(); });
    // Shares ownership, so the composition stays alive through the waits below even if the model
    // lets go of it. The cast gives null for another kind of composition, which counts as not
    // started.
    std::shared_ptr<EmailComposition> reminder
        = std::dynamic_pointer_cast<EmailComposition>(documents->sharedComposition());
    if (!reminding || !reminder) {
        check(QStringLiteral("Send Payment Reminder… starts a reminder"), false, QString());
        co_return;
    }
    // A plain pointer for the lambdas. It is good for as long as the shared pointer above is held,
    // so it must not be used after the reset below.
    const EmailComposition *const composing = reminder.get();
    // The result of the wait isn't kept: if the files don't come in time, the check of their names
    // fails and lists what is there.
    co_await waitUntil(
        [composing] { return paymentsTwoAttached(composing); }, paymentsAttachmentWait);
    {
        const std::optional<ReminderDetails> details = reminder->reminder();
        // The fee starts at the second level, so it is 0 here, and payBy is today plus the 7 days
        // set at the start.
        check(QStringLiteral("a first reminder has no late fee and gives 7 days"),
            details && details->level == ReminderLevel::first && details->fee == 0
                && details->payBy == dates.payBy,
            paymentsReminderText(details));
    }
    // The three file names expected below. The letter's first word depends on the level,
    // Zahlungserinnerung for the first and Mahnung for the second, which is how a letter of the
    // wrong level is noticed.
    const QString letter
        = QStringLiteral("Zahlungserinnerung ") + number + QStringLiteral(" - Müller GmbH.pdf");
    const QString invoiceFile
        = QStringLiteral("Rechnung ") + number + QStringLiteral(" - Müller GmbH.pdf");
    const QString secondLetter
        = QStringLiteral("Mahnung ") + number + QStringLiteral(" - Müller GmbH.pdf");
    check(QStringLiteral("it attaches the reminder letter and the invoice"),
        paymentsFileNames(reminder->attachments()) == QStringList {letter, invoiceFile},
        listText(paymentsFileNames(reminder->attachments())));
    // The amount is followed by a no-break space before the euro sign; an ordinary space in this
    // text would not match.
    check(QStringLiteral("its email is the German reminder with the amount due"),
        reminder->subject() == QStringLiteral("Zahlungserinnerung zur Rechnung ") + number
            && reminder->body().contains(QStringLiteral(
                "Bitte überweisen Sie den offenen Betrag von 690,00\u00A0€ bis zum ")),
        reminder->body().left(200));
    if (!reminder->attachments().isEmpty()) {
        // Reads the file as it would be attached. The letter is the first attachment, as the check
        // of the names has just tested.
        const SelfCheckPdfReader pdf
            = SelfCheckPdfReader::fromFile(reminder->attachments().constFirst());
        if (pdf.isOpen()) {
            const QString text = pdf.text();
            check(QStringLiteral("the letter says Zahlungserinnerung and what's due"),
                text.contains(QStringLiteral("Zahlungserinnerung"), Qt::CaseInsensitive)
                    && text.contains(QStringLiteral("Rechnungsbetrag"))
                    && text.contains(QStringLiteral("Offener Betrag"))
                    && text.contains(QStringLiteral("690,00")) && pdf.pageCount() == 1,
                text.left(300));
            const std::optional<QString> code = scanQR(pdf);
            check(QStringLiteral("and its QR code pays what's due"),
                code && code->contains(QStringLiteral("EUR690.00")), paymentsQRText(code));
        }
    }
    // If no sheet is up, its check isn't recorded and the run goes on.
    if (QWidget *shown = sheet(window)) {
        expectContains(Accessibility::texts(shown),
            T(69000) + QStringLiteral(" due, 26 days overdue."),
            QStringLiteral("the sheet says what's due and how late"));
        snapshot(shown, QStringLiteral("reminder-sheet"));
    }

    // Changes the level on the open composition. The fee, the subject and the body are checked
    // straight away, while the letter has to be made anew and is waited for.
    reminder->setReminderLevel(ReminderLevel::second);
    {
        const std::optional<ReminderDetails> details = reminder->reminder();
        // 69000 still open plus the 500 fee is 69500, so the body has to say "695,00".
        check(QStringLiteral("a second reminder adds the €5 late fee"),
            details && details->fee == 500
                && reminder->subject() == QStringLiteral("Mahnung zur Rechnung ") + number
                && reminder->body().contains(QStringLiteral("695,00")),
            reminder->subject());
    }
    // Waits for the letter's name and not for two files, because there are two attachments both
    // before and after the change.
    const bool mahnung = co_await waitUntil(
        [composing, &secondLetter] { return paymentsLetterIs(composing, secondLetter); },
        paymentsAttachmentWait);
    check(QStringLiteral("and its letter is a Mahnung"), mahnung,
        listText(paymentsFileNames(reminder->attachments())));
    // Back to the first level, which is the one to be sent. If this stayed at second, the recorded
    // level and the amounts checked later would be different.
    reminder->setReminderLevel(ReminderLevel::first);
    reminder->setAttachesInvoice(false);
    const QStringList letterOnly {letter};
    // The list must be the first level's letter and nothing else, so neither the Mahnung nor the
    // pair of files from before passes.
    const bool alone = co_await waitUntil(
        [composing, &letterOnly] { return paymentsPrepared(composing, letterOnly); },
        paymentsAttachmentWait);
    check(QStringLiteral("without the invoice, only the letter goes"), alone,
        listText(paymentsFileNames(reminder->attachments())));
    // Put back because the email handed over below is expected to carry two attachments.
    reminder->setAttachesInvoice(true);
    co_await waitUntil(
        [composing] { return paymentsTwoAttached(composing); }, paymentsAttachmentWait);
    co_await sleep(milliseconds(300));
    if (QWidget *shown = sheet(window))
        (void)Accessibility::pressContaining(QStringLiteral("Create Email"), shown);
    const bool handed = co_await waitUntil([] { return recordedEmails().size() == 1; });
    // constFirst is reached only when the wait has found exactly one email, so the list isn't
    // empty there.
    check(QStringLiteral("Create Email hands over the reminder with both PDFs"),
        handed && recordedEmails().constFirst().attachments.size() == 2,
        QString::number(recordedEmails().size()) + QStringLiteral(" emails"));
    // Gives up this share, so the composition can be destroyed once the model drops it, which the
    // next line waits for.
    reminder.reset();
    const bool sent = co_await waitUntil([documents] { return !documents->composition(); });
    {
        const Document *invoice = documents->document(id);
        QList<ReminderLevel> levels;
        if (invoice) {
            for (const Reminder *each : invoice->sortedReminders())
                levels.append(each->reminderLevel());
        }
        // Exactly one reminder of the first level: trying the second level in the sheet must leave
        // no record. The status stays sent, as a reminder isn't a payment.
        check(QStringLiteral("and the reminder is recorded on the invoice"),
            sent && levels == QList<ReminderLevel> {ReminderLevel::first} && session
                && !session->hasChanges() && invoice->status() == DocumentStatus::sent,
            QString());
    }
    // The reminders sit at the editor's end, below the fold once the business's details fill
    // the header; only what is on screen can be read.
    scrollToBottom(window);
    (void)co_await waitUntil([window] {
        return anyContains(Accessibility::texts(window), QStringLiteral("Payment Reminder"));
    });
    expectContains(Accessibility::texts(window), QStringLiteral("Payment Reminder"),
        QStringLiteral("the editor lists the reminder"));

    // ---- the second reminder, through the Document menu
    documents->close();
    co_await sleep(milliseconds(300));
    // With the editor closed, the selected row tells the menu command which invoice is meant, so
    // the selection comes before the trigger.
    documents->setSelection({id});
    // If the menu has no such item, nothing is triggered; the wait below then runs out and the
    // failure is recorded there.
    if (const std::optional<MenuItem> item
        = menuItem(QStringLiteral("Send Reminder…"), QStringLiteral("Document")))
        item->menu->actions().at(item->index)->trigger();
    // No level is chosen here. Second has to follow by itself from the first reminder already
    // recorded on the invoice.
    const bool second = co_await waitUntil([documents] {
        const EmailComposing *now = documents->composition();
        return now && now->reminder() && now->reminder()->level == ReminderLevel::second;
    });
    reminder = std::dynamic_pointer_cast<EmailComposition>(documents->sharedComposition());
    if (!second || !reminder) {
        check(QStringLiteral("Send Reminder… sends the next level"), false,
            paymentsReminderText(reminder ? reminder->reminder() : std::nullopt));
        co_return;
    }
    // The invoice still has 69000 open, and the new fee of 500 makes 69500.
    check(QStringLiteral("the next one is a second reminder with the €5 fee"),
        reminder->reminder() && reminder->reminder()->fee == 500
            && reminder->reminderAmountDue() == 69500,
        QString());
    const EmailComposition *const next = reminder.get();
    co_await waitUntil([next] { return paymentsTwoAttached(next); }, paymentsAttachmentWait);
    co_await sleep(milliseconds(300));
    if (QWidget *shown = sheet(window))
        (void)Accessibility::pressContaining(QStringLiteral("Create Email"), shown);
    // Released before the wait, as with the first reminder; the plain pointer next isn't used
    // after this.
    reminder.reset();
    const bool owed = co_await waitUntil([documents] { return !documents->composition(); });
    {
        const Document *invoice = documents->document(id);
        // Now the fee is stored on the invoice and not just offered in the sheet. The total is 500
        // because the first reminder added nothing.
        check(QStringLiteral("it's sent and its fee is owed"),
            owed && invoice && invoice->cachedLateFeesMinorUnits() == 500
                && invoice->cachedAmountDueMinorUnits() == 69500,
            QString());
    }
    // Lets the list take up the new amount and reminder before its rows are read.
    co_await sleep(milliseconds(400));

    // ---- the invoice list, Mark as Paid and Unpaid
    const QStringList rows = Accessibility::tableTexts(window);
    expectContains(
        rows, T(69500) + QStringLiteral(" due"), QStringLiteral("the list shows what's still due"));
    expectContains(
        rows, QStringLiteral("2nd reminder"), QStringLiteral("and which reminder was last"));
    expectContains(Accessibility::texts(window), QStringLiteral("Open:"),
        QStringLiteral("the list's footer adds up what's open"));
    snapshot(window, QStringLiteral("invoices-with-payments"));

    // Works on the list's invoice by id, with no editor open.
    documents->apply(StatusAction::markPaid, {id});
    {
        const Document *paid = documents->document(id);
        // The second payment covers the fee as well: 50000 and 69500 make 119500, which is the
        // invoice's 119000 plus 500.
        check(QStringLiteral("Mark as Paid records what's still due"),
            paid && paymentAmounts(paid) == QList<qint64> {50000, 69500}
                && paid->status() == DocumentStatus::paid && paid->cachedAmountDueMinorUnits() == 0,
            QString());
    }
    // Has to stop at a question, since two payments are at stake. Until it is confirmed, the
    // invoice stays paid and both payments stay counted in the pending request.
    documents->apply(StatusAction::markUnpaid, {id});
    {
        const Document *asked = documents->document(id);
        check(QStringLiteral("Mark as Unpaid asks first, since payments would go"),
            documents->pendingUnpaid() && documents->pendingUnpaid()->payments == 2 && asked
                && asked->status() == DocumentStatus::paid,
            QString());
    }
    if (co_await waitUntil([window] { return sheet(window) != nullptr; })) {
        if (QWidget *confirming = sheet(window)) {
            expectContains(Accessibility::texts(confirming),
                QStringLiteral("The 2 recorded payments are removed."),
                QStringLiteral("and says what's removed"));
            (void)Accessibility::press(QStringLiteral("Mark as Unpaid"), confirming);
        }
    }
    // The request is cleared once the sheet has been answered; the invoice is read after that, not
    // before.
    const bool confirmed
        = co_await waitUntil([documents] { return !documents->pendingUnpaid().has_value(); });
    {
        const Document *unpaid = documents->document(id);
        // The status goes back to sent, and both payments are gone, the typed one as well as the
        // one Mark as Paid added.
        check(QStringLiteral("confirming removes them"),
            confirmed && unpaid && unpaid->sortedPayments().isEmpty()
                && unpaid->status() == DocumentStatus::sent && unpaid->cachedPaidMinorUnits() == 0,
            QString());
    }

    // ---- a payment from the editor, and the rows' delete buttons
    const Document *reopened = documents->document(id);
    if (!reopened)
        co_return;
    documents->open(*reopened);
    co_await sleep(milliseconds(400));
    documents->recordPaymentForOpenDocument();
    // Fills in the draft directly this time, since typing into the sheet was checked above. The
    // amount set here replaces the one the draft starts with.
    if (PaymentDraft *editorPayment = documents->paymentDraft()) {
        editorPayment->setAmount(10000);
        editorPayment->setMethod(PaymentMethod::card);
    }
    {
        const bool confirmedPayment = documents->confirmPayment();
        const DocumentSession *open = documents->session();
        const Document *invoice = documents->document(id);
        // 10000 is the whole paid sum because the earlier payments were removed; any left over
        // would show up here.
        check(QStringLiteral("a payment from the editor is saved"),
            confirmedPayment && open && !open->hasChanges() && invoice
                && invoice->cachedPaidMinorUnits() == 10000,
            QString());
    }
    co_await sleep(milliseconds(400));
    (void)Accessibility::pressContaining(QStringLiteral("Delete payment of"), window);
    // The invoice is looked up anew on each try, and the payment counts as gone when the paid sum
    // is back to 0.
    const bool paymentGone = co_await waitUntil([documents, &id] {
        const Document *invoice = documents->document(id);
        return invoice && invoice->cachedPaidMinorUnits() == 0;
    });
    check(QStringLiteral("its delete button takes it back"), paymentGone, QString());
    (void)Accessibility::pressContaining(QStringLiteral("Delete Payment Reminder of"), window);
    // Two reminders were recorded, so one has to be left after the delete.
    const bool reminderGone = co_await waitUntil([documents, &id] {
        const Document *invoice = documents->document(id);
        return invoice && invoice->sortedReminders().size() == 1;
    });
    {
        const Document *invoice = documents->document(id);
        QStringList levels;
        if (invoice) {
            for (const Reminder *each : invoice->sortedReminders())
                levels.append(QString::number(each->level()));
        }
        // The deleted one has to be the first reminder: the one left is of the second level and
        // its 500 fee is still owed. constFirst is reached only after the wait has found one
        // reminder.
        check(QStringLiteral("a reminder's delete button takes it back"),
            reminderGone && invoice
                && invoice->sortedReminders().constFirst()->reminderLevel() == ReminderLevel::second
                && invoice->cachedLateFeesMinorUnits() == 500,
            u'[' + levels.join(QStringLiteral(", ")) + u']');
    }
    // The payments and reminders sit at the editor's end.
    scrollToBottom(window);
    snapshot(window, QStringLiteral("invoice-payments"));
    documents->close();
    // Comes last, because the reminders above need the fixed fee. The amount, the starting level
    // and the days to pay aren't changed back here.
    LateFees::setKind(*business, LateFeeKind::none);
}

} // namespace SelfCheck
