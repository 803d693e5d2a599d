/*
 * Drives time tracking through the app's own window as a user would and records a named check for
 * each expected result. The wider entry point gathers its subjects from the app's environment and
 * hands them to the narrower one, which sets known rates and then runs three stages in order: the
 * timer, two entries added by sheet, and invoicing. The stages share the tracker's entries, so the
 * first has to leave none behind and the third bills what the second added. Between steps the
 * coroutines pause to let the window catch up, so sheets are looked up again after a wait and
 * clients are carried as ids. A missing subject or a sheet that doesn't open ends the family early
 * with one failed check.
 */
#include "app/selfcheck/SelfCheckTime.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/QuietFetch.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/StoreError.h"
#include "core/values/Money.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/settings/GeneralForm.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/models/time/TimerSettings.h"
#include "ui/views/time/TrayTimerScene.h"

#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <QTimeZone>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Clients are matched by this exact name, and the sheet headings and the finished invoice are
// compared with it too.
const QString timeMainClient = QStringLiteral("Müller GmbH");

// The inserted entries' afternoon times lie clear of the night's clock changes, where a time of
// day can be skipped or repeated, so the zone's plain conversion is exact.
QDateTime timeOnDay(const DayCalendar &calendar, QDate day, QTime time)
{
    // The time of day is read in the calendar's own zone, the one that decides which day it is,
    // and only then turned into UTC.
    return QDateTime(day, time, calendar.timeZone()).toUTC();
}

// The documents model's clock comes first, so that "now" here is the moment the app itself works
// with.
QDateTime timeNow(const TimeSubjects &time)
{
    return time.documents ? time.documents->now() : QDateTime::currentDateTimeUtc();
}

// No document gives an empty list, so callers can pass a lookup that failed and the comparison
// simply doesn't match.
QStringList timeLineTitles(const Document *document)
{
    QStringList titles;
    if (document) {
        for (const LineItem *line : document->sortedItems())
            titles.append(line->title());
    }
    return titles;
}

// Failure detail for the drafted invoice, in raw units: a rate of 8000 with three and a half hours
// reads "rate 8000, total 28000: " and then the line's title, its details and 3500 × 8000.
QString draftedLines(const TimeInvoiceDraft &draft)
{
    QStringList lines;
    for (const TimeInvoicing::Line &line : draft.lines()) {
        // The numbers are made into strings first because the form of arg() that takes several
        // values at once takes strings. It fills all places in one pass, so a percent sign in a
        // title or in the details can't be mistaken for a place to fill.
        lines.append(QStringLiteral("\"%1\" (%2) %3 × %4")
                         .arg(line.title, line.details, QString::number(line.quantityThousandths),
                             QString::number(line.unitPriceMinorUnits)));
    }
    return QStringLiteral("rate %1, total %2: ")
               .arg(QString::number(draft.hourlyRate()), QString::number(draft.total()))
        + lines.join(QStringLiteral("; "));
}

// The summary is one text of the sheet, compared whole.
bool entrySheetShows(QWidget *window, const QString &text)
{
    // The sheet is looked up on each call, so this can be polled while the sheet is still opening
    // or has already gone.
    QWidget *shown = sheet(window);
    return shown && Accessibility::texts(shown).contains(text);
}

// Presses the entry sheet's "Add" and waits until the sheet's draft is gone.
QCoro::Task<bool> addTimeEntry(TimeTracker *tracker, QMainWindow *window)
{
    // Without a sheet nothing is pressed, and the answer then only tells whether a draft is still
    // open. A true answer therefore means "no draft is left", not that an entry was made; callers
    // look at the entries for that.
    if (QWidget *shown = sheet(window))
        Accessibility::press(QStringLiteral("Add"), shown);
    const bool closed = co_await waitUntil([tracker] { return !tracker->editing(); });
    co_return closed;
}

// The main client and another client with a name, held by id across the family's pauses.
struct TimeClients
{
    // Ids rather than pointers, because a client object may not outlast a pause; liveRecord turns
    // an id back into a client where one is needed.
    ObjectID main;
    ObjectID other;
};

