#pragma once

#include "app/modes/Scene.h"
#include "core/email/EmailMessage.h"
#include "core/notify/PlannedNotification.h"
#include "ui/models/lock/AuthenticationResult.h"
#include "ui/models/navigation/SettingsTab.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class BackupsModel;
class Business;
class CatalogModel;
class ClientsModel;
class DocumentsModel;
class QAction;
class QKeySequence;
class QLineEdit;
class QMainWindow;
class QMenu;
class QWidget;
class Store;

// The self-check: a scripted run of the real app against itself. start() replaces the app's
// outside effects (mail, notifications, relaunch, authentication) with recorders, lets the
// window settle, runs the check families one after the other against the live windows and
// models, writes a JSON report and ends the process with 0 when every check of every family
// passed, 1 otherwise (a failed check, a skipped family, a run stopped before its end). The run
// never opens the user's settings or library: an automated run has its own throw-away data
// folder and settings, which go when the process ends.
//
// Everything here runs on the main thread. Waits are coroutines on the event loop, measured on
// the steady clock; nothing spins a nested event loop.
namespace SelfCheck {

// ---- results

struct Check
{
    QString name;
    bool passed = false;
    QString detail; // what was seen, kept whether the check passed or not
    QString family; // the id of the family that recorded it; empty outside a run

