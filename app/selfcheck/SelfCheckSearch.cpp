/*
 * Drives the quick open palette and the notification service of the running app and records each
 * outcome under a fixed name. The functions that take Subjects declare the names they mean to
 * record, then return early if an object they need is absent. Some steps type into the real search
 * field and wait with waitUntil for the outcome, others set the query on the model and read the
 * results at once. The steps share one store, one navigator and one palette, so their order
 * matters: a session left open, a filter left set or a timer left running would change what later
 * steps see.
 */
#include "app/selfcheck/SelfCheckSearch.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/search/SearchItem.h"
#include "core/store/Context.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/notify/NotificationSettings.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/time/TimeTracker.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Has to equal the client's title to the letter: the palette check compares it with ==, and the
// notification family looks up the client for its documents by it.
const QString searchClientName = QStringLiteral("Müller GmbH");

// Titles in result order. A negative limit takes them all, 5 stops after at most five, and 0 gives
// an empty list.
QStringList resultTitles(const QuickOpen &quickOpen, qsizetype limit = -1)
{
    QStringList titles;
    for (const SearchItem &item : quickOpen.results()) {
        if (limit >= 0 && titles.size() >= limit)
            break;
        titles.append(item.title());
    }
    return titles;
}

// Null when there are no results. The pointer leads into the list results() hands out, so callers
// finish with it before they change the query.
const SearchItem *firstResult(const QuickOpen &quickOpen)
{
    return quickOpen.results().isEmpty() ? nullptr : &quickOpen.results().first();
}

// The first match in result order, so the highest placed of its kind, or null when the kind isn't
// among the results.
const SearchItem *firstOfKind(const QuickOpen &quickOpen, SearchKind kind)
{
    for (const SearchItem &item : quickOpen.results()) {
        if (item.kind() == kind)
            return &item;
    }
    return nullptr;
}

// False for an empty list and for a first result that carries no record id, so a result without a
// record can't pass for the sought one.
bool firstResultIs(const QuickOpen &quickOpen, const QUuid &id)
{
    const SearchItem *first = firstResult(quickOpen);
    return first && first->recordID() && *first->recordID() == id;
}

// True only when a session is open, has a document and that document has this id; a session on
// another document doesn't count.
bool sessionHolds(const DocumentsModel &documents, const QUuid &id)
{
    const DocumentSession *session = documents.session();
    return session && session->document() && session->document()->uuid() == id;
}

// Asks both the model and the window: the flag can drop before the field has gone, and a step that
// types next must not find the old field.
bool quickOpenIsClosed(const QuickOpen &quickOpen, QWidget *window)
{
    return !quickOpen.isPresented() && !searchField(window);
}

void performQuickOpenItem(const MenuItem &item)
{
    // As a click on the item does.
    item.action->trigger();
}

// The two number steps; without a numbered invoice or the field both fail, saying which.
QCoro::Task<> checkNumberSearch(
    QuickOpen *quickOpen, DocumentsModel *documents, Navigator *navigator, QMainWindow *window)
{
    const QString numberFound = QStringLiteral("a number finds its invoice first");
    const QString returnOpens = QStringLiteral("Return opens it");
    // The invoice whose number sorts last as text, or null when no invoice has a number.
    const Document *sought = soughtInvoice(documents->documents({DocumentKind::invoice}));
    QLineEdit *field = searchField(window);
    if (!sought || !field) {
        const QString missing = !sought ? QStringLiteral("no numbered invoice to search for")
                                        : QStringLiteral("no search field");
        check(numberFound, false, missing);
        check(returnOpens, false, missing);
        co_return;
    }
    // Id and number are copied before the first co_await, so the document pointer isn't read again
    // after the app has had time to run.
    const QUuid soughtID = sought->uuid();
    const QString number = sought->number();
    Typing::replace(field, number);
    // The wait's own answer is dropped because the check below asks the same question again, and
    // can then also report which title came first instead.
    co_await waitUntil([quickOpen, &soughtID] { return firstResultIs(*quickOpen, soughtID); });
    const SearchItem *first = firstResult(*quickOpen);
    check(numberFound, firstResultIs(*quickOpen, soughtID), first ? first->title() : QString());

    Typing::pressReturnAtFocus(window);
    // Opening counts only when the session holds the sought invoice and the palette has closed as
    // well; either one alone runs into the timeout.
    const bool opened = co_await waitUntil([quickOpen, documents, &soughtID] {
        return sessionHolds(*documents, soughtID) && !quickOpen->isPresented();
    });
    check(returnOpens, opened && navigator->section() == SidebarSection::invoices, QString());
    // Closes the session so that the following steps start without an open document.
    documents->close();
}