// Takes the first client with the main name and the first one with a different, non-empty name.
// Answers nothing unless both exist, since the check that two clients can't share an invoice needs
// the pair.
std::optional<TimeClients> timeClients(Context *context)
{
    if (!context)
        return std::nullopt;
    FetchRequest request;
    request.entityName = QString::fromLatin1(Client::entityName);
    // A store that can't be read has no clients to track time for.
    const QList<Client *> clients = QuietFetch::all<Client>(context, request);
    const Client *main = nullptr;
    const Client *other = nullptr;
    // The request sets no order, so which other client is taken is open. A second client with the
    // main name is passed over by both branches and can't end up as the other one.
    for (const Client *client : clients) {
        if (!main && client->name() == timeMainClient)
            main = client;
        else if (!other && client->name() != timeMainClient && !client->name().isEmpty())
            other = client;
    }
    if (!main || !other)
        return std::nullopt;
    return TimeClients {main->objectID(), other->objectID()};
}

// Makes an entry directly in the context, without the sheet. It neither processes nor saves the
// change; the caller does what follows.
TimeEntry *insertTimeEntry(Context *context, Client *client, const QString &note,
    const QDateTime &start, const QDateTime &end)
{
    auto *entry = context->insertNew<TimeEntry>();
    entry->setClient(client);
    // An empty note is left unset instead of being stored as an empty text.
    if (!note.isEmpty())
        entry->setNote(note);
    entry->setStart(start);
    entry->setEnd(end);
    return entry;
}

// Stage one: the timer. Its failures are recorded and the family goes on.
QCoro::Task<> checkTimer(const TimeSubjects &time)
{
    // Works by pressing the buttons on screen and then polling the tracker, so each check covers
    // the way from the button to the model. The entry it makes is deleted at the end.
    TimeTracker *const tracker = time.tracker;
    QMainWindow *const window = time.window;
    time.navigator->setSection(SidebarSection::time);
    co_await sleep(milliseconds(500));

    check(QStringLiteral("Go › Time shows it"), window->windowTitle() == QStringLiteral("Time"),
        window->windowTitle());
    expectContains(Accessibility::texts(window), QStringLiteral("No Time Yet"),
        QStringLiteral("it starts empty, and says how to begin"));
    if (QLineEdit *note = noteField(window))
        Typing::replace(note, QStringLiteral("Kickoff call"));
    Accessibility::press(QStringLiteral("Start"), window);

    const bool started = co_await waitUntil([tracker] {
        return tracker->running() && tracker->running()->note() == QStringLiteral("Kickoff call");
    });
    check(QStringLiteral("Start starts the timer with the note"), started, QString());

    // Two seconds must have been counted within four, which leaves room for a slow start but not
    // for a timer that stands still.
    const bool ticked = co_await waitUntil(
        [tracker] { return tracker->elapsed() >= 2; }, milliseconds(seconds(4)));
    check(QStringLiteral("it ticks"), ticked, QStringLiteral("%1 s").arg(tracker->elapsed()));

    expectContains(Accessibility::texts(window),
        QStringLiteral("Timer ") + TimeMath::clock(tracker->elapsed()),
        QStringLiteral("the Time screen shows the running time"));
    // The title and the clock are read one after the other with no pause between them, so both
    // belong to nearly the same moment.
    const std::optional<QString> title = menuBarTitle(time.timer, time.settings);
    const QString clock = TimeMath::clock(tracker->elapsed());
    // The last two characters of the clock are cut off before comparing, so a tray title that is a
    // tick away from the tracker still matches while the rest agrees. No title at all fails the
    // check.
    check(QStringLiteral("the tray shows the running time"),
        title && title->contains(clock.chopped(2)), title.value_or(QStringLiteral("no tray item")));
    snapshot(window, QStringLiteral("time-running"));

    Accessibility::press(QStringLiteral("Stop"), window);
    const bool stopped = co_await waitUntil([tracker] { return !tracker->running(); });
    check(QStringLiteral("Stop stops it"), stopped, QString());
    // The timed entry is removed again because the next stage expects exactly one entry after its
    // first "Add", and its footer total leaves no room for a few extra seconds.
    const QList<TimeEntry *> made = tracker->entries(timeNow(time));
    if (!made.isEmpty())
        tracker->deleteEntries({made.first()->id()});
}

