/*
 * Drives one monthly recurring invoice through the running app and records checks along the way.
 * checkRecurring() is a coroutine that acts through menus, the navigator and the documents model,
 * waits for the window to catch up, then compares the window's texts and the stored records with
 * what they should be. The stages build on each other: the template made at the start is later
 * saved, paused, ended and deleted, and its count and next date carry over, so the stages can't be
 * reordered. Records are kept by id across waits, and the guarded window pointer is tested again
 * after a wait before it is used.
 */
#include "app/selfcheck/SelfCheckRecurring.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "core/documents/DatePeriod.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringSchedule.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/RecurringText.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"

#include <QAction>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Compared exactly with client->name() in recurringClient(), so the client must exist under this
// very spelling before the family starts.
const QString recurringClientName = QStringLiteral("Müller GmbH");

// The Recurring list's table: the first table of two columns or more, depth first.
QTableView *tableView(QWidget *window)
{
    if (!window)
        return nullptr;
    // Held in a named std::function because the lambda calls itself, which a lambda stored with
    // auto can't do by name.
    const std::function<QTableView *(QWidget *)> search = [&search](QWidget *view) {
        auto *table = qobject_cast<QTableView *>(view);
        // A table without a model, or with a single column, is passed over, but its children are
        // still searched.
        if (table && table->model() && table->model()->columnCount() >= 2)
            return table;
        for (QObject *child : view->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child)) {
                if (QTableView *found = search(widget))
                    return found;
            }
        }
        // The cast gives this return the same type as the others; a plain nullptr would conflict
        // with them when the lambda's return type is deduced.
        return static_cast<QTableView *>(nullptr);
    };
    return search(window);
}

// Menu commands a family may find missing; menuItem() has recorded that.
void triggerMenuItem(const QString &item, const QString &menu)
{
    // Without a match nothing is triggered and the caller carries on, so its next wait or check
    // shows the failure.
    if (const std::optional<MenuItem> found = menuItem(item, menu))
        found->action->trigger();
}

void showSection(DocumentsModel &documents, SidebarSection section)
{
    if (Navigator *navigator = documents.navigator())
        navigator->setSection(section);
}

Client *recurringClient(Context *context)
{
    if (!context)
        return nullptr;
    try {
        for (Client *client : context->fetchAs<Client>({})) {
            // The first match wins if several clients share the name.
            if (client->name() == recurringClientName)
                return client;
        }
    } catch (const std::exception &) {
        // A failed fetch counts as no client.
    }
    return nullptr;
}

// The documents of the ids that still exist, oldest issue date first (none counts as oldest).
QList<Document *> madeInvoices(const DocumentsModel &documents, const QList<QUuid> &ids)
{
    QList<Document *> made;
    // An id whose record is gone gives null here and is dropped, so the result can be shorter than
    // the ids. The checks therefore compare its size as well.
    for (const QUuid &id : ids) {
        if (Document *document = documents.document(id))
            made.append(document);
    }
    // Stable, so invoices of the same issue date keep the order of their ids.
    std::stable_sort(made.begin(), made.end(), [](const Document *a, const Document *b) {
        return a->issueDate().value_or(QDateTime()) < b->issueDate().value_or(QDateTime());
    });
    return made;
}

// Turns records into ids that can outlast a co_await, after which madeInvoices() looks them up
// again.
QList<QUuid> uuidsOf(const QList<Document *> &documents)
{
    QList<QUuid> ids;
    for (const Document *document : documents)
        ids.append(document->uuid());
    return ids;
}

// Matches inside longer texts, where QStringList::contains() would need a whole text to be equal.
bool containsPart(const QStringList &texts, const QString &part)
{
    return std::any_of(
        texts.begin(), texts.end(), [&part](const QString &text) { return text.contains(part); });
}

} // namespace

// Moves to day 1 before adding months, so the step never lands on a day the target month lacks.
// For 31 May and -3 it takes 1 May, then 1 February, and returns the start of that day. The
// calendar goes into both QDate steps, so year, month and first day are counted in the same
// calendar throughout.
QDateTime monthStart(const QDateTime &today, int months, const DayCalendar &calendar)
{
    const QDate day = calendar.day(today);
    const QCalendar &dates = calendar.calendar();
    const QDate first(calendar.year(day), calendar.month(day), 1, dates);
    return calendar.startOfDay(first.addMonths(months, dates));
}

