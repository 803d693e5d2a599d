/*
 * Plays scripted tours of the app on sample data and sets up a test server for assistants. An
 * option is looked up in one table, and its coroutine fills the library, drives the navigator and
 * models, and calls holdDemo() wherever the screen should stay still. A hold waits, lets tours
 * that run at the same time catch up on a shared timeline, and then saves pictures of the visible
 * windows if a screenshots folder is set. The test server has no timeline: it adds its data,
 * grants access and prints a ready line last. Several steps replace process-wide hooks, such as
 * the mail hand-off and the assistant approval, and leave them replaced.
 */
#include "app/sample/DemoModes.h"

#include "app/sample/SampleSaving.h"
#include "app/start/AppEnvironment.h"
#include "core/assistant/MCPSession.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/NumberingError.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/WallTime.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/LateFeeKind.h"
#include "core/model/LineItem.h"
#include "core/model/Project.h"
#include "core/model/ReminderLevel.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncStatusTracker.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/time/TimerMenu.h"
#include "ui/views/time/TrayTimer.h"
#include "ui/views/time/TrayTimerScene.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSettings>
#include <QWindow>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace SampleRendering {

using namespace Saving;

namespace {

// Looked up in the process's own arguments by showDemoTab(), so one mention covers all modes of
// the run. showDemoTabAlways() doesn't look at it.
const QString noSettingsOption = QStringLiteral("--no-settings");

// Where a mode is on the demo's timeline, in unscaled seconds of holds: the end of the hold it
// waits in, or of its last one while it works between holds. Modes shown together end their
// holds in timeline order on any machine, however long their steps take: a hold ends only once
// every other mode has reached its end.
class DemoTimeline
{
public:
    // The shared list keeps this object's address, so a timeline has to stay where it was made.
    // Each one sits in a DemoRun inside its mode's coroutine frame, which keeps its place across
    // suspensions.
    DemoTimeline() { all().append(this); }
    // A mode that has ended leaves the list, so the modes still running don't wait for it.
    ~DemoTimeline() { all().removeOne(this); }
    DemoTimeline(const DemoTimeline &) = delete;
    DemoTimeline &operator=(const DemoTimeline &) = delete;

    // Answers the end of the hold that starts now.
    double startHold(double seconds)
    {
        // Holds add up without the wait scale: 1, 0.3 and 20 seconds end at 1, 1.3 and 21.3. The
        // scale thus changes how long a run takes but not the order in which holds end.
        m_reached += seconds;
        return m_reached;
    }
    [[nodiscard]] bool othersReached(double end) const
    {
        // Another mode counts as there once it has begun a hold that ends at or after `end`; that
        // hold needn't be over. With ends of 1.0 and 1.3, the first may go on while the second
        // waits. The mode with the smallest end is not held up, and equal ends pass each other, so
        // modes can't block one another in a ring. A mode running alone passes at once.
        return std::all_of(all().cbegin(), all().cend(), [this, end](const DemoTimeline *other) {
            return other == this || other->m_reached >= end;
        });
    }

private:
    static QList<DemoTimeline *> &all()
    {
        // Made at first use and shared without a lock, so all modes have to run on the same
        // thread.
        static QList<DemoTimeline *> timelines;
        return timelines;
    }

    double m_reached = 0;
};

// One run of a mode: its option names the pictures, each hold numbers them.
struct DemoRun
{
    Scene scene;
    QString option;
    // Counts finished holds. It goes up just before the pictures are taken, so the first set is
    // numbered 1.
    int holds = 0;
    // Joins the timeline at 0 when the run is made. While a mode still prepares its data before
    // its first hold, the other modes' holds therefore wait for it. The modes make their run after
    // their checks, so one that returns early holds nobody up.
    DemoTimeline timeline {};
};

// What every mode needs; `business` and `context` are null when the check fails.
struct DemoSubjects
{
    Business *business = nullptr;
    Context *context = nullptr;
    // Not part of demoReady(); the modes that use it test it themselves.
    DocumentsModel *documents = nullptr;
    Navigator *navigator = nullptr;
};

DemoSubjects demoSubjects(const Scene &scene)
{
    DemoSubjects subjects;
    AppEnvironment *environment = scene.environment;
    if (!environment)
        return subjects;
    subjects.business = environment->business();
    // The context comes from the business, so without a business there is none either.
    subjects.context = subjects.business ? subjects.business->managedObjectContext() : nullptr;
    subjects.documents = environment->documentsModel();
    subjects.navigator = environment->navigator();
    return subjects;
}

bool demoReady(const DemoSubjects &subjects)
{
    // Leaves `documents` out because the report, search, backup, sync and assistant modes do
    // without it.
    return subjects.business && subjects.context && subjects.navigator;
}

// The visible top-level widgets in the order the platform lists their windows.
QList<QWidget *> demoWindows()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QList<QWidget *> ordered;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        for (QWidget *widget : widgets) {
            // A widget that has not been given a native window has a null handle, which matches
            // nothing in the platform's list, so it is left out just as a hidden one is.
            if (widget->windowHandle() == window && widget->isVisible()) {
                ordered.append(widget);
                break;
            }
        }
    }
    return ordered;
}

QMainWindow *demoMainWindow()
{
    // A main window that is hidden or not shown yet isn't found, so callers have to expect null.
    for (QWidget *widget : demoWindows()) {
        if (auto *main = qobject_cast<QMainWindow *>(widget))
            return main;
    }
    return nullptr;
}

// "<option without dashes>-<hold>-<window's object name>.png" of every visible window.
void takeDemoPictures(const DemoRun &run)
{
    const std::optional<QString> &folder
        = run.scene.environment ? run.scene.environment->screenshotsFolder() : std::nullopt;
    // Without a screenshots folder, or when it can't be made, a hold is merely a wait. Modes don't
    // learn of the difference.
    if (!folder || !QDir().mkpath(*folder))
        return;
    // With the option "--show-time" and the third hold, the main loop below writes names that
    // begin with "show-time-3-".
    QString prefix = run.option;
    while (prefix.startsWith(u'-'))
        prefix.remove(0, 1);
    for (QWidget *window : demoWindows()) {
        QString name = window->objectName();
        // The class name stands in for a missing object name, so that the file name still tells
        // which window it shows.
        if (name.isEmpty())
            name = QString::fromLatin1(window->metaObject()->className());
        // grab() has the widget paint itself into the pixmap, so a window that lies behind another
        // still comes out whole.
        const QPixmap picture = window->grab();
        if (picture.isNull())
            continue;
        const QString file = QStringLiteral("%1-%2-%3.png").arg(prefix).arg(run.holds).arg(name);
        (void)picture.save(QDir(*folder).filePath(file), "PNG");
    }
}