// Fills the open draft with one of the fixture's entries.
void fillTimeDraft(
    TimeEntryDraft *draft, Client *client, const QString &note, QDate day, QTime from, QTime to)
{
    // A draft has one day and two times. An end earlier than the start therefore means the
    // following day: 23:00 to 1:00 is two hours, not a negative time.
    draft->setClient(client);
    draft->setNote(note);
    draft->setDay(day);
    draft->setFrom(from);
    draft->setTo(to);
}

// Stage two: two entries added through the sheet. Answers false when the family can't go on.
QCoro::Task<bool> checkTimeEntries(
    const TimeSubjects &time, const ObjectID &clientID, QDate yesterday)
{
    TimeTracker *const tracker = time.tracker;
    Context *const context = tracker->context();
    QMainWindow *const window = time.window;
    tracker->addEntry(timeNow(time));
    // Both the sheet and the draft are waited for, since the steps below fill the draft and read
    // the sheet.
    const bool opened
        = co_await waitUntil([tracker, window] { return sheet(window) && tracker->editing(); });
    // Looked up after the wait, and tested together with the draft, so that nothing below works on
    // a sheet that has closed.
    QWidget *entrySheet = sheet(window);
    if (!opened || !entrySheet || !tracker->editing()) {
        check(QStringLiteral("Add Time Entry opens a sheet"), false, QString());
        co_return false;
    }
    fillTimeDraft(tracker->editing(), liveRecord<Client>(context, clientID),
        QStringLiteral("Workshop prep"), yesterday, QTime(9, 0), QTime(10, 20));
    expectContains(Accessibility::texts(entrySheet), QStringLiteral("Add Time Entry"),
        QStringLiteral("the sheet says what it's for"));
    const QString firstSummary = QStringLiteral("1:20 h.");
    const bool summed = co_await waitUntil(
        [window, &firstSummary] { return entrySheetShows(window, firstSummary); });
    // 9:00 to 10:20 shows as 1:20 h; the sheet gives the time as worked, while the rounding to
    // quarter hours shows in the footer and on the invoice.
    check(QStringLiteral("it adds up the time"), summed, QString());
    const bool added = co_await addTimeEntry(tracker, window);
    check(QStringLiteral("Add adds it"), added && tracker->entries(timeNow(time)).size() == 1,
        QString());

    tracker->addEntry(timeNow(time));
    co_await waitUntil([window] { return sheet(window) != nullptr; });
    // If the second sheet doesn't open, nothing is recorded here; the list checks below still look
    // for "Launch night" and its 2:00.
    if (tracker->editing() && sheet(window)) {
        fillTimeDraft(tracker->editing(), liveRecord<Client>(context, clientID),
            QStringLiteral("Launch night"), yesterday, QTime(23, 0), QTime(1, 0));
        const QString secondSummary = QStringLiteral("2:00 h, ending the next day.");
        const bool nextDay = co_await waitUntil(
            [window, &secondSummary] { return entrySheetShows(window, secondSummary); });
        check(QStringLiteral("past midnight it ends the next day"), nextDay, QString());
        co_await addTimeEntry(tracker, window);
    }
    co_await sleep(milliseconds(400));

    const QStringList table = Accessibility::tableTexts(window);
    // Each expected text also ends the name of its check, so a change here has to be made in
    // timeChecks() as well.
    for (const char *text : {"Workshop prep", "Launch night", "1:20", "2:00", "Unbilled"}) {
        const QString expected = QString::fromUtf8(text);
        expectContains(table, expected, QStringLiteral("the list shows ") + expected);
    }
    // 1:20 and 2:00 are 200 minutes, which round up to 210, or 3.5 hours; at 8000 an hour that is
    // 28000 minor units. The amount is formatted with the default locale, so the comparison holds
    // whatever language the run uses.
    expectContains(Accessibility::texts(window),
        Money(28000, QStringLiteral("EUR")).formatted(QLocale()),
        QStringLiteral("the footer adds up what's unbilled, rounded to 15 minutes"));
    snapshot(window, QStringLiteral("time-list"));
    co_return true;
}