namespace {

// What the family records, in the order a passing run records it.
QStringList recurringChecks()
{
    // These names have to equal the ones that checkRecurring() records, word for word, including
    // those it builds from a prefix and a label, such as "the editor has " with "Ends". A check
    // that is renamed, added or moved there needs the same change here. Names recorded just on an
    // early failure, such as "there's a client to bill", are not listed.
    return {
        QStringLiteral("Go › Recurring shows it"),
        QStringLiteral("it starts empty, and says what it's for"),
        QStringLiteral("it starts monthly on the 1st of next month, with no number"),
        QStringLiteral("the editor has Schedule"),
        QStringLiteral("the editor has Repeat every"),
        QStringLiteral("the editor has Next invoice"),
        QStringLiteral("the editor has Ends"),
        QStringLiteral("the editor has Make them"),
        QStringLiteral("the editor has Service period"),
        QStringLiteral("the editor has Create Invoice Now"),
        QStringLiteral("and no number or due date of its own"),
        QStringLiteral("a date that's come says it's due now"),
        QStringLiteral("saving makes the 3 invoices due"),
        QStringLiteral("dated the 1st of each month, due 14 days later"),
        QStringLiteral("billed for the month before, in German"),
        QStringLiteral("marked sent, numbered, linked back"),
        QStringLiteral("and the next one is next month"),
        QStringLiteral("the editor links the invoices it made, and shows the count and next date"),
        QStringLiteral("the Invoices list says what was made"),
        QStringLiteral("and lists them"),
        QStringLiteral("Dismiss hides the note"),
        QStringLiteral("an invoice says it was made from it"),
        QStringLiteral("the Recurring list shows Wartungsvertrag"),
        QStringLiteral("the Recurring list shows Every month on the 1st"),
        QStringLiteral("the Recurring list shows 3 of 6"),
        QStringLiteral("the Recurring list shows Active"),
        QStringLiteral("Create Invoice Now makes the next one today and opens it"),
        QStringLiteral("Pause pauses it"),
        QStringLiteral("and a paused one makes nothing"),
        QStringLiteral("the list says it's paused"),
        QStringLiteral("resumed, it makes the rest and ends after 6"),
        QStringLiteral("the list says it's ended"),
        QStringLiteral("an ended one makes nothing, even when asked"),
        QStringLiteral("deleting asks first"),
        QStringLiteral("deleting asks, and says the invoices stay"),
        QStringLiteral("deleting it keeps its invoices"),
    };
}

// Waits until the Recurring list shows the text. Made apart from the co_await, since GCC 12
// destroys a lambda temporary with a non-trivial capture twice when it stands in the awaited
// expression.
QCoro::Task<bool> listShows(const QPointer<QMainWindow> &window, const QString &text)
{
    // Both values are captured by copy, since the condition runs again after this function has
    // returned its task. A window destroyed meanwhile makes the QPointer null and the condition
    // false. The text must equal a whole entry.
    return waitUntil([window, text] {
        return window && Accessibility::tableTexts(window).contains(text);
    });
}

} // namespace