// Holds the screen as it is for `seconds` (times the wait scale), then takes its pictures.
QCoro::Task<> holdDemo(DemoRun &run, double seconds)
{
    // A hold of 0.3 seconds at a scale of 0.5 waits 150 ms. At a scale of 0 the wait is 0 ms, and
    // the timeline alone keeps the order.
    const auto wait = std::chrono::milliseconds(std::llround(seconds * waitScale() * 1000.0));
    // Announced before the sleep, so that the other modes can see at once how far this one will
    // get. If it came after the sleep, they would be held up for the whole of it.
    const double end = run.timeline.startHold(seconds);
    co_await QCoro::sleepFor(wait);
    // Another mode still busy before this point may yet show something there.
    while (!run.timeline.othersReached(end))
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    ++run.holds;
    takeDemoPictures(run);
}

// The first visible main window gets a content area of 1180 × 760; answers it, or null.
QMainWindow *sizeDemoWindow()
{
    QMainWindow *main = demoMainWindow();
    if (!main)
        return nullptr;
    const QSize content(1180, 760);
    // The menu bar and the frame come on top of the content.
    const QSize extra
        = main->centralWidget() ? main->size() - main->centralWidget()->size() : QSize();
    // The extra is what the window has around its central widget. A window of 1000 × 625 with a
    // central widget of 1000 × 600 has 0 × 25 extra and becomes 1180 × 785.
    main->resize(content + extra);
    return main;
}

// Settings through the first menu's item on the "," key, as the user opens it; `validate` first
// lets the menu update its items as it does when it opens.
void openDemoSettings(bool validate = false)
{
    // Gives up quietly when there is no main window, no menu bar or no first menu; the mode then
    // goes on without Settings.
    QMainWindow *main = demoMainWindow();
    if (!main || !main->menuBar())
        return;
    const QList<QAction *> menus = main->menuBar()->actions();
    if (menus.isEmpty() || !menus.first()->menu())
        return;
    QMenu *menu = menus.first()->menu();
    // trigger() does nothing on a disabled action, so an item whose state is out of date has to be
    // brought up to date before the search below reaches it.
    if (validate)
        emit menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        const QKeySequence key = action->shortcut();
        // Only the key is compared, so the modifiers may differ between platforms. A shortcut of
        // two strokes doesn't match.
        if (key.count() == 1 && key[0].key() == Qt::Key_Comma) {
            action->trigger();
            return;
        }
    }
}

void showDemoTab(const DemoSubjects &subjects, SettingsTab tab)
{
    // The tab is chosen before the window opens, so that it can open there. It is chosen even with
    // "--no-settings", where the window stays shut.
    subjects.navigator->setSettingsTab(tab);
    if (!QCoreApplication::arguments().contains(noSettingsOption))
        openDemoSettings();
}

// Settings on `tab` even with "--no-settings".
void showDemoTabAlways(const DemoSubjects &subjects, SettingsTab tab)
{
    subjects.navigator->setSettingsTab(tab);
    openDemoSettings(true);
}

// Closes the first visible window titled `title`.
void closeDemoWindow(const QString &title)
{
    for (QWidget *window : demoWindows()) {
        // The whole title has to match. Callers pass title(tab), so this relies on the Settings
        // window being titled after the tab it shows.
        if (window->windowTitle() == title) {
            window->close();
            // Leaves at once, because close() may delete a widget that the rest of the list still
            // points to.
            return;
        }
    }
}

QCoro::Task<AuthenticationResult> cancelDemoAuthentication(QString)
{
    // Ends as a cancelled question without showing a prompt or waiting for anything.
    co_return AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
}

QCoro::Task<SyncAvailability> answerDemoAvailable(std::optional<QString>)
{
    // Gives the same answer for any argument, so the demo doesn't depend on what the machine has
    // set up.
    co_return SyncAvailability::available;
}

SyncEvent demoSyncEvent(SyncEvent::Kind kind, const QDateTime &end, bool succeeded)
{
    SyncEvent event;
    // A fresh id for each event, so that no two demo events can be taken for the same one.
    event.id = QUuid::createUuid();
    event.kind = kind;
    event.endDate = end;
    event.succeeded = succeeded;
    // The error is set on a failed event alone; a successful one keeps the default.
    if (!succeeded)
        event.error = SyncError(SyncError::Kind::diskFull);
    return event;
}

QCoro::Task<> refuseDemoHandoff(EmailMessage, QStringList)
{
    throw MailHandoff::Failure(MailHandoff::Failure::Kind::noEmailApp);
    // Not reached, but it makes the function a coroutine. The failure is then kept in the task and
    // thrown where the caller awaits it; without this line it would be thrown by the call itself.
    co_return;
}

// Nothing any demo prepares reaches an e-mail app.
void refuseDemoEmail()
{
    // Replaces the hand-off for the whole process and isn't undone here. The modes that may write
    // e-mail call this first, ahead of the checks that can end them early.
    MailHandoff::setCompose(&refuseDemoHandoff);
}

struct DemoTimeRow
{
    // Days counted from today, so the past is negative. AssistantTimeRow counts the other way,
    // with positive numbers for days gone by.
    int dayOffset;
    int startHour;
    int startMinute;
    int endHour;
    int endMinute;
    const char *note;
    bool inProject;
    bool billable;
};