// Stage three: invoicing the time, from the Time screen and from the editor.
QCoro::Task<> checkTimeInvoicing(
    const TimeSubjects &time, const TimeClients &clients, QDate yesterday)
{
    TimeTracker *const tracker = time.tracker;
    QMainWindow *const window = time.window;
    DocumentsModel *const documents = time.documents;
    Navigator *const navigator = time.navigator;

    // The whole list is selected, which at this point is the two entries for the main client.
    QSet<QUuid> all;
    for (const TimeEntry *entry : tracker->entries(timeNow(time)))
        all.insert(entry->id());
    tracker->setSelection(all);
    co_await sleep(milliseconds(300));

    // The screen's button ends in an ellipsis and the sheet's doesn't, so the two labels aren't
    // interchangeable. The result of the press is kept only for the failure detail.
    const bool pressed = Accessibility::press(QStringLiteral("Create Invoice…"), window);
    const bool opened
        = co_await waitUntil([tracker, window] { return tracker->invoicing() && sheet(window); });
    QWidget *invoiceSheet = sheet(window);
    if (!opened || !invoiceSheet || !tracker->invoicing()) {
        // The detail collects what tells the causes apart: whether the button was pressed, how
        // much was selected, the tracker's refusal if it gave one, and the window's texts that
        // mention an invoice.
        QStringList mentions;
        for (const QString &text : Accessibility::texts(window)) {
            if (text.contains(QStringLiteral("Invoice")))
                mentions.append(text);
        }
        const QString problem = tracker->invoicingProblem();
        check(QStringLiteral("Create Invoice… opens a sheet"), false,
            QStringLiteral("pressed %1, selected %2, problem %3, %4")
                .arg(pressed ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(tracker->selection().size())
                .arg(problem.isEmpty() ? QStringLiteral("none") : problem,
                    mentions.join(QStringLiteral(" | "))));
        co_return;
    }

    // The reference points into the tracker's draft and is used only up to the next pause, after
    // which the draft may be gone.
    const TimeInvoiceDraft &draft = *tracker->invoicing();
    const QList<TimeInvoicing::Line> drafted = draft.lines();
    // Quantities are in thousandths of an hour: 3500 × 8000 / 1000 = 28000. Both entries have to
    // end up in a single line.
    check(QStringLiteral("it bills the client's time at your rate"),
        draft.hourlyRate() == 8000 && drafted.size() == 1
            && drafted.first().title == QStringLiteral("Leistungen")
            && drafted.first().quantityThousandths == 3500 && draft.total() == 28000,
        draftedLines(draft));
    expectContains(Accessibility::texts(invoiceSheet),
        QStringLiteral("Invoice Time for ") + timeMainClient,
        QStringLiteral("the sheet names the client"));
    // The sheet lays its list out once it has shown; a picture before that has scroll bars.
    co_await sleep(milliseconds(300));
    if ((invoiceSheet = sheet(window)))
        snapshot(invoiceSheet, QStringLiteral("time-invoice-sheet"));

    Accessibility::press(QStringLiteral("Create Invoice"), invoiceSheet);
    // The section is part of the condition because the app was on Time when the button was
    // pressed; the switch to Invoices shows that the new invoice was really brought up.
    const bool made = co_await waitUntil([documents, navigator] {
        return documents->session()
            && documents->session()->document()->kind() == DocumentKind::invoice
            && navigator->section() == SidebarSection::invoices;
    });
    if (!made || !documents->session()) {
        check(QStringLiteral("Create Invoice opens a new invoice"), false, QString());
        co_return;
    }

    Document *const invoice = documents->session()->document();
    const QList<LineItem *> items = invoice->sortedItems();
    // Any count other than one gives null, which fails the check below and lists the titles that
    // were found.
    const LineItem *line = items.size() == 1 ? items.first() : nullptr;
    check(QStringLiteral("with the time as hours at the rate"),
        line && line->unit() == QStringLiteral("hour") && line->quantityThousandths() == 3500
            && line->unitPriceMinorUnits() == 8000 && invoice->client()
            && invoice->client()->name() == timeMainClient,
        listText(timeLineTitles(invoice)));
    // Has to be looked at before the save: putting time on an unsaved invoice must leave the
    // entries unbilled.
    bool anyBilled = false;
    for (const TimeEntry *entry : tracker->entries(timeNow(time)))
        anyBilled = anyBilled || entry->isBilled();
    check(QStringLiteral("the time isn't billed until it's saved"), !anyBilled, QString());

    documents->save();
    // Number and id are copied out while the invoice is still open, since the document isn't
    // touched again after the close.
    const QString number = invoice->number();
    const QUuid invoiceID = invoice->uuid();
    const QList<TimeEntry *> billedEntries = tracker->entries(timeNow(time));
    // Starts as false for an empty list, so entries that have vanished can't pass as all billed.
    bool allBilled = !billedEntries.isEmpty();
    for (const TimeEntry *entry : billedEntries)
        allBilled = allBilled && entry->invoiceID() == invoiceID;
    check(QStringLiteral("saving bills it"), allBilled, QString());
    documents->close();
    navigator->setSection(SidebarSection::time);
    co_await sleep(milliseconds(300));
    expectContains(Accessibility::tableTexts(window), QStringLiteral("Billed on ") + number,
        QStringLiteral("the list says where time was billed"));

    Context *const context = tracker->context();
    const DayCalendar &calendar = tracker->calendar();
    QUuid fixID;
    QUuid otherID;
    try {
        // 14:00 to 14:40 is 40 minutes and rounds up to 45, so the later line must read 0:45 h and
        // 750 thousandths. The other client's hour has no note and is there to make the selection
        // mixed.
        fixID = insertTimeEntry(context, liveRecord<Client>(context, clients.main),
            QStringLiteral("Bug fixes"), timeOnDay(calendar, yesterday, QTime(14, 0)),
            timeOnDay(calendar, yesterday, QTime(14, 40)))
                    ->id();
        otherID = insertTimeEntry(context, liveRecord<Client>(context, clients.other),
            QString(), timeOnDay(calendar, yesterday, QTime(15, 0)),
            timeOnDay(calendar, yesterday, QTime(16, 0)))
                      ->id();
        context->processPendingChanges();
    } catch (const StoreError &) {
        // Entries that couldn't be made fail the checks that look for them.
    }
    // With entries of two clients selected, the tracker must refuse and say why, so only the
    // message is checked and no sheet is expected.
    tracker->setSelection({fixID, otherID});
    tracker->invoiceSelection();
    check(QStringLiteral("time for two clients can't share an invoice"),
        tracker->invoicingProblem().contains(QStringLiteral("different clients")), QString());
    // Cleared so that the refusal doesn't stay up during the steps that follow.
    tracker->setInvoicingProblem({});
    navigator->setSection(SidebarSection::invoices);
    DocumentSession *const session = documents->newDocument(
        DocumentKind::invoice, liveRecord<Client>(context, clients.main));
    // Stays null when no document could be made; second() then answers null and the sheet check
    // below fails.
    const QUuid secondID = session ? session->document()->uuid() : QUuid();
    // Read again after each pause: the editor's session may have gone meanwhile.
    const auto second = [documents, &secondID]() -> Document * {
        DocumentSession *open = documents->session();
        return open && !secondID.isNull() && open->document()->uuid() == secondID ? open->document()
                                                                                  : nullptr;
    };
    co_await sleep(milliseconds(500));

    Accessibility::press(QStringLiteral("Add Time…"), window);
    const bool sheetShown = co_await waitUntil([window] { return sheet(window) != nullptr; });
    QWidget *timeSheet = sheet(window);
    if (!sheetShown || !timeSheet || !second()) {
        check(QStringLiteral("Add Time… opens a sheet"), false, QString());
        co_return;
    }
    const QStringList offered = Accessibility::texts(timeSheet);
    expectContains(offered, QStringLiteral("Add Time for ") + timeMainClient,
        QStringLiteral("it offers the client's time"));
    // "Workshop prep" belongs to the same client but is on the first invoice by now, so offering
    // it again would bill it twice.
    expectLacks(
        offered, QStringLiteral("Workshop prep"), QStringLiteral("but not time already billed"));
    Accessibility::press(QStringLiteral("Add Time"), timeSheet);
    const bool closed = co_await waitUntil([window] { return sheet(window) == nullptr; });
    const QList<LineItem *> secondItems = second() ? second()->sortedItems() : QList<LineItem *>();
    const LineItem *timeLine = secondItems.isEmpty() ? nullptr : secondItems.first();
    const QStringList secondTitles = timeLineTitles(second());
    // Exactly one line of 750 thousandths also shows that the other client's hour was left out.
    check(QStringLiteral("Add Time adds it as a line"),
        closed && secondTitles == QStringList {QStringLiteral("Leistungen")} && timeLine
            && timeLine->details().contains(QStringLiteral("Bug fixes (0:45 h)"))
            && timeLine->quantityThousandths() == 750,
        listText(secondTitles));

    documents->save();
    // The entry is looked up by id after each change instead of being kept, so a missing one fails
    // the check rather than being read.
    const TimeEntry *fix = tracker->entry(fixID);
    check(QStringLiteral("and saving bills it"), fix && fix->invoiceID() == secondID, QString());
    documents->close();
    // Asking and confirming are separate steps; the second stands for the user's answer to the
    // question.
    documents->requestDelete({secondID});
    documents->confirmDelete();
    fix = tracker->entry(fixID);
    // Both sides are checked: the link to the deleted invoice is gone, and the entry counts as
    // billable again.
    check(QStringLiteral("deleting an invoice makes its time billable again"),
        fix && fix->invoiceID().isNull() && fix->isBillableNow(), QString());

    // Only the two entries inserted directly are removed. Those added by sheet stay, billed on the
    // first invoice, which is kept too.
    tracker->deleteEntries({fixID, otherID});
    navigator->setSection(SidebarSection::invoices);
}

} // namespace