QCoro::Task<> checkRecurring(const Subjects &subjects)
{
    // Declared before the first early return, so a run that stops halfway has still named its full
    // list.
    declare(recurringChecks());
    DocumentsModel *const documents = subjects.documents;
    // The business's context comes first, then the documents model's. With neither it is null,
    // which recurringClient() answers with null, so the guard below ends the family.
    Context *const context = subjects.business ? subjects.business->managedObjectContext()
        : documents                            ? documents->context()
                                               : nullptr;
    if (!documents || !recurringClient(context)) {
        check(QStringLiteral("there's a client to bill"), false, QString());
        co_return;
    }
    const QPointer<QMainWindow> window = subjects.window;
    // For the waits' conditions, which must not capture the guarded pointer.
    QMainWindow *const shown = subjects.window;
    const DayCalendar calendar = DayCalendar::system();
    // Cut to the start of the day, because an issue date is compared with it for equality further
    // down.
    const QDateTime today = calendar.startOfDay(QDateTime::currentDateTime());
    // Months relative to today: on 15 June, month(0) is 1 June, month(-2) is 1 April and month(1)
    // is 1 July. The examples below use that day.
    const auto month = [&today, &calendar](int months) {
        return monthStart(today, months, calendar);
    };

    showSection(*documents, SidebarSection::recurring);
    co_await sleep(milliseconds(500));
    // The event loop runs during a wait, so the window may be gone afterwards. Tests like this one
    // end the family before a null window is used.
    if (!window)
        co_return;
    check(QStringLiteral("Go › Recurring shows it"),
        window->windowTitle() == QStringLiteral("Recurring"), window->windowTitle());
    expectContains(Accessibility::texts(window), QStringLiteral("No Recurring Invoices"),
        QStringLiteral("it starts empty, and says what it's for"));

    triggerMenuItem(QStringLiteral("New Recurring Invoice"), QStringLiteral("File"));
    const bool opened = co_await waitUntil([documents] {
        return documents->session() && documents->session()->document()
            && documents->session()->document()->kind() == DocumentKind::recurring;
    });
    // Covers a missing menu command too: nothing is triggered then, so no recurring document opens
    // and the wait runs out.
    if (!opened || !window) {
        check(QStringLiteral("File › New Recurring Invoice starts one"), false, QString());
        co_return;
    }
    // The id outlives the open session, so the template can be found again after close().
    const QUuid templateID = documents->session()->document()->uuid();
    // The open template, or once it was closed the saved one.
    const auto recurring = [documents, &templateID]() -> Document * {
        // While the template is open, the session's own document is read. After close(), or with
        // another document open, the model is asked by id. That may find nothing, so callers test
        // for null.
        DocumentSession *session = documents->session();
        if (session && session->document() && session->document()->uuid() == templateID)
            return session->document();
        return documents->document(templateID);
    };

    {
        const Document *made = recurring();
        const QString summary
            = made ? RecurringTemplate::schedule(*made).recurrenceSummary() : QString();
        // On 15 June a new template has to propose 1 July.
        check(QStringLiteral("it starts monthly on the 1st of next month, with no number"),
            made && made->nextIssueDate() == month(1)
                && summary == QStringLiteral("Every month on the 1st") && made->number().isEmpty(),
            summary);
    }
    co_await sleep(milliseconds(400));
    if (!window)
        co_return;

    const QStringList editorTexts = Accessibility::texts(window);
    for (const char *label : {"Schedule", "Repeat every", "Next invoice", "Ends", "Make them",
             "Service period", "Create Invoice Now"}) {
        const QString text = QString::fromUtf8(label);
        expectContains(editorTexts, text, QStringLiteral("the editor has ") + text);
    }
    expectLacks(editorTexts, QStringLiteral("Number"),
        QStringLiteral("and no number or due date of its own"));

    // Sets up a template with three invoices due: a unit price of 1500.00 at 19% VAT, billed for
    // the month before, ending after 6, the next one dated two months back. On 15 June the dates 1
    // April, 1 May and 1 June have come, so saving makes 3 and leaves 3 of the 6 for the later
    // stages.
    if (DocumentSession *session = documents->session()) {
        Document &made = *session->document();
        session->setClient(recurringClient(context));
        made.setTitle(QStringLiteral("Wartungsvertrag"));
        // A template without lines is left so; the line checks then fail.
        if (const QList<LineItem *> lines = made.sortedItems(); !lines.isEmpty()) {
            lines.first()->setTitle(QStringLiteral("Betreuung {month} {year}"));
            lines.first()->setUnitPriceMinorUnits(150000);
            lines.first()->setVatBasisPoints(1900);
        }
        RecurringTemplate::setBillingPeriod(made, BillingPeriod::past);
        // Makes the invoices come out as sent, which the status check after saving relies on.
        made.setRecurringCreatesSent(true);
        RecurringTemplate::setRecurrenceEnd(made, RecurrenceEnd::afterCount);
        made.setRecurrenceEndCount(6);
        RecurringTemplate::setNextIssueDate(made, month(-2), calendar);
    }
    co_await sleep(milliseconds(400));
    if (!window)
        co_return;

    expectContains(Accessibility::texts(window), QStringLiteral("Due now: made when you save."),
        QStringLiteral("a date that's come says it's due now"));
    snapshot(window, QStringLiteral("recurring-editor"));
    triggerMenuItem(QStringLiteral("Save"), QStringLiteral("File"));
    // The result of the wait is not kept, since the check below counts the invoices again and
    // fails by itself if they didn't arrive.
    co_await waitUntil([documents] { return documents->madeByRecurring().size() == 3; });
    if (!window)
        co_return;

    {
        const Document *made = recurring();
        // Two counts must agree: the invoices the model reports as made and the template's own
        // counter, which later stages carry on to 4 and 6.
        check(QStringLiteral("saving makes the 3 invoices due"),
            documents->madeByRecurring().size() == 3 && made && made->recurrenceCount() == 3,
            QStringLiteral("%1 made").arg(documents->madeByRecurring().size()));
    }
    // Kept by id: the records may go while the family waits.
    const QList<QUuid> madeIDs = uuidsOf(madeInvoices(*documents, documents->madeByRecurring()));
    // These pointers are used up to the next co_await; later stages call madeInvoices() with
    // madeIDs again.
    const QList<Document *> made = madeInvoices(*documents, madeIDs);

    {
        // Oldest first, to line up by index with the order madeInvoices() gives.
        const QList<QDateTime> expected {month(-2), month(-1), month(0)};
        QStringList shown;
        bool dated = made.size() == expected.size();
        for (qsizetype i = 0; i < made.size(); ++i) {
            const std::optional<QDateTime> issued = made[i]->issueDate();
            shown.append(issued ? QLocale().toString(calendar.day(*issued), QLocale::ShortFormat)
                                : QString());
            // value() gives an invalid date past the end of the list, so extra invoices can't
            // cause a read out of bounds. The due date is worked out from each invoice's own
            // payment terms: issued on 1 April with 14 days, it must be 15 April.
            dated = dated && issued && *issued == expected.value(i)
                && made[i]->dueDate() == calendar.addingDays(made[i]->paymentTermsDays(), *issued);
        }
        check(QStringLiteral("dated the 1st of each month, due 14 days later"), dated,
            listText(shown));
    }

    {
        const Document *first = made.value(0);
        // No invoice or no lines gives a null line, and the check then fails without reading
        // through a null pointer.
        const LineItem *line
            = first && !first->sortedItems().isEmpty() ? first->sortedItems().first() : nullptr;
        const QString title = line ? line->title() : QString();
        // The first invoice is dated 1 April and bills March, so its service period has to start
        // on month(-3), 1 March. The expected title is filled with that period and with German as
        // language and locale, so it doesn't depend on the system's own language.
        const QString expected = QStringLiteral("Betreuung ")
            + RecurringText::fill(QStringLiteral("{month} {year}"), month(-2),
                DatePeriod {month(-3), month(-3)}, DocumentLanguage::german,
                QLocale(QStringLiteral("de_DE")), calendar.timeZone());
        check(QStringLiteral("billed for the month before, in German"),
            line && title == expected && first->deliveryStart() == month(-3)
                && first->deliveryKind() == DeliveryKind::servicePeriod,
            title);
    }

    {
        // A set, so that a number used twice leaves fewer than 3 entries and fails the check.
        QSet<QString> numbers;
        bool linked = made.size() == 3;
        for (const Document *invoice : made) {
            numbers.insert(invoice->number());
            linked = linked && invoice->status() == DocumentStatus::sent
                && !invoice->number().isEmpty() && invoice->sourceDocumentID() == templateID;
        }
        check(QStringLiteral("marked sent, numbered, linked back"), linked && numbers.size() == 3,
            QString());
        // Read from the model by id, not through the session. With June's invoice made, the next
        // date has to be 1 July.
        const Document *saved = documents->document(templateID);
        check(QStringLiteral("and the next one is next month"),
            saved && saved->nextIssueDate() == month(1), QString());
    }

    {
        // The first text must match whole, while the second may stand inside a longer one.
        const bool linked = co_await waitUntil([shown] {
            const QStringList texts = Accessibility::texts(shown);
            return texts.contains(QStringLiteral("Made 3 invoices:"))
                && containsPart(texts, QStringLiteral("3 made so far"));
        });
        check(QStringLiteral("the editor links the invoices it made, and shows the count and "
                             "next date"),
            linked, QString());
    }
    if (!window)
        co_return;

    documents->close();
    showSection(*documents, SidebarSection::invoices);
    co_await sleep(milliseconds(600));
    if (!window)
        co_return;

    // Collected oldest first, because the note is compared as one sentence with the numbers in
    // that order, separated by a comma and a space and closed with a full stop.
    QStringList madeNumbers;
    for (const Document *invoice : madeInvoices(*documents, madeIDs))
        madeNumbers.append(invoice->number());
    expectContains(Accessibility::texts(window),
        QStringLiteral("3 invoices were made from your recurring invoices: ")
            + madeNumbers.join(QStringLiteral(", ")) + u'.',
        QStringLiteral("the Invoices list says what was made"));
    {
        const QStringList cells = Accessibility::tableTexts(window);
        // all_of() is true for an empty list, so the numbers are tested for emptiness first.
        check(QStringLiteral("and lists them"),
            !madeNumbers.isEmpty()
                && std::all_of(madeNumbers.begin(), madeNumbers.end(),
                    [&cells](const QString &number) { return cells.contains(number); }),
            QString());
    }
    snapshot(window, QStringLiteral("invoices-made-by-recurring"));
    (void)Accessibility::press(QStringLiteral("Dismiss"), window);
    // The result of the button press is dropped; that madeByRecurring() becomes empty is the proof
    // that Dismiss worked.
    const bool dismissed
        = co_await waitUntil([documents] { return documents->madeByRecurring().isEmpty(); });
    check(QStringLiteral("Dismiss hides the note"), dismissed, QString());
    if (!window)
        co_return;

    // Opens the oldest of the three. With none left the block is skipped, and its check isn't
    // recorded.
    if (Document *first = madeInvoices(*documents, madeIDs).value(0)) {
        documents->open(*first);
        co_await sleep(milliseconds(500));
        if (!window)
            co_return;
        expectContains(Accessibility::texts(window), QStringLiteral("Made from recurring invoice"),
            QStringLiteral("an invoice says it was made from it"));
        documents->close();
    }
    showSection(*documents, SidebarSection::recurring);
    co_await sleep(milliseconds(600));
    if (!window)
        co_return;

    {
        const QStringList cells = Accessibility::tableTexts(window);
        // "3 of 6" is the count after saving against the end set in the editor, so this has to run
        // before Create Invoice Now raises the count to 4.
        for (const char *expected :
            {"Wartungsvertrag", "Every month on the 1st", "3 of 6", "Active"}) {
            const QString text = QString::fromUtf8(expected);
            expectContains(cells, text, QStringLiteral("the Recurring list shows ") + text);
        }
    }
    snapshot(window, QStringLiteral("recurring-list"));

    {
        // Calls the model directly and keeps the id, since the record is looked up again after the
        // wait.
        const Document *now = documents->createInvoiceNow(templateID, QDateTime::currentDateTime());
        const QUuid nowID = now ? now->uuid() : QUuid();
        co_await sleep(milliseconds(500));
        if (!window)
            co_return;
        const Document *invoice = now ? documents->document(nowID) : nullptr;
        const Navigator *navigator = documents->navigator();
        const DocumentSession *session = documents->session();
        const Document *saved = documents->document(templateID);
        // An invoice made early takes the place of the next scheduled one: the counter goes from 3
        // to 4 and the next date from 1 July to 1 August, while the invoice itself is dated today.
        check(QStringLiteral("Create Invoice Now makes the next one today and opens it"),
            invoice && invoice->issueDate() == today && navigator
                && navigator->section() == SidebarSection::invoices && session
                && session->document() && session->document()->uuid() == nowID && saved
                && saved->recurrenceCount() == 4 && saved->nextIssueDate() == month(2),
            QString());
    }

    documents->close();
    documents->togglePause(templateID);
    {
        const Document *saved = documents->document(templateID);
        check(QStringLiteral("Pause pauses it"),
            saved
                && RecurringTemplate::schedule(*saved).recurringState(calendar)
                    == RecurringState::paused,
            QString());
    }
    // By 1 November the dates from 1 August on would have come, so an empty result shows that the
    // pause holds them back.
    check(QStringLiteral("and a paused one makes nothing"),
        documents->runRecurring(month(5)).isEmpty(), QString());
    showSection(*documents, SidebarSection::recurring);
    // The outcome of this wait is dropped, as the table is read again below and that reading
    // records the check.
    QCoro::Task<bool> paintedPaused = listShows(window, QStringLiteral("Paused"));
    co_await std::move(paintedPaused);
    if (!window)
        co_return;

    expectContains(Accessibility::tableTexts(window), QStringLiteral("Paused"),
        QStringLiteral("the list says it's paused"));
    documents->togglePause(templateID);
    {
        // Running up to 1 June of the next year covers 11 monthly dates from 1 August on, but 4 of
        // the 6 are used up. So 2 more are made, for 1 August and 1 September, and the state turns
        // to ended.
        const qsizetype more = documents->runRecurring(month(12)).size();
        const Document *saved = documents->document(templateID);
        check(QStringLiteral("resumed, it makes the rest and ends after 6"),
            more == 2 && saved && saved->recurrenceCount() == 6
                && RecurringTemplate::schedule(*saved).recurringState(calendar)
                    == RecurringState::ended,
            QStringLiteral("%1 more").arg(more));
    }
    QCoro::Task<bool> paintedEnded = listShows(window, QStringLiteral("Ended"));
    co_await std::move(paintedEnded);
    if (!window)
        co_return;

    expectContains(Accessibility::tableTexts(window), QStringLiteral("Ended"),
        QStringLiteral("the list says it's ended"));
    // createInvoiceNow() has to return null here, although it is asked directly and not by the
    // schedule.
    check(QStringLiteral("an ended one makes nothing, even when asked"),
        !documents->createInvoiceNow(templateID, QDateTime::currentDateTime()), QString());
    // The Dismiss check ties the note to this list, so emptying it leaves no note behind when the
    // family ends.
    documents->setMadeByRecurring({});
    // Selected so that the menu command has the template to delete.
    documents->setSelection({templateID});
    co_await sleep(milliseconds(300));
    if (!window)
        co_return;

    if (QTableView *table = tableView(window))
        table->setFocus(Qt::OtherFocusReason);
    triggerMenuItem(QStringLiteral("Delete"), QStringLiteral("Edit"));
    const bool fromMenu
        = co_await waitUntil([shown] { return sheet(shown) != nullptr; }, milliseconds(2000));
    bool asked = fromMenu;
    // If the menu brings up no sheet within two seconds, the model is asked directly, so that the
    // deletion stages can still run. The check's detail tells which way it went.
    if (!fromMenu) {
        documents->requestDelete({templateID});
        asked = co_await waitUntil([shown] { return sheet(shown) != nullptr; });
    }
    if (!window)
        co_return;
    check(QStringLiteral("deleting asks first"),
        asked && documents->pendingDeletion() == QList<QUuid> {templateID},
        QStringLiteral("from Edit › Delete: ")
            + (fromMenu ? QStringLiteral("true") : QStringLiteral("false")));
    // The sheet is looked up again, and just when a wait saw one. Without it nothing is pressed,
    // and the wait for the deletion below runs out.
    if (QWidget *confirmation = asked ? sheet(window) : nullptr) {
        expectContains(Accessibility::texts(confirmation),
            QStringLiteral("No more invoices are made from it. The invoices it already made are "
                           "kept."),
            QStringLiteral("deleting asks, and says the invoices stay"));
        (void)Accessibility::press(QStringLiteral("Delete"), confirmation);
    }
    // Waits for the store to hold no recurring template at all, so one left by something else
    // would fail this check. The context can't be null here, because recurringClient() found a
    // client in it.
    const bool gone
        = co_await waitUntil([context] { return RecurringInvoices::all(context).isEmpty(); });
    {
        // Looks at the three invoices from saving, not at the one made on request or the last two.
        // The size is compared as well, since none_of() is true for an empty list. Each must have
        // lost its link to the deleted template.
        const QList<Document *> kept = madeInvoices(*documents, madeIDs);
        const bool unlinked = std::none_of(kept.begin(), kept.end(),
            [](const Document *invoice) { return invoice->sourceDocument() != nullptr; });
        check(QStringLiteral("deleting it keeps its invoices"),
            gone && kept.size() == 3 && unlinked,
            QStringLiteral("%1 left").arg(RecurringInvoices::all(context).size()));
    }
    showSection(*documents, SidebarSection::invoices);
}

} // namespace SelfCheck