// If today is the 10th, the first row runs from 9:00 to 11:30 on the 4th. Five of the six rows are
// billable, 650 minutes together; the last is neither billable nor in the project.
constexpr std::array<DemoTimeRow, 6> demoTimeRows {{
    {-6, 9, 0, 11, 30, "Kickoff and moodboard", true, true},
    {-5, 13, 15, 17, 0, "Homepage layout", true, true},
    {-4, 10, 0, 10, 45, "Call about the shop", false, true},
    {-3, 9, 30, 12, 0, "Product pages", true, true},
    {-2, 15, 0, 16, 20, "Bug fixes", true, true},
    {-1, 9, 0, 9, 30, "Internal: invoices", false, false},
}};

std::optional<QDateTime> demoWallTime(QDate day, int hour, int minute, const QTimeZone &zone)
{
    // A time that can't be formed on that day becomes no value, and the entry is then left without
    // that start or end.
    const QDateTime instant = WallTime::on(day, hour, minute, zone);
    return instant.isValid() ? std::optional(instant) : std::nullopt;
}

// Opens the tray timer's popup; without a tray the sidebar already shows the clock.
void openTrayTimer(const Scene &scene)
{
    // hasTray() and the tray itself are both tested, so a desktop without a tray skips this step
    // and the tour goes on.
    if (!scene.tray || !scene.tray->hasTray() || !scene.tray->tray())
        return;
    scene.tray->tray()->openPopup(QCursor::pos());
}

// The care plan's texts in each variant.
struct CarePlanTexts
{
    const char *title;
    // Stored with the braces as they stand; nothing here fills in the month or the year.
    const char *lineTitle;
    const char *details;
};
constexpr CarePlanTexts englishCarePlan {
    "Website care plan", "Website care, {month} {year}", "Updates, backups and support"};
constexpr CarePlanTexts germanCarePlan {
    "Wartungsvertrag Website", "Betreuung {month} {year}", "Updates, Backups und Support"};

// A client the test server fills in when it finds it: its street line, postal code, city,
// country and mailbox.
struct AssistantClientRow
{
    // Also the search key for two of the rows below, so it has to equal the sample client's name
    // letter for letter.
    const char *name;
    const char *addressLine;
    const char *postalCode;
    const char *city;
    const char *countryCode;
    const char *email;
};

constexpr AssistantClientRow zurichClient {"Café Zürich AG", "Bahnhofstrasse 12", "8001", "Zürich",
    "CH", "buchhaltung@cafe-zuerich.example"};
constexpr AssistantClientRow milanClient {"Atelier Rossi", "Via Solferino 14", "20121", "Milano",
    "IT", "amministrazione@atelier-rossi.example"};
// Unlike the two above, this client isn't looked up: addAssistantTestData() creates it and takes
// its name from here.
constexpr AssistantClientRow viennaClient {"Wiener Werkstatt GmbH", "Kärntner Straße 8", "1010",
    "Wien", "AT", "office@wiener-werkstatt.example"};

// Leaves the name alone: a client found by its name already has it, and a new one gets it from the
// caller. The texts hold letters such as ü and ß, hence the reading as UTF-8.
void fillAssistantClient(Client &client, const AssistantClientRow &row)
{
    client.setAddressLine(QString::fromUtf8(row.addressLine));
    client.setPostalCode(QString::fromUtf8(row.postalCode));
    client.setCity(QString::fromUtf8(row.city));
    client.setCountryCode(QString::fromUtf8(row.countryCode));
    client.setEmail(QString::fromUtf8(row.email));
}

// Looked up afresh among all clients; a fetch that fails finds none.
Client *assistantClientNamed(Context *context, const char *name)
{
    const QString wanted = QString::fromUtf8(name);
    try {
        for (Client *client : context->fetchAs<Client>(FetchRequest {})) {
            // An exact comparison that minds upper and lower case. If two clients share the name,
            // the first one fetched is taken.
            if (client->name() == wanted)
                return client;
        }
    } catch (const StoreError &) { }
    return nullptr;
}

struct AssistantTimeRow
{
    int daysBefore;
    // May be a fraction; it is turned into seconds when the entry is made, so 2.5 becomes 9000.
    double hours;
    const char *note;
};

constexpr std::array<AssistantTimeRow, 3> assistantTimeRows {{
    {9, 2.5, "Landing page"},
    {8, 3.0, "Checkout flow"},
    {6, 1.0, "Bug fixes"},
}};

// Why the test server's assistants can't come in: the socket path's problem, or why the server
// still can't start; empty once it listens.
QString assistantServerProblem(const AppEnvironment &environment, AssistantServer *server)
{
    if (!server)
        return QStringLiteral("There is no assistant server.");
    // A server that already listens needs nothing more, so its socket path isn't questioned again.
    if (server->isListening())
        return {};
    const AppEnvironment::SocketPath where = environment.assistantSocketPath();
    if (!where.problem.isEmpty())
        return where.problem;
    try {
        // More than a check: a server that is not listening yet is started here. The path's own
        // problem is reported first, because it says more than a failed start would.
        server->start();
    } catch (const AssistantServer::ServerError &error) {
        return error.message();
    }
    return {};
}

// One row of the table that both demoOptions() and runDemo() read, so what is offered and what can
// run don't drift apart.
struct DemoMode
{
    const char *option;
    QCoro::Task<> (*run)(Scene);
};

// The array's size has to match its rows. One row too many doesn't compile, but one too few leaves
// a row of null pointers, which demoOptions() and runDemo() would then read.
constexpr std::array<DemoMode, 10> demoModes {{
    {"--show-previews", &showPreviews},
    {"--show-email", &showEmail},
    {"--show-payments", &showPayments},
    {"--show-recurring", &showRecurring},
    {"--show-time", &showTime},
    {"--show-reports", &showReports},
    {"--show-search", &showSearch},
    {"--show-backups", &showBackups},
    {"--show-sync", &showSync},
    {"--show-assistants", &showAssistants},
}};

} // namespace

const QStringList &demoOptions()
{
    // Built once, at the first call, in the table's order. AutomatedModes::start() queues the
    // modes in that order too.
    static const QStringList options = [] {
        QStringList made;
        for (const DemoMode &mode : demoModes)
            made.append(QString::fromLatin1(mode.option));
        return made;
    }();
    return options;
}