// Finds the note field by its placeholder, which must match word for word; read-only fields are
// passed over. The root itself is tried first, then each child's whole subtree before the next
// child. Null when there is none.
QLineEdit *noteField(QWidget *root)
{
    if (!root)
        return nullptr;
    const QString prompt = QStringLiteral("What are you working on?");
    const auto fits = [&prompt](const QLineEdit *field) {
        return !field->isReadOnly() && field->placeholderText() == prompt;
    };
    if (auto *field = qobject_cast<QLineEdit *>(root); field && fits(field))
        return field;
    // findChildren walks breadth first; the first in depth-first order is wanted.
    for (QObject *child : root->children()) {
        // Children that aren't widgets, such as layouts, are skipped without losing fields: a
        // widget placed in a layout is a child of the widget that owns the layout.
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            if (QLineEdit *found = noteField(widget))
                return found;
        }
    }
    return nullptr;
}

// Nothing means that no tray title is to be expected, because the timer or settings are missing or
// the setting is off. That differs from an empty title, which would be the timer's own answer.
std::optional<QString> menuBarTitle(const MenuBarTimer *timer, const QSettings *settings)
{
    if (!timer || !settings
        || !GeneralForm::isOn(*settings, QLatin1String(TimerSettings::showsMenuBarTimerKey)))
        return std::nullopt;
    return timer->title();
}