// Steps on the model itself: the actions, their order and the highlight.
void checkQuickOpenActions(QuickOpen &quickOpen)
{
    quickOpen.setQuery(QStringLiteral("new quote"));
    const SearchItem *first = firstResult(quickOpen);
    check(QStringLiteral("actions are found by name"),
        first && first->title() == QStringLiteral("New Quote"), listText(resultTitles(quickOpen)));

    quickOpen.setQuery(QStringLiteral("new"));
    const QStringList natural {QStringLiteral("New Invoice"), QStringLiteral("New Quote"),
        QStringLiteral("New Recurring Invoice")};
    // The size test has to come before first(3), which needs at least three titles. Further
    // results after the three are allowed; only the leading order is fixed.
    const QStringList titles = resultTitles(quickOpen);
    check(QStringLiteral("in their natural order, New Invoice first"),
        titles.size() >= 3 && titles.first(3) == natural, listText(titles));

    quickOpen.setQuery(QStringLiteral("go to"));
    // Measured from wherever the highlight stands for this query. From 0 the moves give 1, 2 and
    // 1, so the end is one below the start, which shows both directions work.
    const int noted = quickOpen.selected();
    quickOpen.moveSelection(1);
    quickOpen.moveSelection(1);
    quickOpen.moveSelection(-1);
    check(QStringLiteral("↑↓ move the highlight"), quickOpen.selected() == noted + 1,
        QString::number(quickOpen.selected()));
}

// ---- notifications

// Sent invoices with something due past their due date: what the overdue notifications and the
// taskbar badge count.
qsizetype overdueInvoiceCount(const DocumentsModel &documents, const QDateTime &now)
{
    // Counts in every currency, and all three conditions must hold: sent, an amount due above 0
    // and at least one day overdue. An invoice due today has 0 days overdue and isn't counted.
    const QList<Document *> invoices = documents.documents({DocumentKind::invoice});
    return std::count_if(invoices.cbegin(), invoices.cend(), [&](const Document *invoice) {
        return invoice->status() == DocumentStatus::sent && invoice->cachedAmountDueMinorUnits() > 0
            && Payments::daysOverdue(*invoice, now, documents.calendar()) > 0;
    });
}

QStringList notificationTitles(const QList<PlannedNotification> &notifications)
{
    QStringList titles;
    for (const PlannedNotification &notification : notifications)
        titles.append(notification.title());
    return titles;
}

QStringList notificationBodies(const QList<PlannedNotification> &notifications)
{
    QStringList bodies;
    for (const PlannedNotification &notification : notifications)
        bodies.append(notification.body());
    return bodies;
}

// Copies of what later checks need, so they don't depend on the session or the document pointer,
// which are out of reach once makeNotifiedDocument returns.
struct NotifiedDocument
{
    QUuid id;
    QString number;
};