    bool operator==(const Check &) const = default;
};

// Every check recorded so far, in order.
[[nodiscard]] const QList<Check> &checks();
// Records the check for the family that is running.
void check(const QString &name, bool passed, const QString &detail);
// Tests start from an empty list.
void clearChecks();
// The family the next checks are recorded for: the run sets it as each family starts.
void setCurrentFamily(const QString &id);
[[nodiscard]] QString currentFamily();

// Every check a family can record is recorded in every run. A family declares up front the
// checks it records, before anything can end it early; when it ends, however it ends, each
// declared check it didn't record is recorded failed, "not reached: " and why. A check that
// passes without being declared is recorded failed instead, so the declarations stay true.
// A family's own failure-only checks (a precondition that is missing) need no declaration.
void declare(const QStringList &names);
// Starts the family `id` under that rule, with nothing declared yet.
void beginFamily(const QString &id);
// Records the family's declared checks it didn't record, as not reached because of `cause` or,
// without one, of its first failed check; then no family runs under the rule.
void endFamily(const QString &cause = {});

// The name of the failed check a run that ends any other way than by its own finish records.
[[nodiscard]] QString unfinishedCheckName();

// True when there is at least one check, every one passed and no family was skipped.
[[nodiscard]] bool passed(const QList<Check> &checks, const QStringList &skipped = {});
// The report: one JSON object of "checks" (each with its "family"), "dataDirectory", "passed"
// and "skipped" (the ids of the families the run left out), keys sorted, indented by two
// spaces, slashes written as "\/", no newline at the end.
[[nodiscard]] QByteArray report(
    const QList<Check> &checks, const QString &dataDirectory, const QStringList &skipped = {});

// ---- waiting

inline constexpr std::chrono::milliseconds pollInterval {50};
inline constexpr std::chrono::milliseconds defaultTimeout {3000};

// Sleeps on the event loop until the duration has passed on the steady clock.
QCoro::Task<> sleep(std::chrono::milliseconds duration);
// True as soon as `condition` holds, evaluated every pollInterval; after `timeout` the
// condition is evaluated once more and its value answered. A zero time-out evaluates once.
QCoro::Task<bool> waitUntil(
    std::function<bool()> condition, std::chrono::milliseconds timeout = defaultTimeout);

// ---- recorders that stand in for the app's outside effects during a run

struct RecordedEmail
{
    EmailMessage message;
    QStringList attachments;
    // The arguments the mail-client script would be started with; what the email app reads.
    QStringList handoffArguments;
    // The desktop portal's ComposeEmail arguments for the same message: the parent window and
    // the options, files as open descriptors; empty when a file couldn't be opened.
    QVariantList portalArguments;
};
[[nodiscard]] QList<RecordedEmail> &recordedEmails();
// While set, every e-mail hand-off fails with it and records nothing.
[[nodiscard]] std::exception_ptr &emailFailure();
[[nodiscard]] QList<PlannedNotification> &recordedNotifications();
[[nodiscard]] int &relaunches();
[[nodiscard]] QStringList &authenticationReasons();
// What the next authentication answers; starts as cancelled by the user, never reset.
[[nodiscard]] AuthenticationResult &nextAuthentication();
// Puts the recorders in place of the mail, notification, relaunch and lock hooks.
void installRecorders();

// ---- the run

// What every family may use: the composition root's store, business and models, the main
// window, and the scene main() built.
struct Subjects
{
    Store *store = nullptr;
    Business *business = nullptr;
    ClientsModel *clients = nullptr;
    CatalogModel *catalog = nullptr;
    DocumentsModel *documents = nullptr;
    QMainWindow *window = nullptr;
    Scene scene;
};

// One family of checks of the run, in run order. A family without a function is not built in
// this version and is skipped.
struct Family
{
    QString id;
    std::function<QCoro::Task<>(const Subjects &)> run;
};
[[nodiscard]] const QList<Family> &families();
// Runs one family under the rule, from the main window; an exception it throws fails
// "the <id> checks run to their end" and ends it.
QCoro::Task<> runFamily(const Family &family, const Subjects &subjects);

// The checks of one settings tab, run by the settings family while that tab shows.
struct TabFamily
{
    SettingsTab tab;
    std::function<QCoro::Task<>(QWidget *settingsWindow, const Subjects &)> run;
};
[[nodiscard]] const QList<TabFamily> &tabFamilies();

// The ids the run is limited to: QUILLMOOR_SELF_CHECK_FAMILIES, comma-separated (tests only);
// absent: all.
[[nodiscard]] std::optional<QStringList> chosenFamilies();
// The ids of the table's families that `chosen` leaves out, in run order; none without a
// choice. The report names them and the run fails: a limited run never passes for a whole one.
[[nodiscard]] QStringList skippedFamilies(const std::optional<QStringList> &chosen);

// Called once when the command line holds "--self-check": installs the recorders, brings the
// window forward and starts the run, which settles for 1.5 s, runs, writes the report to
// `reportPath` (standard output when empty) and ends the process. Any other end while it runs
// (SIGTERM, SIGINT, closing the window, File › Quit) writes the report so far with a failed
// unfinishedCheckName() and ends with 1. Returns at once.
void start(const QString &reportPath, const Scene &scene);
// The main-window family, the guards, then every family of the table. With a report file the
// report so far is written after each family, marked unfinished, for a process that is killed.
QCoro::Task<> run(const Scene &scene, const QString &reportPath = {});
// Writes the report and ends the process through the delegate.
void finish(const QString &reportPath, const Scene &scene);
// Records the failed unfinishedCheckName() saying during which family the run was stopped,
// writes the report so far and ends the process with 1.
void stop(const QString &reportPath, const Scene &scene);

// ---- windows

// The app's top-level widgets in the window system's order of their windows.
[[nodiscard]] QList<QWidget *> windows();
// The visible main windows, in that order; mainWindow() is the first or null.
[[nodiscard]] QList<QMainWindow *> mainWindows();
[[nodiscard]] QMainWindow *mainWindow();
// The visible window-modal dialog over `window`, or null.
[[nodiscard]] QWidget *sheet(QWidget *window);
// The visible popup, or null.
[[nodiscard]] QWidget *popover();
// The visible settings window: titled with a tab or "Quillmoor Settings", not titled like the
// main window's section. Null while it is closed or hidden.
[[nodiscard]] QWidget *settingsWindow();
// Gives the window's content that size.
void resize(QWidget *window, QSize contentSize);

// A command of the main window's menu bar, titles compared without their "&".
struct MenuItem
{
    QMenu *menu = nullptr;
    QAction *action = nullptr;
    int index = -1;
};
// Records a failed check when the menu or the item is missing ("the Go menu exists",
// "Go › Quick Open… exists" with the menu's items as detail); records nothing otherwise.
[[nodiscard]] std::optional<MenuItem> menuItem(const QString &item, const QString &menu);
// The menu of the window's menu bar titled `title` (compared without "&"), or null.
[[nodiscard]] QMenu *menuBarMenu(QMainWindow *window, const QString &title);
// A menu action's title without "&", as the checks name it.
[[nodiscard]] QString actionTitle(const QAction *action);
// Where window pictures go ("--screenshots <folder>"); empty: none are taken.
void setScreenshotsFolder(const QString &folder);
// Empty when the run takes no pictures.
[[nodiscard]] QString screenshotsFolder();
// Writes `<folder>/<name>.png` of the window, replacing an earlier one; failures are ignored.
void snapshot(QWidget *window, const QString &name);

// Record a check over a list of texts: one of them contains `text` (an empty `text` fails) /
// none does.
void expectContains(const QStringList &texts, const QString &text, const QString &name);
void expectLacks(const QStringList &texts, const QString &text, const QString &name);

// Scrolls every scroll area under the window that can move more than 200 pixels to its end.
void scrollToBottom(QWidget *window);

// ---- families built here

// One main window that starts on Overview, the Go menu's entries and three Go commands.
QCoro::Task<> checkMainWindow();
// The store file, an invoice read back from another context, and a client with documents that
// a confirmed delete keeps. Synchronous.
void checkDatabase(Store *store, ClientsModel *clients);
// The Catalog screen through the File menu, the item editor, the tax rates, duplicating,
// searching and the delete confirmation. Leaves "Logo design" and "Website hosting" and the
// German tax rates for the families after it.
QCoro::Task<> checkCatalog(Subjects subjects);
// An invoice taken through the editor as a user would: typed lines, a sub-item, a client who
// pays in euros, a catalog line, a discount and a fee, saving, undo, leaving with unsaved
// changes, the list, a second invoice thrown away, and a quote made and deleted. Needs
// "Müller GmbH" of the client family and "Logo design" and "Website hosting" of the catalog
// family. Leaves one saved invoice, the closing-text preset "Thanks", no quote, no open
// document, the window's content at 1180 × 760 and the Quotes section. The clients come from
// the app's environment unless given.
QCoro::Task<> checkDocuments(DocumentsModel *documents, QMainWindow *window);
// Records "the editor's buttons are named for what they do": the shown editor toolbar of the
// window has buttons whose accessible names are "Email", "Preview" and "Save".
void checkEditorToolbar(QWidget *window);
QCoro::Task<> checkDocuments(DocumentsModel *documents, QMainWindow *window, ClientsModel *clients);
// The invoice the documents family left followed through statuses from the list and the
// editor, the list's filters, a project and tags, a quote started from "Café Zürich AG" and
// turned into an invoice, a duplicate thrown away, a credit note and a saved view. Leaves the
// paid invoice with project "Relaunch" and tags "retainer, print", the accepted quote, the
// invoice made from it, the credit note, the view "Retainers", the empty filter and the
// Invoices section. The clients come from the app's environment unless given.
QCoro::Task<> checkWorkflow(DocumentsModel *documents, QMainWindow *window);
QCoro::Task<> checkWorkflow(DocumentsModel *documents, QMainWindow *window, ClientsModel *clients);
// The Units tab of the shown settings window: a custom unit listed with its code warning,
// deleted through the confirmation, a built-in unit hidden from the menus, then every unit
// shown again. Uses the app's catalog model; records nothing without it or the business.
QCoro::Task<> checkUnitsTab(QWidget *settingsWindow, Business *business);
QCoro::Task<> checkUnitsTab(QWidget *settingsWindow, Business *business, CatalogModel *catalog);
// The first-run welcome asked for by hand: its three pages through the sheet, "Add to Claude"
// into a temporary home, and sample data that takes no numbers and goes again. Puts back the
// business name, the assistants' home and flag, and removes the temporary home.
QCoro::Task<> checkOnboarding(Subjects subjects);
// What the build carries for updates (with its release key or without one), then a counting
// updater in the slot driven from Help › Check for Updates… and Settings › General, and the
// Sync tab gone when sync is withdrawn. Leaves the slot empty and sync offered.
QCoro::Task<> checkUpdates(Subjects subjects);

// The backups family: Back Up Now, the daily backup and its pruning, restores into a scratch
// folder and through the Restore command, a file that isn't a backup, the export and its
// import. Leaves one manual and one automatic backup, keep at 14, no staged restore, the
// store's records as they were and relaunches() at 1. Records nothing without the backups
// model or the data directory.
QCoro::Task<> checkBackups(Subjects subjects);
QCoro::Task<> checkBackups(
    Store *store, Business *business, BackupsModel *backups, QString dataDirectory);
// The Backups tab of the shown settings window: where backups go and its five commands.
QCoro::Task<> checkBackupsTab(QWidget *settingsWindow);
// Counts as the checks' details show them: ["Client": 3, "Document": 12], or [:] for none.
[[nodiscard]] QString countsText(const QMap<QString, qint64> &counts);
// ["a.zip", "b.zip"], in list order.
[[nodiscard]] QString fileNamesText(const QStringList &names);

} // namespace SelfCheck