QCoro::Task<QString> runDemo(QString option, Scene scene)
{
    // Stays empty unless a mode throws one of the two errors below. A mode that returns early
    // because something it needs is missing also leaves it empty, and so ends with exit code 0.
    QString failure;
    for (const DemoMode &mode : demoModes) {
        if (option != QLatin1StringView(mode.option))
            continue;
        // The sample builders throw when the store can't be read or a number can't be made.
        try {
            // An error thrown inside the mode is kept in its task and comes out at this await,
            // which is why the handlers belong around it. Other kinds of exception pass through.
            co_await mode.run(scene);
        } catch (const StoreError &error) {
            failure = error.message();
        } catch (const NumberingError &error) {
            failure = error.message();
        }
        break;
    }
    co_return failure;
}

double waitScale()
{
    // The environment is read once, so the scale can't change in the middle of a run.
    static const double scale = [] {
        bool ok = false;
        const double value = QProcessEnvironment::systemEnvironment()
                                 .value(QStringLiteral("QUILLMOOR_DEMO_WAIT_SCALE"))
                                 .toDouble(&ok);
        // "0.5" halves the waits and "0" removes them. An unset variable, a text that isn't a
        // number, a negative number and an infinite one all give 1.
        return ok && value >= 0 && std::isfinite(value) ? value : 1.0;
    }();
    return scale;
}

void setDemoLateFee(Business &business)
{
    business.setLateFeeKindRaw(rawValue(LateFeeKind::fixed));
    // Amounts are in minor units: 500 is 5.00 in a currency with two decimals.
    business.setLateFeeMinorUnits(500);
    business.setLateFeeFromLevel(static_cast<qint16>(ReminderLevel::second));
}

QString demoClientAddress(Variant variant)
{
    return variant == Variant::english ? QStringLiteral("amy@harbour-labs.example")
                                       : QStringLiteral("rechnung@muellergmbh.example");
}

QString demoContactAddress(Variant variant)
{
    // The English variant has one address for client and contact, while the German one has two.
    return variant == Variant::english ? demoClientAddress(variant)
                                       : QStringLiteral("anna@muellergmbh.example");
}

EmailText demoInvoiceText(DocumentLanguage language)
{
    // Starts from the language's default text and replaces the subject alone, so the body stays as
    // the app ships it. The new subject is in English whatever the language.
    EmailText text = EmailTemplates::defaultText(EmailKind::invoice, language);
    text.subject = QStringLiteral("{document} {number} – thank you, {client}!");
    return text;
}

DemoTemplates makeDemoTemplates(Context *context, const Client *client, Variant variant,
    const QDateTime &now, const DayCalendar &calendar)
{
    const bool english = variant == Variant::english;
    const CarePlanTexts &texts = english ? englishCarePlan : germanCarePlan;
    DemoTemplates made;

    // The session is local and ends with this function. What is returned is therefore what
    // savedDocument() finds through the context after the save, not the session's own `plan`.
    const std::unique_ptr<DocumentSession> care
        = DocumentSession::newDocument(DocumentKind::recurring, client, context, now);
    Document *plan = care->document();
    plan->setTitle(QString::fromUtf8(texts.title));
    // The texts, price and tax go on the first line only if the new document has one; the template
    // is saved either way.
    if (LineItem *line = firstLine(*plan)) {
        line->setTitle(QString::fromUtf8(texts.lineTitle));
        line->setDetails(QString::fromUtf8(texts.details));
        line->setUnitPriceMinorUnits(150000);
        // Basis points are hundredths of a percent: 850 is 8.5 % and 1900 is 19 %. The price above
        // is 1500.00 in a currency with two decimals.
        line->setVatBasisPoints(english ? 850 : 1900);
    }
    RecurringTemplate::setBillingPeriod(*plan, BillingPeriod::past);
    plan->setRecurringCreatesSent(true);
    RecurringTemplate::setRecurrenceEnd(*plan, RecurrenceEnd::afterCount);
    plan->setRecurrenceEndCount(12);
    const QDate today = calendar.day(now);
    // On 15 March this is 1 March, and the next issue date becomes the start of 1 February. It
    // thus lies in the past, and the template is already due when the demo shows it. In January,
    // going back a month leads to December of the year before.
    const QDate monthStart(calendar.year(today), calendar.month(today), 1, calendar.calendar());
    RecurringTemplate::setNextIssueDate(
        *plan, calendar.startOfDay(monthStart.addMonths(-1, calendar.calendar())), calendar);
    // Has to come before savedDocument(), which looks for the saved document.
    saveIgnoringErrors(*care);
    made.carePlan = savedDocument(*care, context);

    const std::unique_ptr<DocumentSession> hosting
        = DocumentSession::newDocument(DocumentKind::recurring, client, context, now);
    Document *plan2 = hosting->document();
    plan2->setTitle(QStringLiteral("Hosting"));
    if (LineItem *line = firstLine(*plan2)) {
        line->setTitle(QStringLiteral("Hosting {year}"));
        line->setUnitPriceMinorUnits(24000);
    }
    // Yearly, and paused by the next step, so the list has an active and a paused template to
    // show. No end or next issue date is set here.
    RecurringTemplate::setRecurrence(*plan2, Recurrence(RecurrenceUnit::year, 1, 1));
    plan2->setIsPaused(true);
    saveIgnoringErrors(*hosting);
    made.hosting = savedDocument(*hosting, context);
    return made;
}

