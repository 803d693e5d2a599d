#pragma once

#include "app/modes/Scene.h"
#include "app/sample/SampleRendering.h"
#include "core/assistant/AssistantAccess.h"
#include "core/email/EmailText.h"
#include "core/values/JSON.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

class Business;
class Client;
class Context;
class Document;
class Project;
class AppLock;
class AssistantsModel;
class QWidget;
class SyncModel;
class TimeEntry;
class TimeTracker;

// The demo screens: each "--show-…" option fills the run's throw-away store with sample
// records, drives the real main window, Settings and models into prepared states one after
// the other, holds each for a fixed time and returns; the caller then ends the process. The
// modes make no models or windows of their own. Main thread.
namespace SampleRendering {

// The options of the modes built here, in the order their modes are listed.
[[nodiscard]] const QStringList &demoOptions();
// Runs the mode of a demo option; returns at once for any other text. Answers a sentence for
// standard error when the mode's sample data could not be made (a store that can't be read, a
// number that can't be made), which ends the mode there; empty otherwise.
QCoro::Task<QString> runDemo(QString option, Scene scene);

QCoro::Task<> showPreviews(Scene scene);
QCoro::Task<> showEmail(Scene scene);
QCoro::Task<> showPayments(Scene scene);
QCoro::Task<> showRecurring(Scene scene);
QCoro::Task<> showTime(Scene scene);
QCoro::Task<> showReports(Scene scene);
QCoro::Task<> showSearch(Scene scene);
QCoro::Task<> showBackups(Scene scene);
QCoro::Task<> showSync(Scene scene);
QCoro::Task<> showAssistants(Scene scene);

// The assistant test server: a sample year with what the assistant tools like to find,
// assistants on with full access and every assistant approved, then the ready line on standard
// output. The app then serves its socket until it quits. Answers a sentence for standard error
// when it can't get ready (no library, no assistants, a server that isn't listening, sample data
// that can't be made), and prints no ready line then; empty otherwise.
[[nodiscard]] QString startAssistantTestServer(const Scene &scene);

// ---- The modes' data steps and window steps, for their tests

// The test-only multiplier of every wait, from QUILLMOOR_DEMO_WAIT_SCALE; 1 when it is unset or
// not a number of at least 0.
[[nodiscard]] double waitScale();

// Late fee: fixed, 500 minor units, charged from the second reminder on.
void setDemoLateFee(Business &business);

// The e-mail addresses of the sample client and of its first contact person.
[[nodiscard]] QString demoClientAddress(Variant variant);
[[nodiscard]] QString demoContactAddress(Variant variant);

// The invoice e-mail text the e-mail mode stores: its own subject with the built-in body.
[[nodiscard]] EmailText demoInvoiceText(DocumentLanguage language);

// The two recurring templates for `client`, saved: a monthly care plan due again on the first
// of the previous month, and a paused yearly hosting plan. Null for one its session couldn't
// save.
struct DemoTemplates
{
    Document *carePlan = nullptr;
    Document *hosting = nullptr;
};
DemoTemplates makeDemoTemplates(Context *context, const Client *client, Variant variant,
    const QDateTime &now, const DayCalendar &calendar);

// The six entries of the last six days for `client` (four of them under `project`), each on
// its day at its wall-clock times, and the timer that runs since 2712 seconds before `now`.
// Saves nothing. Answers the six in order, then the timer.
QList<TimeEntry *> makeDemoTime(Context *context, Client *client, Project *project,
    const QDateTime &now, const DayCalendar &calendar);

// Selects in the tracker the entries it lists as of `now` that can be billed now, and asks it
// to invoice them.
void invoiceBillableTime(TimeTracker &tracker, const QDateTime &now);

// The search demo's first query: "ha" in English, "mu" in German (the second is "new").
[[nodiscard]] QString demoSearchQuery(Variant variant);

// The lock's authentication answers user-cancelled at once, for the rest of the lock's life: the
// lock screen stays up without a prompt or a message.
void refuseUnlocking(AppLock &lock);

// The sync demo's steps: sync on and running with the folder available, after an import that
// ended 90 seconds before `now`; an export failing at `now` because the disk is full; sync off
// and inactive.
void startDemoSync(SyncModel &sync, const QDateTime &now);
void failDemoSync(SyncModel &sync, const QDateTime &now);
void stopDemoSync(SyncModel &sync);

// The approval answer of the assistant modes: yes to every assistant at every level.
QCoro::Task<bool> approveEveryAssistant(QString name, QString program, AssistantAccess access);

// The test server's changes over a sample year: the Swiss and the Italian client get addresses
// and e-mail, a new client in Vienna, "Müller GmbH" gets e-mail, German, 95.00 an hour and three
// unbilled time entries before `now`, and two catalog items. Clients are looked up by exact name
// among all clients; a change whose client is missing is skipped. Saves nothing.
void addAssistantTestData(
    Business &business, Context *context, const QDateTime &now, const DayCalendar &calendar);

// "ASSISTANT TEST SERVER READY <path>\n".
[[nodiscard]] QByteArray assistantReadyLine(const QString &socketPath);

// The assistants demo's two protocol messages: the desktop chat client's initialize, then
// create_document of a 12-hour invoice for the variant's sample client.
[[nodiscard]] QList<JSON> demoAssistantMessages(Variant variant);
// Hands them to one new session of `assistants` for `program`, one after the other; the answers
// are dropped.
QCoro::Task<> runDemoAssistant(AssistantsModel &assistants, QString program, Variant variant);

// Scrolls the widest scroll area of the window to its end: scroll areas are looked for depth
// first among the visible widgets, not inside another scroll area; of two equally wide the
// first found wins.
void scrollToBottom(QWidget *window);

} // namespace SampleRendering