// A new document saved into the main context after `fill` shaped it, marked sent when asked.
// A store that refuses leaves none, and the checks that look for it fail.
std::optional<NotifiedDocument> makeNotifiedDocument(Context *context, Client *client,
    DocumentKind kind, const QDateTime &now, bool sent, const std::function<void(Document &)> &fill)
{
    // The order is part of the result: the document gets a line if it has none, so that
    // setFirstLine has something to write to, then fill shapes it while it is still unsent, then
    // it is marked sent and saved. Id and number are read last, so they are the saved ones. The
    // session ends with this block, and an exception from any step gives nullopt.
    try {
        const std::unique_ptr<DocumentSession> session
            = DocumentSession::newDocument(kind, client, context, now);
        Document &document = *session->document();
        if (document.sortedItems().isEmpty())
            session->addLine(nullptr, nullptr);
        fill(document);
        if (sent)
            session->apply(StatusAction::markSent, now);
        session->save();
        return NotifiedDocument {document.uuid(), document.number()};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Writes to the first line in sorted order and does nothing on a document without lines. An empty
// title leaves the line's own title alone. The price is in minor units, so 90000 is 900.00 in a
// currency with two decimals.
void setFirstLine(Document &document, const QString &title, qint64 unitPrice)
{
    const QList<LineItem *> lines = document.sortedItems();
    if (lines.isEmpty())
        return;
    if (!title.isEmpty())
        lines.first()->setTitle(title);
    lines.first()->setUnitPriceMinorUnits(unitPrice);
}

// The whole title has to match, not a part of it.
bool anyTitled(const QList<PlannedNotification> &notifications, const QString &title)
{
    return notificationTitles(notifications).contains(title);
}

} // namespace

// A found client and a found project each open where they belong; a search that finds none
// fails its check, as does a library without a project.
QCoro::Task<> checkQuickOpenRecords(QuickOpen *quickOpen, DocumentsModel *documents,
    Navigator *navigator, ClientsModel *clients, Context *context)
{
    const QString clientOpens = QStringLiteral("a client opens in Clients");
    quickOpen->setPresented(true);
    quickOpen->setQuery(searchClientName);
    if (const SearchItem *client = firstOfKind(*quickOpen, SearchKind::client)) {
        // Copied before activate, after which the result pointer isn't used again: activating
        // closes the palette and may change the results.
        const std::optional<QUuid> clientID = client->recordID();
        quickOpen->activate(*client);
        const bool shown = co_await waitUntil(
            [navigator] { return navigator->section() == SidebarSection::clients; });
        // The selection must be exactly this one client; a second selected client would fail the
        // check just as a missing one would.
        check(clientOpens,
            shown && clients && clientID && clients->selection() == QSet<QUuid> {*clientID},
            QString());
    } else {
        check(clientOpens, false,
            QStringLiteral("“%1” finds no client: %2")
                .arg(searchClientName, listText(resultTitles(*quickOpen))));
    }

    const QString projectShows = QStringLiteral("a project shows its invoices");
    const QList<Project *> projects = Project::all(context, false);
    if (projects.isEmpty()) {
        check(projectShows, false, QStringLiteral("no project to search for"));
        co_return;
    }
    // Id and name are copied here because the steps below change the palette and wait, and the
    // project pointer isn't needed after that.
    const QUuid projectID = projects.first()->uuid();
    const QString projectName = projects.first()->displayName();
    quickOpen->setPresented(true);
    quickOpen->setQuery(projectName);
    const SearchItem *project = firstOfKind(*quickOpen, SearchKind::project);
    if (!project) {
        check(projectShows, false,
            QStringLiteral("“%1” finds no project: %2")
                .arg(projectName, listText(resultTitles(*quickOpen))));
        co_return;
    }
    quickOpen->activate(*project);
    const bool shown = co_await waitUntil(
        [navigator] { return navigator->section() == SidebarSection::invoices; });
    // Reaching the invoices section isn't enough: the invoice filter must also name this project,
    // which is what narrows the list.
    check(projectShows, shown && documents->filter(DocumentKind::invoice).projectID == projectID,
        QString());
    // Puts the empty filter back, otherwise whatever reads the invoice list next would see only
    // this project's invoices.
    documents->setFilter(DocumentFilter {}, DocumentKind::invoice);
}

// Finds the palette's field by the start of its placeholder text, so a changed placeholder makes
// the search steps fail as if the palette had not opened. Null for a null window and when no field
// matches; callers use null as the sign that the palette is closed.
QLineEdit *searchField(QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<QLineEdit *> fields = window->findChildren<QLineEdit *>();
    // findChildren answers depth first, parents before their children.
    for (QLineEdit *field : fields) {
        // isVisibleTo asks whether the field would show if the window did, so the answer holds for
        // a window that isn't on screen itself, while a field inside a hidden panel is passed
        // over.
        if (!field->isReadOnly() && field->isVisibleTo(window)
            && field->placeholderText().startsWith(QStringLiteral("Search invoices, clients")))
            return field;
    }
    return nullptr;
}

// Skips invoices without a number and returns null if none has one. Of "INV-10", "INV-9" and an
// empty number it picks "INV-9"; for equal numbers the earlier invoice in the list stays.
Document *soughtInvoice(const QList<Document *> &invoices)
{
    Document *last = nullptr;
    for (Document *invoice : invoices) {
        const QString number = invoice->number();
        // Plain text order, as the numbers are shown: "INV-9" sorts after "INV-10".
        if (!number.isEmpty() && (!last || QString::compare(number, last->number()) > 0))
            last = invoice;
    }
    return last;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList quickOpenChecks()
{
    // Each string repeats the name given to check, shortcutCheck or expectContains further down,
    // so a renamed check has to be changed in both places.
    return {
        QStringLiteral("Go › Quick Open… is Ctrl+K"),
        QStringLiteral("it opens the panel"),
        QStringLiteral("with recent work before anything's typed"),
        QStringLiteral("“muller” finds Müller GmbH and its invoices"),
        QStringLiteral("results are grouped by kind"),
        QStringLiteral("a number finds its invoice first"),
        QStringLiteral("Return opens it"),
        QStringLiteral("actions are found by name"),
        QStringLiteral("in their natural order, New Invoice first"),
        QStringLiteral("↑↓ move the highlight"),
        QStringLiteral("and ↩ runs the action"),
        QStringLiteral("a client opens in Clients"),
        QStringLiteral("a project shows its invoices"),
        QStringLiteral("no matches says so"),
        QStringLiteral("Ctrl+K again closes it"),
    };
}

} // namespace

// Runs on one palette from start to end. Steps that open a result expect the palette to close, so
// it is presented again before the next part. The menu action opens it at the start and has to
// close it at the end.
QCoro::Task<> checkQuickOpen(Subjects subjects)
{
    // Declared before the early returns, so a run that lacks an object has still named the checks
    // it owes.
    declare(quickOpenChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    QuickOpen *const quickOpen = environment ? environment->quickOpen() : nullptr;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;
    DocumentsModel *const documents = subjects.documents;
    QMainWindow *const window = subjects.window;
    Context *const context
        = subjects.business ? subjects.business->managedObjectContext() : nullptr;
    if (!quickOpen || !navigator || !documents || !window || !context)
        co_return;
    // Starts away from the invoices section, so that landing there after Return proves the palette
    // went there. The short pause gives the window time to show the change.
    navigator->setSection(SidebarSection::overview);
    co_await sleep(milliseconds(300));

    const std::optional<MenuItem> item
        = menuItem(QStringLiteral("Quick Open…"), QStringLiteral("Go"));
    if (!item)
        co_return;
    shortcutCheck(QStringLiteral("Go › Quick Open… is Ctrl+K"), item->action,
        QKeySequence(QStringLiteral("Ctrl+K")));
    // An open palette would take the typing of every family after this one.
    const PutBack paletteClosed([quickOpen] { quickOpen->setPresented(false); });
    performQuickOpenItem(*item);

    const bool opened = co_await waitUntil(
        [quickOpen, window] { return quickOpen->isPresented() && searchField(window); });
    check(QStringLiteral("it opens the panel"), opened, QString());
    // none_of is true for an empty list as well, so the check below also asks for at least one
    // result.
    const bool recentOnly = std::none_of(quickOpen->results().cbegin(), quickOpen->results().cend(),
        [](const SearchItem &result) { return result.kind() == SearchKind::action; });
    check(QStringLiteral("with recent work before anything's typed"),
        !quickOpen->results().isEmpty() && recentOnly, listText(resultTitles(*quickOpen, 5)));
    snapshot(window, QStringLiteral("quick-open"));

    QLineEdit *field = searchField(window);
    if (!field) {
        check(QStringLiteral("the search field is there"), false, QString());
        co_return;
    }
    Typing::replace(field, QStringLiteral("muller"));
    // Typed without the umlaut on purpose: "muller" has to match "Müller GmbH". That client must
    // be the first of the client results, and at least one invoice must be among the results too.
    const bool found = co_await waitUntil([quickOpen] {
        const SearchItem *client = firstOfKind(*quickOpen, SearchKind::client);
        return client && client->title() == searchClientName
            && firstOfKind(*quickOpen, SearchKind::invoice);
    });
    check(QStringLiteral("“muller” finds Müller GmbH and its invoices"), found,
        listText(resultTitles(*quickOpen)));
    expectContains(Accessibility::texts(window), QStringLiteral("Clients"),
        QStringLiteral("results are grouped by kind"));
    snapshot(window, QStringLiteral("quick-open-muller"));

    co_await checkNumberSearch(quickOpen, documents, navigator, window);

    quickOpen->setPresented(true);
    // The field has to be back before the next steps, but they work on the model, so a timeout
    // here isn't recorded.
    co_await waitUntil([window] { return searchField(window) != nullptr; });
    checkQuickOpenActions(*quickOpen);

    quickOpen->setQuery(QStringLiteral("go to reports"));
    // Activated through the model without naming an item, whereas checkNumberSearch sends a real
    // Return to the focused widget.
    quickOpen->activate();
    const bool reports = co_await waitUntil(
        [navigator] { return navigator->section() == SidebarSection::reports; });
    check(QStringLiteral("and ↩ runs the action"), reports && !quickOpen->isPresented(),
        rawValue(navigator->section()));

    co_await checkQuickOpenRecords(quickOpen, documents, navigator, subjects.clients, context);

    quickOpen->setPresented(true);
    const QString nothing = QStringLiteral("zzqx nothing");
    const QString noMatches = QStringLiteral("No matches for “zzqx nothing”.");
    quickOpen->setQuery(nothing);
    // Waits for the text on screen rather than for empty results, because the check is about what
    // the panel tells the user.
    co_await waitUntil(
        [window, &noMatches] { return Accessibility::texts(window).contains(noMatches); });
    expectContains(Accessibility::texts(window), noMatches, QStringLiteral("no matches says so"));
    snapshot(window, QStringLiteral("quick-open-no-matches"));

    // The same menu action that opened the palette at the start. It is presented at this point, so
    // triggering the action has to toggle it shut.
    performQuickOpenItem(*item);
    const bool closed
        = co_await waitUntil([quickOpen, window] { return quickOpenIsClosed(*quickOpen, window); });
    check(QStringLiteral("Ctrl+K again closes it"), closed, QString());
}

namespace {

// What the family records, in the order a passing run records it.
QStringList quickOpenSpeedChecks()
{
    return {
        QStringLiteral("with 5,000 invoices Ctrl+K finds one in under half a second"),
    };
}

} // namespace

// Measures presenting the palette, setting the query and reading the first title, with no wait in
// between: the results must be there when setQuery returns. The invoice numbered LOAD-04321 must
// already be in the store.
QCoro::Task<> checkQuickOpenSpeed(Subjects subjects)
{
    declare(quickOpenSpeedChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    QuickOpen *const quickOpen = environment ? environment->quickOpen() : nullptr;
    if (!quickOpen)
        co_return;
    const auto started = std::chrono::steady_clock::now();
    quickOpen->setPresented(true);
    quickOpen->setQuery(QStringLiteral("LOAD-04321"));
    const SearchItem *first = firstResult(*quickOpen);
    // Copied inside the measured span and before the palette closes, so the detail text doesn't
    // read the result later.
    const QString title = first ? first->title() : QString();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    const QString sought = QStringLiteral("LOAD-04321");
    // Exactly 500 ms fails, since the comparison is strict. The detail gives seconds with three
    // decimals, such as "0.123 s, LOAD-04321", or "-" in place of the title when nothing was
    // found.
    check(QStringLiteral("with 5,000 invoices Ctrl+K finds one in under half a second"),
        first && title == sought && took < std::chrono::milliseconds(500),
        QStringLiteral("%1 s, %2")
            .arg(QString::number(took.count(), 'f', 3), first ? title : QStringLiteral("-")));
    quickOpen->setPresented(false);
    co_return;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList notificationsChecks()
{
    // The strings must stay equal to the names given to check below.
    return {
        QStringLiteral("overdue invoices are told about"),
        QStringLiteral("and posted"),
        QStringLiteral("only once"),
        QStringLiteral("the taskbar shows how many are overdue"),
        QStringLiteral("a quote about to expire is told about"),
        QStringLiteral("and a timer left running"),
        QStringLiteral("switched off in Settings, quotes aren't"),
        QStringLiteral("an invoice made by a recurring invoice is announced"),
        QStringLiteral("clicking a notification opens its document"),
        QStringLiteral("clicking the overdue summary shows the overdue invoices"),
        QStringLiteral("clicking the timer's shows Time"),
        QStringLiteral("the taskbar badge can be switched off"),
    };
}

} // namespace

// The order carries the logic: check() is expected to tell of each thing once, so a later demand
// for an empty answer holds only because everything due before it has been told already. The
// quotes, the template and the invoice made from it stay in the store; the timer is deleted.
QCoro::Task<> checkNotifications(Subjects subjects)
{
    declare(notificationsChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    NotificationService *const service = environment ? environment->notifications() : nullptr;
    TimeTracker *const tracker = environment ? environment->timeTracker() : nullptr;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;
    DockBadge *const badge = environment ? environment->dockBadge() : nullptr;
    QSettings *const settings = environment ? environment->settings() : nullptr;
    DocumentsModel *const documents = subjects.documents;
    Context *const context
        = subjects.business ? subjects.business->managedObjectContext() : nullptr;
    if (!service || !tracker || !navigator || !badge || !settings || !documents || !context)
        co_return;
    // Emptied first, because the posted count below is compared with the number of notifications
    // from this family's first check.
    recordedNotifications().clear();

    // Counted from the documents before the service is asked, so the expected number doesn't come
    // from the code under test.
    const qsizetype overdue = overdueInvoiceCount(*documents, documents->now());
    const QList<PlannedNotification> first = service->check(documents->now());
    QList<PlannedNotification> toldOverdue;
    for (const PlannedNotification &notification : first) {
        if (notification.kind() == PlannedNotification::Kind::overdue)
            toldOverdue.append(notification);
    }
    // More than three are summed up in one notification.
    const bool told = overdue <= 3 ? toldOverdue.size() == overdue
                                   : notificationTitles(toldOverdue)
            == QStringList {QStringLiteral("%1 invoices are overdue").arg(overdue)};
    // With 3 overdue there must be three separate notifications, with 5 a single one titled "5
    // invoices are overdue", and with 0 none of this kind.
    check(QStringLiteral("overdue invoices are told about"), told,
        listText(notificationTitles(toldOverdue)) + QStringLiteral(" for ")
            + QString::number(overdue));
    // Needs at least one notification of any kind, so that zero posted for zero planned doesn't
    // pass.
    check(QStringLiteral("and posted"),
        !first.isEmpty() && recordedNotifications().size() == first.size(),
        QString::number(recordedNotifications().size()));
    check(QStringLiteral("only once"), service->check(documents->now()).isEmpty(), QString());
    const QString count = badge->text();
    check(QStringLiteral("the taskbar shows how many are overdue"),
        count == QString::number(overdue), count.isEmpty() ? QStringLiteral("none") : count);

    Client *const client = firstNamed(subjects.clients, searchClientName);
    const DayCalendar &calendar = documents->calendar();
    const QDateTime now = documents->now();
    const QDateTime today = calendar.startOfDay(now);
    // The calendar's day step can come back empty; plain addDays then stands in, so the quote
    // always gets a date.
    const QDateTime tomorrow = calendar.addingDays(1, today).value_or(today.addDays(1));
    const std::optional<NotifiedDocument> quoteA = makeNotifiedDocument(
        context, client, DocumentKind::quote, now, true, [&tomorrow](Document &quote) {
            setFirstLine(quote, QStringLiteral("Logo"), 90000);
            quote.setValidUntil(tomorrow);
        });
    // Started 32400 seconds before now, which is 9 hours and the figure the notification's body
    // has to contain.
    TimeEntry *const timer = TimeEntry::start(
        context, client, nullptr, QStringLiteral("Late night"), now.addSecs(-32400));
    // Kept because the entry is deleted by id once the timer check is done.
    const QUuid timerID = timer->id();
    context->processPendingChanges();
    const QList<PlannedNotification> planned = service->check(documents->now());
    const QString expires = QStringLiteral("Quote %1 expires tomorrow")
                                .arg(quoteA ? quoteA->number : QStringLiteral("?"));
    check(QStringLiteral("a quote about to expire is told about"),
        quoteA && anyTitled(planned, expires), listText(notificationTitles(planned)));
    const bool timerTold = std::any_of(
        planned.cbegin(), planned.cend(), [](const PlannedNotification &notification) {
            return notification.title() == QStringLiteral("Your timer is still running")
                && notification.body().contains(QStringLiteral("9 hours"));
        });
    check(QStringLiteral("and a timer left running"), timerTold,
        listText(notificationBodies(planned)));
    // Removes the running timer so that it isn't left in the store for the steps and families that
    // follow.
    tracker->deleteEntries({timerID});

    const QString quotesKey = QString(NotificationSettings::quotesKey);
    // Switched off before the next quote exists. That quote is valid until today, so with the
    // setting on it would be due for a notification.
    settings->setValue(quotesKey, false);
    (void)makeNotifiedDocument(
        context, client, DocumentKind::quote, documents->now(), true, [&today](Document &quote) {
            setFirstLine(quote, QString(), 10000);
            quote.setValidUntil(today);
        });
    // Asks for no notification at all, not just none about quotes. It relies on the overdue
    // invoices, the first quote and the timer having been told by the earlier calls.
    check(QStringLiteral("switched off in Settings, quotes aren't"),
        service->check(documents->now()).isEmpty(), QString());
    // Removing the key instead of storing true leaves the default in force again.
    settings->remove(quotesKey);

    (void)makeNotifiedDocument(context, client, DocumentKind::recurring, documents->now(), false,
        [&today, &calendar](Document &retainer) {
            retainer.setTitle(QStringLiteral("Notified retainer"));
            setFirstLine(retainer, QStringLiteral("Retainer"), 50000);
            RecurringTemplate::setNextIssueDate(retainer, today, calendar);
        });
    // The template's next issue date is the start of today, so it is due now. Any other template
    // that is due would make a second invoice and fail the check, which wants exactly one.
    const QList<Document *> made = documents->runRecurring(documents->now());
    const QList<PlannedNotification> announced = service->announce(made);
    const QString madeTitle = QStringLiteral("Invoice %1 was made")
                                  .arg(made.size() == 1 ? made.first()->number() : QString());
    // The comparison of titles comes before first() for a reason: it holds only if exactly one
    // notification was announced, so the body is never read from an empty list.
    check(QStringLiteral("an invoice made by a recurring invoice is announced"),
        made.size() == 1 && notificationTitles(announced) == QStringList {madeTitle}
            && announced.first().body().contains(QStringLiteral("from Notified retainer")),
        listText(notificationBodies(announced)));
    documents->setMadeByRecurring({});

    // Without a quote the id is null. The wait below refuses a null id, so the step fails by
    // timeout.
    const QUuid quoteID = quoteA ? quoteA->id : QUuid();
    service->handleClick(quoteID, PlannedNotification::Kind::quoteExpiring);
    const bool opened = co_await waitUntil(
        [documents, &quoteID] { return !quoteID.isNull() && sessionHolds(*documents, quoteID); });
    check(QStringLiteral("clicking a notification opens its document"),
        opened && navigator->section() == SidebarSection::quotes, QString());
    documents->close();

    // The summary stands for several invoices, so there is no id to pass, and the kind alone
    // decides where the click leads.
    service->handleClick(std::nullopt, PlannedNotification::Kind::overdue);
    const bool invoices = co_await waitUntil(
        [navigator] { return navigator->section() == SidebarSection::invoices; });
    check(QStringLiteral("clicking the overdue summary shows the overdue invoices"),
        invoices
            && documents->filter(DocumentKind::invoice).status == DocumentFilter::Status::overdue,
        QString());
    // Clears the overdue filter the click has set, so later steps see all invoices again.
    documents->setFilter(DocumentFilter {}, DocumentKind::invoice);

    service->handleClick(std::nullopt, PlannedNotification::Kind::timerRunning);
    const bool time
        = co_await waitUntil([navigator] { return navigator->section() == SidebarSection::time; });
    check(QStringLiteral("clicking the timer's shows Time"), time, QString());

    const QString badgeKey = QString(NotificationSettings::dockBadgeKey);
    settings->setValue(badgeKey, false);
    // The badge is updated by hand after the setting changes, so the text read next reflects it.
    // The same call after the key is removed brings the count back.
    service->updateBadge(documents->now());
    const QString hidden = badge->text();
    check(QStringLiteral("the taskbar badge can be switched off"), hidden.isEmpty(), hidden);
    settings->remove(badgeKey);
    service->updateBadge(documents->now());
    navigator->setSection(SidebarSection::invoices);
}

} // namespace SelfCheck