QList<TimeEntry *> makeDemoTime(Context *context, Client *client, Project *project,
    const QDateTime &now, const DayCalendar &calendar)
{
    // Rows count from the start of today in the calendar's time zone, so the hour at which the
    // demo runs doesn't matter to them.
    const QDateTime today = calendar.startOfDay(now);
    QList<TimeEntry *> made;
    for (const DemoTimeRow &row : demoTimeRows) {
        auto *entry = context->insertNew<TimeEntry>();
        entry->setClient(client);
        entry->setProject(row.inProject ? project : nullptr);
        entry->setNote(QString::fromUtf8(row.note));
        entry->setIsBillable(row.billable);
        if (const std::optional<QDateTime> moved = calendar.addingDays(row.dayOffset, today)) {
            // The day is found first and the clock times are put on it afterwards. A row that
            // starts at 9:00 therefore stays at 9:00 when the clocks change in between, which
            // adding hours to an instant wouldn't ensure.
            const QDate day = calendar.day(*moved);
            entry->setStart(demoWallTime(day, row.startHour, row.startMinute, calendar.timeZone()));
            entry->setEnd(demoWallTime(day, row.endHour, row.endMinute, calendar.timeZone()));
        }
        // Kept even if its day couldn't be worked out; it then has no start and no end.
        made.append(entry);
    }
    // A seventh entry, which gets no end here: it started 2712 seconds ago, so its clock begins at
    // 45 minutes and 12 seconds. The caller saves all of them.
    made.append(TimeEntry::start(
        context, client, project, QStringLiteral("Checkout flow"), now.addSecs(-2712)));
    return made;
}

void invoiceBillableTime(TimeTracker &tracker, const QDateTime &now)
{
    QSet<QUuid> billable;
    for (const TimeEntry *entry : tracker.entries(now)) {
        // Asked at this moment, because an entry's own billable flag doesn't tell whether it can
        // go on an invoice now.
        if (entry->isBillableNow())
            billable.insert(entry->uuid());
    }
    // invoiceSelection() takes no argument and works from the tracker's selection, so this has to
    // come first.
    tracker.setSelection(billable);
    tracker.invoiceSelection();
}

QString demoSearchQuery(Variant variant)
{
    return variant == Variant::english ? QStringLiteral("ha") : QStringLiteral("mu");
}

void refuseUnlocking(AppLock &lock)
{
    // From here on this lock refuses to open for the rest of the run; the function it had isn't
    // put back.
    lock.authenticate = &cancelDemoAuthentication;
}

void startDemoSync(SyncModel &sync, const QDateTime &now)
{
    sync.setWantsSync(true);
    sync.simulateActive(true, SyncAvailability::available);
    // The first import ended 90 seconds ago, so the status has a past success to show. It arrives
    // after sync has been switched on and made active.
    sync.receive(demoSyncEvent(SyncEvent::Kind::importChanges, now.addSecs(-90), true));
}

void failDemoSync(SyncModel &sync, const QDateTime &now)
{
    // An export that ended just now with a full disk. It comes later than the import of
    // startDemoSync(), so it is the newest event.
    sync.receive(demoSyncEvent(SyncEvent::Kind::exportChanges, now, false));
}

void stopDemoSync(SyncModel &sync)
{
    // Undoes startDemoSync() in the opposite order: inactive first, then no longer wanted.
    sync.simulateActive(false, SyncAvailability::available);
    sync.setWantsSync(false);
}

void scrollToBottom(QWidget *window)
{
    if (!window)
        return;
    QList<QAbstractScrollArea *> found;
    // Used as a stack with its top at the front. The window itself goes in first, so it may be a
    // scroll area too.
    QList<QWidget *> pending {window};
    // Depth first in child order; a scroll area's own children are not searched.
    while (!pending.isEmpty()) {
        QWidget *widget = pending.takeFirst();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
            found.append(area);
            continue;
        }
        QList<QWidget *> children;
        for (QObject *child : widget->children()) {
            auto *childWidget = qobject_cast<QWidget *>(child);
            // Dialogs that are children of the window are left out. isVisibleTo() asks whether the
            // widget would show if the window did, so the search also works while the window is
            // hidden.
            if (childWidget && !childWidget->isWindow() && childWidget->isVisibleTo(window))
                children.append(childWidget);
        }
        // Children go in front of what is left: with A and B pending, taking A, which holds a1 and
        // a2, leaves a1, a2, B. Appending them would search level by level.
        pending = children + pending;
    }
    QAbstractScrollArea *widest = nullptr;
    for (QAbstractScrollArea *area : found) {
        // A strict comparison, so the first of equally wide areas wins: with widths 300, 700 and
        // 700 it is the second.
        if (!widest || widest->width() < area->width())
            widest = area;
    }
    // The widest area is taken for the main content, as against lists at the side. Where nothing
    // needs scrolling, the maximum equals the minimum and the call changes nothing.
    if (widest && widest->verticalScrollBar())
        widest->verticalScrollBar()->setValue(widest->verticalScrollBar()->maximum());
}

QCoro::Task<> showPreviews(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    if (!demoReady(subjects) || !subjects.documents)
        co_return;
    // The holds of this mode end at 1, 1.3 and 21.3 seconds on the timeline.
    DemoRun run {scene, QStringLiteral("--show-previews")};
    Document *invoice = makeSample(*subjects.business, subjects.context, 3);
    co_await holdDemo(run, 1);
    subjects.navigator->setSection(SidebarSection::invoices);
    // The short hold hands control back to the event loop, so that the section can appear before a
    // document opens in it.
    co_await holdDemo(run, 0.3);
    if (invoice)
        subjects.documents->open(*invoice);
    subjects.documents->setShowsPreview(true);
    (void)sizeDemoWindow();
    showDemoTab(subjects, SettingsTab::templates);
    co_await holdDemo(run, 20);
}

QCoro::Task<> showEmail(Scene scene)
{
    refuseDemoEmail();
    const DemoSubjects subjects = demoSubjects(scene);
    if (!demoReady(subjects) || !subjects.documents)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-email")};
    const Variant variant = currentVariant();
    Document *invoice = makeSample(*subjects.business, subjects.context, 3);
    if (Client *client = invoice ? invoice->client() : nullptr) {
        client->setEmail(demoClientAddress(variant));
        // The first contact gets an address of its own, which differs from the client's in the
        // German variant alone.
        if (const QList<ContactPerson *> contacts = client->sortedContacts(); !contacts.isEmpty())
            contacts.first()->setEmail(demoContactAddress(variant));
    }
    const DocumentLanguage language = subjects.business->language();
    // Stored for the business's language and saved before the composition is asked for below, so
    // that the e-mail can pick up the custom subject.
    EmailTemplates::set(demoInvoiceText(language), EmailKind::invoice, language, subjects.context);
    saveIgnoringErrors(subjects.context);
    co_await holdDemo(run, 1);
    subjects.navigator->setSection(SidebarSection::invoices);
    (void)sizeDemoWindow();
    co_await holdDemo(run, 0.3);
    if (invoice)
        subjects.documents->email(invoice->uuid());
    showDemoTab(subjects, SettingsTab::email);
    co_await holdDemo(run, 20);
}