namespace {

// What the family records, in the order a passing run records it.
QStringList timeChecks()
{
    // These must match the recorded names word for word; the five starting with "the list shows"
    // are put together in a loop in checkTimeEntries(). Names recorded only on failure, such as
    // "Create Invoice… opens a sheet", aren't part of a passing run and are left out.
    return {
        QStringLiteral("Go › Time shows it"),
        QStringLiteral("it starts empty, and says how to begin"),
        QStringLiteral("Start starts the timer with the note"),
        QStringLiteral("it ticks"),
        QStringLiteral("the Time screen shows the running time"),
        QStringLiteral("the tray shows the running time"),
        QStringLiteral("Stop stops it"),
        QStringLiteral("the sheet says what it's for"),
        QStringLiteral("it adds up the time"),
        QStringLiteral("Add adds it"),
        QStringLiteral("past midnight it ends the next day"),
        QStringLiteral("the list shows Workshop prep"),
        QStringLiteral("the list shows Launch night"),
        QStringLiteral("the list shows 1:20"),
        QStringLiteral("the list shows 2:00"),
        QStringLiteral("the list shows Unbilled"),
        QStringLiteral("the footer adds up what's unbilled, rounded to 15 minutes"),
        QStringLiteral("it bills the client's time at your rate"),
        QStringLiteral("the sheet names the client"),
        QStringLiteral("with the time as hours at the rate"),
        QStringLiteral("the time isn't billed until it's saved"),
        QStringLiteral("saving bills it"),
        QStringLiteral("the list says where time was billed"),
        QStringLiteral("time for two clients can't share an invoice"),
        QStringLiteral("it offers the client's time"),
        QStringLiteral("but not time already billed"),
        QStringLiteral("Add Time adds it as a line"),
        QStringLiteral("and saving bills it"),
        QStringLiteral("deleting an invoice makes its time billable again"),
    };
}

} // namespace