QCoro::Task<> showPayments(Scene scene)
{
    refuseDemoEmail();
    const DemoSubjects subjects = demoSubjects(scene);
    if (!demoReady(subjects) || !subjects.documents)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-payments")};
    setDemoLateFee(*subjects.business);
    Document *invoice = makeOverdue(*subjects.business, subjects.context);
    if (Client *client = invoice ? invoice->client() : nullptr)
        client->setEmail(demoClientAddress(currentVariant()));
    saveIgnoringErrors(subjects.context);
    co_await holdDemo(run, 1);
    subjects.navigator->setSection(SidebarSection::invoices);
    // Kept for later: the steps below scroll this window and bring it back in front of Settings.
    QMainWindow *main = sizeDemoWindow();
    co_await holdDemo(run, 0.3);
    if (invoice)
        subjects.documents->open(*invoice);
    // The editor needs a turn of the event loop to be laid out. Before that, its scroll bar
    // doesn't know its full range, and scrolling to the end would stop short.
    co_await holdDemo(run, 0.8);
    scrollToBottom(main);
    showDemoTab(subjects, SettingsTab::payments);
    co_await holdDemo(run, 9);
    if (main) {
        // Settings was opened on top, and the reminder belongs to the main window, so that window
        // comes forward first.
        main->raise();
        main->activateWindow();
    }
    // Acts on the document that is open, so the invoice opened above has to stay open until here.
    subjects.documents->remindOpenDocument();
    co_await holdDemo(run, 12);
}

QCoro::Task<> showRecurring(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    if (!demoReady(subjects) || !subjects.documents)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-recurring")};
    Document *invoice = makeSample(*subjects.business, subjects.context, 3);
    const DemoTemplates templates
        = makeDemoTemplates(subjects.context, invoice ? invoice->client() : nullptr,
            currentVariant(), QDateTime::currentDateTimeUtc(), DayCalendar::system());
    // The id is kept across the holds instead of the pointer, and the document is looked up again
    // when it is opened. A null id stands for a template that wasn't saved.
    const QUuid carePlan = templates.carePlan ? templates.carePlan->uuid() : QUuid();
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::recurring);
    co_await holdDemo(run, 0.3);
    if (Document *found = carePlan.isNull() ? nullptr : subjects.documents->document(carePlan))
        subjects.documents->open(*found);
    co_await holdDemo(run, 8);
    subjects.documents->close();
    co_await holdDemo(run, 7);
    subjects.navigator->setSection(SidebarSection::invoices);
    co_await holdDemo(run, 7);
}

QCoro::Task<> showTime(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    TimeTracker *tracker = scene.environment ? scene.environment->timeTracker() : nullptr;
    if (!demoReady(subjects) || !subjects.documents || !tracker)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-time")};
    Document *invoice = makeSample(*subjects.business, subjects.context, 3);
    subjects.business->setHourlyRateMinorUnits(9500);
    // Of the six fixed rows, "Bug fixes" with its 80 minutes is the one that isn't a multiple of
    // 15, so it is where rounding can make a difference.
    subjects.business->setTimeRoundingMinutes(15);
    auto *project = subjects.context->insertNew<Project>();
    project->setName(QStringLiteral("Website relaunch"));
    (void)makeDemoTime(subjects.context, invoice ? invoice->client() : nullptr, project,
        QDateTime::currentDateTimeUtc(), DayCalendar::system());
    saveIgnoringErrors(subjects.context);
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::time);
    co_await holdDemo(run, 7);
    invoiceBillableTime(*tracker, QDateTime::currentDateTimeUtc());
    co_await holdDemo(run, 6);
    // Drops the invoice draft that invoiceBillableTime() brought up, so it is out of the way
    // before the tray timer opens.
    tracker->setInvoicing(nullptr);
    openTrayTimer(scene);
    co_await holdDemo(run, 8);
}

QCoro::Task<> showReports(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    ReportsModel *reports = scene.environment ? scene.environment->reports() : nullptr;
    if (!demoReady(subjects) || !reports)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-reports")};
    makeYear(*subjects.business, subjects.context);
    // The Overview and the reports have separate periods. Both are set before either section is
    // chosen, so that the screens start with them.
    reports->setOverviewPeriod(DocumentFilter::Period::thisYear);
    reports->setPeriod(DocumentFilter::Period::lastQuarter);
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::overview);
    co_await holdDemo(run, 6);
    // Set before the section changes, so that the reports first appear with this kind and don't
    // switch while on show.
    reports->setKind(ReportsModel::Kind::tax);
    subjects.navigator->setSection(SidebarSection::reports);
    co_await holdDemo(run, 6);
    reports->setKind(ReportsModel::Kind::aging);
    co_await holdDemo(run, 6);
    reports->setKind(ReportsModel::Kind::clients);
    reports->setPeriod(DocumentFilter::Period::thisYear);
    co_await holdDemo(run, 6);
}

QCoro::Task<> showSearch(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    QuickOpen *quickOpen = scene.environment ? scene.environment->quickOpen() : nullptr;
    if (!demoReady(subjects) || !quickOpen)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-search")};
    makeYear(*subjects.business, subjects.context);
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::invoices);
    co_await holdDemo(run, 0.5);
    // Opened with no query first, so that one set of pictures shows the palette before anything is
    // typed.
    quickOpen->setPresented(true);
    co_await holdDemo(run, 5);
    quickOpen->setQuery(demoSearchQuery(currentVariant()));
    co_await holdDemo(run, 6);
    quickOpen->setQuery(QStringLiteral("new"));
    co_await holdDemo(run, 6);
}

QCoro::Task<> showBackups(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    BackupsModel *backups = scene.environment ? scene.environment->backups() : nullptr;
    AppLock *lock = scene.environment ? scene.environment->lock() : nullptr;
    QSettings *settings = scene.environment ? scene.environment->settings() : nullptr;
    if (!demoReady(subjects) || !backups || !lock || !settings)
        co_return;
    // Has to come before the lock closes further down; otherwise the lock screen could put a real
    // password question over the tour.
    refuseUnlocking(*lock);
    DemoRun run {scene, QStringLiteral("--show-backups")};
    makeYear(*subjects.business, subjects.context);
    saveIgnoringErrors(subjects.context);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The three times are 172800, 86400 and 600 seconds ago: two days, one day and ten minutes.
    // The backups are made from the oldest to the newest, as they would have come about in use.
    const QDateTime twoDaysAgo = now.addSecs(-172800);
    const QDateTime dayAgo = now.addSecs(-86400);
    const QDateTime tenMinutesAgo = now.addSecs(-600);
    // A backup that fails leaves the model's own message; the script goes on.
    (void)co_await backups->backUpNow(true, twoDaysAgo);
    (void)co_await backups->backUpNow(true, dayAgo);
    (void)co_await backups->backUpNow(false, tenMinutesAgo);
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::invoices);
    showDemoTabAlways(subjects, SettingsTab::backups);
    co_await holdDemo(run, 7);
    // Closed before the app locks, so that the next pictures are of the lock screen and not of
    // Settings as well.
    closeDemoWindow(title(SettingsTab::backups));
    settings->setValue(AppLock::Keys::enabled(), true);
    lock->lock();
    co_await holdDemo(run, 6);
    // Taken out again so that a later start doesn't come up locked. The key is removed, not set to
    // false, which leaves the lock's own default in force.
    settings->remove(AppLock::Keys::enabled());
}

QCoro::Task<> showSync(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    SyncModel *sync = scene.environment ? scene.environment->syncModel() : nullptr;
    if (!demoReady(subjects) || !sync)
        co_return;
    // A null environment would have left `sync` null and ended the mode above, so the environment
    // can be used directly from here on.
    SyncModel::checkAvailability = &answerDemoAvailable;
    // A folder inside the run's throw-away data folder, so the pane names one as a user's would.
    QSettings *settings = scene.environment->settings();
    if (const std::optional<QString> data = scene.environment->dataDirectory(); data && settings) {
        const QString folder = QDir(*data).filePath(QStringLiteral("Sync"));
        // The setting is written only if the folder exists or could be made, so it doesn't point
        // to a folder that isn't there.
        if (QDir().mkpath(folder))
            settings->setValue(SyncModel::Keys::folder.toString(), folder);
    }
    DemoRun run {scene, QStringLiteral("--show-sync")};
    makeYear(*subjects.business, subjects.context);
    saveIgnoringErrors(subjects.context);
    startDemoSync(*sync, QDateTime::currentDateTimeUtc());
    co_await holdDemo(run, 1);
    (void)sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::invoices);
    showDemoTabAlways(subjects, SettingsTab::icloud);
    co_await holdDemo(run, 5);
    failDemoSync(*sync, QDateTime::currentDateTimeUtc());
    co_await holdDemo(run, 6);
    // Sync has to be off again before the request further down, which asks to turn it on.
    stopDemoSync(*sync);
    co_await holdDemo(run, 0.5);
    sync->request(true);
    co_await holdDemo(run, 6);
    // Withdraws the change that request() left waiting, so the tour doesn't end with an open
    // question.
    sync->setPendingChange(std::nullopt);
}

QCoro::Task<bool> approveEveryAssistant(QString, QString, AssistantAccess)
{
    // Says yes to any program and any access without asking. Both the assistants' tour and the
    // test server install it for the whole process.
    co_return true;
}

void addAssistantTestData(
    Business &business, Context *context, const QDateTime &now, const DayCalendar &calendar)
{
    // Clients are found by name, so this has to run after makeYear() has filled the library. One
    // that isn't there is passed over without an error.
    if (Client *client = assistantClientNamed(context, zurichClient.name)) {
        fillAssistantClient(*client, zurichClient);
        client->setCurrencyCode(QStringLiteral("CHF"));
    }
    if (Client *client = assistantClientNamed(context, milanClient.name))
        fillAssistantClient(*client, milanClient);
    Client *vienna = Client::create(context, business);
    vienna->setName(QString::fromUtf8(viennaClient.name));
    fillAssistantClient(*vienna, viennaClient);
    vienna->setVatID(QStringLiteral("ATU12345678"));
    vienna->setLanguageCode(QStringLiteral("de"));
    if (Client *client = assistantClientNamed(context, "Müller GmbH")) {
        client->setEmail(demoClientAddress(Variant::german));
        client->setLanguageCode(QStringLiteral("de"));
        client->setHourlyRateMinorUnits(9500);
        const QDateTime today = calendar.startOfDay(now);
        for (const AssistantTimeRow &row : assistantTimeRows) {
            // The row's number is turned negative to go back in time. Unlike makeDemoTime(), a row
            // whose day can't be worked out makes no entry at all.
            const std::optional<QDateTime> day = calendar.addingDays(-row.daysBefore, today);
            if (!day)
                continue;
            auto *entry = context->insertNew<TimeEntry>();
            entry->setClient(client);
            entry->setNote(QString::fromUtf8(row.note));
            entry->setIsBillable(true);
            // 32400 seconds are nine hours after the start of the day. A row of 2.5 hours then
            // lasts 9000 seconds, so on a day without a clock change it runs from 9:00 to 11:30.
            const QDateTime start = day->addSecs(32400);
            entry->setStart(start);
            entry->setEnd(start.addSecs(std::llround(row.hours * 3600)));
        }
    }
    CatalogItem *logo = CatalogItem::create(context);
    logo->setName(QStringLiteral("Logo Design"));
    // 900.00 in a currency with two decimals; the hosting below costs 49.00.
    logo->setUnitPriceMinorUnits(90000);
    logo->setUnit(QStringLiteral("flatRate"));
    CatalogItem *hosting = CatalogItem::create(context);
    hosting->setName(QStringLiteral("Hosting"));
    hosting->setUnitPriceMinorUnits(4900);
    hosting->setUnit(QStringLiteral("month"));
}