QCoro::Task<> checkTime(Subjects subjects)
{
    // Comes before any subject is looked at, since a missing one can end the family at once.
    declare(timeChecks());
    // A missing environment or tray only leaves null subjects here; the overload called at the end
    // decides which of them it can't do without.
    AppEnvironment *const environment = subjects.scene.environment;
    TimeSubjects time;
    time.tracker = environment ? environment->timeTracker() : nullptr;
    time.navigator = environment ? environment->navigator() : nullptr;
    time.settings = environment ? environment->settings() : nullptr;
    time.documents = subjects.documents;
    time.business = subjects.business;
    time.window = subjects.window;
    time.timer = subjects.scene.tray ? subjects.scene.tray->timer() : nullptr;
    co_await checkTime(time);
}

QCoro::Task<> checkTime(TimeSubjects time)
{
    Context *const context = time.business ? time.business->managedObjectContext() : nullptr;
    // A missing tracker, business or context also ends up as no clients, so the single test below
    // covers them. The tray timer and the settings aren't required; without them just the tray
    // check fails.
    const std::optional<TimeClients> clients = time.tracker ? timeClients(context) : std::nullopt;
    if (!clients || !time.navigator || !time.documents || !time.window) {
        check(QStringLiteral("there are clients to track time for"), false, QString());
        co_return;
    }
    // The amounts in the checks rest on these values: 8000 minor units an hour and quarter-hour
    // rounding. The main client's own rate is set to 0 so that the business's rate is the one
    // billed. None of the three is set back afterwards.
    time.business->setHourlyRateMinorUnits(8000);
    time.business->setTimeRoundingMinutes(15);
    if (Client *main = liveRecord<Client>(context, clients->main))
        main->setHourlyRateMinorUnits(0);

    const DayCalendar &calendar = time.tracker->calendar();
    // The calendar steps back one day, rather than 24 hours being subtracted, so a clock change
    // can't land on the wrong date. If it has no answer, the day is an invalid date.
    const std::optional<QDateTime> yesterdayStart = calendar.addingDays(-1, timeNow(time));
    const QDate yesterday = yesterdayStart ? calendar.day(*yesterdayStart) : QDate();

    co_await checkTimer(time);
    // Without the entry sheet there is no time to bill, so the invoicing stage is left out.
    if (!co_await checkTimeEntries(time, clients->main, yesterday))
        co_return;
    co_await checkTimeInvoicing(time, *clients, yesterday);
}

} // namespace SelfCheck