QByteArray assistantReadyLine(const QString &socketPath)
{
    // The path is written in the file system's encoding, so a harness can use the bytes after the
    // last word as they are, up to the line break.
    return "ASSISTANT TEST SERVER READY " + QFile::encodeName(socketPath) + '\n';
}

QList<JSON> demoAssistantMessages(Variant variant)
{
    // 12 hours at 95 come to 1140 for the line.
    const JSON line = JSON::fromPairs({{QStringLiteral("title"), JSON("Website relaunch")},
        {QStringLiteral("quantity"), JSON(12)}, {QStringLiteral("unit"), JSON("hour")},
        {QStringLiteral("unit_price"), JSON(95)}});
    // The client's name goes through clientName(), so that it is the one the sample data uses in
    // this variant.
    const JSON arguments = JSON::fromPairs({{QStringLiteral("kind"), JSON("invoice")},
        {QStringLiteral("client"), JSON(clientName(QStringLiteral("Müller GmbH"), variant))},
        {QStringLiteral("service_date"), JSON("this_month")},
        {QStringLiteral("add_lines"), JSON(JSON::Array {line})}});
    // The order matters: the protocol wants a session initialized before a tool is called. The ids
    // 1 and 2 tell the replies apart.
    return {
        JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")}, {QStringLiteral("id"), JSON(1)},
            {QStringLiteral("method"), JSON("initialize")},
            {QStringLiteral("params"),
                JSON::fromPairs({{QStringLiteral("clientInfo"),
                    JSON::fromPairs({{QStringLiteral("name"), JSON("claude-ai")},
                        {QStringLiteral("version"), JSON("1")}})}})}}),
        JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")}, {QStringLiteral("id"), JSON(2)},
            {QStringLiteral("method"), JSON("tools/call")},
            {QStringLiteral("params"),
                JSON::fromPairs({{QStringLiteral("name"), JSON("create_document")},
                    {QStringLiteral("arguments"), arguments}})}}),
    };
}

QCoro::Task<> runDemoAssistant(AssistantsModel &assistants, QString program, Variant variant)
{
    const std::unique_ptr<MCPSession> session = assistants.makeSession();
    // A session of the app's own has no relay to name its program, and an approval is kept
    // only for a program.
    session->setProgram(program);
    const QList<JSON> messages = demoAssistantMessages(variant);
    // Each message is awaited before the next is sent. The replies are dropped, so a call that is
    // answered with an error doesn't stop the tour.
    for (const JSON &message : messages)
        (void)co_await session->handle(message);
}

QCoro::Task<> showAssistants(Scene scene)
{
    const DemoSubjects subjects = demoSubjects(scene);
    AssistantsModel *assistants = scene.environment ? scene.environment->assistants() : nullptr;
    if (!demoReady(subjects) || !assistants)
        co_return;
    DemoRun run {scene, QStringLiteral("--show-assistants")};
    makeYear(*subjects.business, subjects.context);
    saveIgnoringErrors(subjects.context);
    // Installed before the assistant's first call; otherwise that call would wait for an answer
    // that nobody gives.
    AssistantsModel::askApproval() = &approveEveryAssistant;
    // The AI tab then gives no advice to move the app.
    AssistantsModel::assumeInApplications() = true;
    assistants->setEnabled(true);
    const QString program = QCoreApplication::applicationFilePath();
    co_await runDemoAssistant(*assistants, program, currentVariant());
    co_await holdDemo(run, 1);
    QMainWindow *main = sizeDemoWindow();
    subjects.navigator->setSection(SidebarSection::invoices);
    showDemoTabAlways(subjects, SettingsTab::assistants);
    co_await holdDemo(run, 6);
    // Settings covers the main window, so it is closed and the window brought forward, to show the
    // invoices the assistant has added to.
    closeDemoWindow(title(SettingsTab::assistants));
    if (main) {
        main->raise();
        main->activateWindow();
    }
    co_await holdDemo(run, 6);
}

QString startAssistantTestServer(const Scene &scene)
{
    AppEnvironment *environment = scene.environment;
    if (!environment)
        return QStringLiteral("There is no app to serve.");
    Business *business = environment->business();
    Context *context = business ? business->managedObjectContext() : nullptr;
    if (!business || !context) {
        // The business's own error says why there is no library; the fixed text is used when it
        // has none.
        return environment->businessError().value_or(
            QStringLiteral("The sample library couldn't be made."));
    }
    AssistantsModel *assistants = environment->assistants();
    if (!assistants)
        return QStringLiteral("There are no assistants in this run.");
    AssistantServer *server = environment->assistantServer();
    // The connection is settled before any sample data is made, so a bad socket path ends the run
    // early and leaves the library as it was.
    if (const QString problem = assistantServerProblem(*environment, server); !problem.isEmpty())
        return QStringLiteral("assistants can't connect: ") + problem;
    // The sample builders throw when the store can't be read or a number can't be made.
    try {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The same `now` goes to both builders, so their dates agree even if midnight passes in
        // between.
        makeYear(*business, context, currentVariant(), now);
        addAssistantTestData(*business, context, now, DayCalendar::system());
    } catch (const StoreError &error) {
        return error.message();
    } catch (const NumberingError &error) {
        return error.message();
    }
    saveIgnoringErrors(context);
    AssistantsModel::askApproval() = &approveEveryAssistant;
    assistants->setEnabled(true);
    // Approval and full access are in place before the ready line goes out, so a harness can call
    // any tool as soon as it has read the line.
    assistants->setAccess(AssistantAccess::everything);
    (void)sizeDemoWindow();
    if (Navigator *navigator = environment->navigator())
        navigator->setSection(SidebarSection::invoices);
    // Flushed at once: a harness reading through a pipe would otherwise wait for more output.
    const QByteArray line = assistantReadyLine(server->socketPath());
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    // An empty text means that the server is up. The caller then doesn't end the process, and it
    // serves until the app quits.
    return {};
}

} // namespace SampleRendering
