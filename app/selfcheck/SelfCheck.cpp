/*
 * Runs the self-check from start to exit code. start() swaps in recorders for email,
 * notifications, relaunch and authentication, then launches a coroutine that checks the main
 * window, looks up the shared subjects and takes the families in table order. Results go through
 * check() into one process-wide list, tagged with the running family, while declarations reveal
 * checks that were expected but not made. finish() or, on an early quit, stop() turns the list
 * into a JSON report and ends the process. The state lives in function-local statics without
 * locks, so it belongs to one thread.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/SelfCheckAssistants.h"
#include "app/selfcheck/SelfCheckBackups.h"
#include "app/selfcheck/SelfCheckBusiness.h"
#include "app/selfcheck/SelfCheckClients.h"
#include "app/selfcheck/SelfCheckEmail.h"
#include "app/selfcheck/SelfCheckPDF.h"
#include "app/selfcheck/SelfCheckPayments.h"
#include "app/selfcheck/SelfCheckRecurring.h"
#include "app/selfcheck/SelfCheckReports.h"
#include "app/selfcheck/SelfCheckSearch.h"
#include "app/selfcheck/SelfCheckSpeed.h"
#include "app/selfcheck/SelfCheckSync.h"
#include "app/selfcheck/SelfCheckTime.h"

#include "app/start/AppDelegate.h"
#include "app/start/AppEnvironment.h"
#include "core/model/Business.h"
#include "core/store/Store.h"
#include "core/values/JSON.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/email/PortalEmail.h"
#include "ui/models/email/XdgEmail.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/views/main/RootView.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace SelfCheck {

namespace {

// One list for the process, made on first use. It grows while a family runs, so a family's start
// is kept as an index into it.
QList<Check> &recorded()
{
    static QList<Check> list;
    return list;
}

// Empty until the first family begins; stop() relies on that to word its report.
QString &runningFamily()
{
    static QString id;
    return id;
}

// What the running family declared; `open` while it runs under the rule.
struct Declarations
{
    bool open = false;
    qsizetype firstCheck = 0; // where the family's checks start in the list
    QStringList names;
};

Declarations &declarations()
{
    static Declarations declared;
    return declared;
}

// The harness's own checks (the store, the business, an unfinished run) belong to the run.
const QString harnessFamily = QStringLiteral("run");
const QString mainWindowFamily = QStringLiteral("mainWindow");

using SteadyClock = std::chrono::steady_clock;

} // namespace

// A family that doesn't hold a check of its own must not end the run with an exception.
QCoro::Task<> runFamily(const Family &family, const Subjects &subjects)
{
    // Each family starts where a person would be: in the main window. Without a window manager
    // nobody hands activation back when a family's sheet or dialog closes, and the next
    // family's typing would then reach no field.
    if (QWidget *const window = subjects.scene.window) {
        window->raise();
        window->activateWindow();
        // The answer is ignored: if the window isn't active in time, the family runs all the same.
        co_await waitUntil([window] { return QApplication::activeWindow() == window; });
    }
    beginFamily(family.id);
    QString cause;
    try {
        co_await family.run(subjects);
    } catch (const std::exception &error) {
        cause = QString::fromUtf8(error.what());
        // A failing check needs no declaration, so this goes into the list as written. The same
        // text then becomes the reason given for the declared checks the exception cut off.
        check(QStringLiteral("the %1 checks run to their end").arg(family.id), false, cause);
    }
    endFamily(cause);
}

namespace {

// Takes its arguments by value: start() returns while this coroutine waits, and the run goes on
// with its own copies.
QCoro::Task<> runAll(QString reportPath, Scene scene)
{
    // The window settles (first paint, deferred start-up work) before anything is read.
    co_await sleep(std::chrono::milliseconds(1500));
    co_await run(scene, reportPath);
    finish(reportPath, scene);
}

std::optional<QString> dataDirectoryOf(const Scene &scene)
{
    return scene.environment ? scene.environment->dataDirectory() : std::nullopt;
}

// Replaces the file whole, so that a process killed while writing leaves the last report.
void writeReportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        (void)file.commit();
    }
}

// The checks so far with the failed check of a run that didn't reach its own end.
QList<Check> unfinished(const QString &detail)
{
    // Works on a copy. The failure added here is not in the recorded list, so a run that goes on
    // doesn't carry it into its next report.
    QList<Check> list = checks();
    list.append({unfinishedCheckName(), false, detail, harnessFamily});
    return list;
}

// After each family: should the process be killed now, its report says so.
void writeProvisionalReport(const QString &reportPath, const Scene &scene)
{
    if (reportPath.isEmpty())
        return;
    const QString detail
        = QStringLiteral("the run was still going after the %1 checks").arg(currentFamily());
    writeReportFile(reportPath,
        report(unfinished(detail), dataDirectoryOf(scene).value_or(QString()),
            skippedFamilies(chosenFamilies())));
}

} // namespace

const QList<Check> &checks()
{
    return recorded();
}

// Records a result under the running family. While declarations are open, a pass counts only if
// its name was declared: should a family declare “A” and pass “B”, then “B” is recorded as failed,
// and “A” follows as not reached when the family ends. Failures go in unchanged, and so do results
// recorded while no declarations are open, such as the run's own.
void check(const QString &name, bool passed, const QString &detail)
{
    const Declarations &declared = declarations();
    if (passed && declared.open && !declared.names.contains(name)) {
        recorded().append({name, false,
            QStringLiteral("not declared by the %1 checks; saw: %2").arg(runningFamily(), detail),
            runningFamily()});
        return;
    }
    recorded().append({name, passed, detail, runningFamily()});
}

void clearChecks()
{
    recorded().clear();
    runningFamily().clear();
    declarations() = {};
}

void declare(const QStringList &names)
{
    Declarations &declared = declarations();
    // A family called outside a run, as tests do, keeps to its declarations all the same.
    if (!declared.open)
        declared = {true, recorded().size(), {}};
    declared.names.append(names);
}

// Starts with no names and remembers the list's present length. Whatever an earlier family left
// open is discarded, so endFamily() has to come first for its missing checks to be recorded.
void beginFamily(const QString &id)
{
    setCurrentFamily(id);
    declarations() = {true, recorded().size(), {}};
}

// Adds a failure for each declared name that has no result. The reason is the cause passed in, or
// else the first failed check, or else that the family simply ended. If no window is found, for
// instance, “one main window is open” fails, and the five other main window names are recorded as
// not reached because that check failed.
void endFamily(const QString &cause)
{
    // Taking the declarations out closes them before anything else, so a second call returns at
    // once and adds no duplicates.
    const Declarations declared = std::exchange(declarations(), {});
    if (!declared.open)
        return;
    const QList<Check> ran = recorded().mid(declared.firstCheck);
    QString why = cause;
    if (why.isEmpty()) {
        const auto failed
            = std::find_if(ran.begin(), ran.end(), [](const Check &one) { return !one.passed; });
        why = failed == ran.end()
            ? QStringLiteral("the %1 checks ended before it").arg(currentFamily())
            : QStringLiteral("“%1” failed").arg(failed->name);
    }
    QSet<QString> done;
    for (const Check &one : ran)
        done.insert(one.name);
    for (const QString &name : declared.names) {
        if (!done.contains(name)) {
            recorded().append(
                {name, false, QStringLiteral("not reached: ") + why, currentFamily()});
            // A name declared twice still gets one entry.
            done.insert(name);
        }
    }
}

void setCurrentFamily(const QString &id)
{
    runningFamily() = id;
}

QString currentFamily()
{
    return runningFamily();
}

QString unfinishedCheckName()
{
    return QStringLiteral("the run ended before its last family");
}

// An empty list is no pass, though all_of alone would call it one. Leaving out a family is no pass
// either, so a run limited to some families ends with exit code 1 even if its checks succeed.
bool passed(const QList<Check> &checks, const QStringList &skipped)
{
    return !checks.isEmpty() && skipped.isEmpty()
        && std::all_of(checks.begin(), checks.end(), [](const Check &c) { return c.passed; });
}

QByteArray report(
    const QList<Check> &checks, const QString &dataDirectory, const QStringList &skipped)
{
    JSON::Array list;
    list.reserve(checks.size());
    for (const Check &one : checks) {
        list.append(JSON::fromPairs(
            {{QStringLiteral("name"), JSON(one.name)}, {QStringLiteral("passed"), JSON(one.passed)},
                {QStringLiteral("detail"), JSON(one.detail)},
                {QStringLiteral("family"), JSON(one.family)}}));
    }
    JSON::Array skippedList;
    for (const QString &id : skipped)
        skippedList.append(JSON(id));
    const JSON document = JSON::fromPairs({{QStringLiteral("checks"), JSON(std::move(list))},
        {QStringLiteral("dataDirectory"), JSON(dataDirectory)},
        {QStringLiteral("passed"), JSON(passed(checks, skipped))},
        {QStringLiteral("skipped"), JSON(std::move(skippedList))}});
    return document.encoded(true, JSON::Slashes::escaped);
}

QCoro::Task<> sleep(std::chrono::milliseconds duration)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + duration;
    // A timer may fire a little early; the steady clock decides when the sleep is over.
    for (auto now = SteadyClock::now(); now < deadline; now = SteadyClock::now()) {
        // Rounding up keeps a remainder below a millisecond from becoming a zero wait: 0.4 ms left
        // gives a 1 ms timer.
        co_await QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}

// Tests the condition before the first pause, so one that already holds costs no wait, then again
// after each poll interval. False means the time ran out.
QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
    while (SteadyClock::now() < deadline) {
        if (condition())
            co_return true;
        co_await QCoro::sleepFor(pollInterval);
    }
    // The last pause can run past the deadline, so the condition gets one more look; a zero
    // timeout tests it just once.
    co_return condition();
}

QList<RecordedEmail> &recordedEmails()
{
    static QList<RecordedEmail> list;
    return list;
}

// While this holds an exception, the compose hook throws it and records no email. The hook doesn't
// clear it, so whoever sets it must reset it.
std::exception_ptr &emailFailure()
{
    static std::exception_ptr failure;
    return failure;
}

QList<PlannedNotification> &recordedNotifications()
{
    static QList<PlannedNotification> list;
    return list;
}

int &relaunches()
{
    static int count = 0;
    return count;
}

QStringList &authenticationReasons()
{
    static QStringList reasons;
    return reasons;
}

// Starts as a cancelled prompt, so an authentication is answered with a failure until a check sets
// another result, which then stays for later prompts.
AuthenticationResult &nextAuthentication()
{
    static AuthenticationResult result
        = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
    return result;
}

// Replaces the app's hooks with ones that write to the records above. It has to run before the
// families, because an email or notification they cause would otherwise take its usual route and
// leave nothing here to read.
void installRecorders()
{
    MailHandoff::setCompose([](EmailMessage message, QStringList attachments) -> QCoro::Task<> {
        if (const std::exception_ptr failure = emailFailure())
            std::rethrow_exception(failure);
        // Both routes' calls are kept, so the checks read each as its receiver would.
        QStringList arguments = XdgEmail::arguments(message, attachments);
        // Both argument lists are built before the message and attachments are moved into the
        // record. If the portal route yields no arguments, an empty list is kept.
        QVariantList portal
            = PortalEmail::arguments(message, attachments, PortalEmail::handleToken())
                  .value_or(QVariantList());
        recordedEmails().append(
            {std::move(message), std::move(attachments), std::move(arguments), std::move(portal)});
        co_return;
    });
    NotificationService::post()
        = [](const PlannedNotification &notification, const NotificationService::Answer &answer) {
              recordedNotifications().append(notification);
              // The caller may pass no callback; one that is there hears true at once, with no
              // notification shown.
              if (answer)
                  answer(true);
          };
    BackupsModel::relaunch = [] {
        ++relaunches();
    };
    // The hook is set on the lock that exists now, so the shared lock must be in place before
    // start().
    if (const QPointer<AppLock> lock = AppLock::shared()) {
        lock->authenticate = [](QString reason) -> QCoro::Task<AuthenticationResult> {
            authenticationReasons().append(std::move(reason));
            co_return nextAuthentication();
        };
    }
}

// The lambdas fit checks with narrower parameters to the one signature a family's run has, picking
// what they need from Subjects.
const QList<Family> &families()
{
    static const QList<Family> table = [] {
        // The co_return makes this lambda a coroutine, so a plain call yields a task like the
        // others.
        const auto database = [](const Subjects &subjects) -> QCoro::Task<> {
            checkDatabase(subjects.store, subjects.clients);
            co_return;
        };
        const auto assistants = [](const Subjects &subjects) {
            return checkAssistants(subjects);
        };
        const auto business = [](const Subjects &subjects) {
            return checkBusiness(subjects.business, subjects.store);
        };
        const auto reports = [](const Subjects &subjects) {
            return checkReports(subjects.documents, subjects.business, subjects.window);
        };
        const auto documents = [](const Subjects &subjects) {
            return checkDocuments(subjects.documents, subjects.window, subjects.clients);
        };
        const auto workflow = [](const Subjects &subjects) {
            return checkWorkflow(subjects.documents, subjects.window, subjects.clients);
        };
        const auto speed = [](const Subjects &subjects) {
            return checkSpeed(subjects.documents, subjects.window);
        };
        const auto reportSpeed = [](const Subjects &subjects) {
            return checkReportSpeed(subjects.window);
        };
        const auto time = [](const Subjects &subjects) {
            return checkTime(subjects);
        };
        const auto backups = [](const Subjects &subjects) {
            return checkBackups(subjects);
        };
        // In run order: later families read what earlier ones leave (the imported clients, the
        // sample studio, the German "Müller GmbH", a paid and an overdue invoice, the 5,000
        // invoices the speed families make).
        return QList<Family> {
            {QStringLiteral("clients"), checkClients},
            {QStringLiteral("catalog"), checkCatalog},
            {QStringLiteral("documents"), documents},
            {QStringLiteral("workflow"), workflow},
            {QStringLiteral("database"), database},
            {QStringLiteral("business"), business},
            {QStringLiteral("settings"), checkSettings},
            {QStringLiteral("pdfs"), checkPDFs},
            {QStringLiteral("email"), checkEmail},
            {QStringLiteral("payments"), checkPayments},
            {QStringLiteral("recurring"), checkRecurring},
            {QStringLiteral("time"), time},
            {QStringLiteral("reports"), reports},
            {QStringLiteral("quickOpen"), checkQuickOpen},
            {QStringLiteral("notifications"), checkNotifications},
            {QStringLiteral("backups"), backups},
            {QStringLiteral("lock"), checkLock},
            {QStringLiteral("sync"), checkSync},
            {QStringLiteral("assistants"), assistants},
            {QStringLiteral("onboarding"), checkOnboarding},
            {QStringLiteral("updates"), checkUpdates},
            {QStringLiteral("speed"), speed},
            {QStringLiteral("reportSpeed"), reportSpeed},
            {QStringLiteral("quickOpenSpeed"), checkQuickOpenSpeed},
        };
    }();
    return table;
}

const QList<TabFamily> &tabFamilies()
{
    // Every tab in tab order; the tabs' own checks are bound here as they are built.
    static const QList<TabFamily> table = [] {
        const auto numbering = [](QWidget *window, const Subjects &subjects) {
            return checkNumberingTab(window, subjects.business);
        };
        const auto units = [](QWidget *window, const Subjects &subjects) {
            return checkUnitsTab(window, subjects.business);
        };
        const auto templates = [](QWidget *window, const Subjects &subjects) {
            return checkTemplatesTab(window, subjects.business);
        };
        const auto email = [](QWidget *window, const Subjects &subjects) {
            return checkEmailTab(window, subjects.business);
        };
        const auto backups = [](QWidget *window, const Subjects &) {
            return checkBackupsTab(window);
        };
        const auto assistants = [](QWidget *window, const Subjects &) {
            return checkAssistantsTab(window);
        };
        const auto sync = [](QWidget *window, const Subjects &) {
            return checkSyncTab(window);
        };
        QList<TabFamily> list;
        for (const SettingsTab tab : allSettingsTabs) {
            // An empty TabFamily's run closes the chain and gives it its type: the lambdas all
            // have different types, and each converts to that one, from the inside out. Tabs not
            // named in the chain get the empty run but stay in the list.
            list.append({tab,
                tab == SettingsTab::numbering        ? numbering
                    : tab == SettingsTab::units      ? units
                    : tab == SettingsTab::templates  ? templates
                    : tab == SettingsTab::email      ? email
                    : tab == SettingsTab::backups    ? backups
                    : tab == SettingsTab::icloud     ? sync
                    : tab == SettingsTab::assistants ? assistants
                                                     : TabFamily {}.run});
        }
        return list;
    }();
    return table;
}

// An unset variable gives nullopt, which means all families; a set one limits the run to the ids
// it names. “clients,,email” gives two ids, since empty parts are dropped.
std::optional<QStringList> chosenFamilies()
{
    const QString chosen = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("QUILLMOOR_SELF_CHECK_FAMILIES"));
    if (chosen.isNull())
        return std::nullopt;
    return chosen.split(u',', Qt::SkipEmptyParts);
}

// Must use the same test as the loop in run(), or the report would list other families than those
// left out. A chosen id that fits no family is not reported here.
QStringList skippedFamilies(const std::optional<QStringList> &chosen)
{
    QStringList skipped;
    for (const Family &family : families()) {
        if (!family.run || (chosen && !chosen->contains(family.id)))
            skipped.append(family.id);
    }
    return skipped;
}

void start(const QString &reportPath, const Scene &scene)
{
    installRecorders();
    // Every quit but the run's own end is a stop: the run never reports success for checks it
    // didn't make.
    if (scene.delegate)
        scene.delegate->setInterruption([reportPath, scene] { stop(reportPath, scene); });
    if (scene.environment && scene.environment->screenshotsFolder())
        setScreenshotsFolder(*scene.environment->screenshotsFolder());
    if (scene.window) {
        scene.window->raise();
        scene.window->activateWindow();
    }
    // Runs on the event loop; finish() ends the process.
    runAll(reportPath, scene);
}

QCoro::Task<> run(const Scene &scene, const QString &reportPath)
{
    // This family isn't in families(), so the choice of families doesn't leave it out and it isn't
    // reported as skipped.
    beginFamily(mainWindowFamily);
    co_await checkMainWindow();
    endFamily();
    // Declarations are closed by now, so the checks below need none and are filed under the run
    // itself.
    setCurrentFamily(harnessFamily);

    AppEnvironment *const environment = scene.environment;
    Subjects subjects;
    subjects.scene = scene;
    subjects.store = environment ? environment->store() : nullptr;
    if (!subjects.store) {
        const QString error
            = environment ? environment->storeError().value_or(QString()) : QString();
        check(
            QStringLiteral("the database opens"), false, QStringLiteral("failure(%1)").arg(error));
        co_return;
    }
    subjects.business = environment->business();
    subjects.clients = environment->clients();
    subjects.catalog = environment->catalog();
    subjects.documents = environment->documentsModel();
    subjects.window = mainWindow();
    if (!subjects.business || !subjects.clients || !subjects.catalog || !subjects.documents
        || !subjects.window) {
        // The detail tells the cases apart: a business name means the business exists and another
        // subject is missing, while a failure text means there is no business.
        const QString outcome = subjects.business
            ? QStringLiteral("success(business “%1”)").arg(subjects.business->name())
            : QStringLiteral("failure(%1)").arg(environment->businessError().value_or(QString()));
        check(QStringLiteral("your business is created on first launch"), false, outcome);
        co_return;
    }

    const std::optional<QStringList> chosen = chosenFamilies();
    for (const Family &family : families()) {
        if (!family.run || (chosen && !chosen->contains(family.id)))
            continue;
        co_await runFamily(family, subjects);
        // Written after the family has been closed, so the report on disk includes its checks that
        // weren't reached.
        writeProvisionalReport(reportPath, scene);
    }
    setCurrentFamily(harnessFamily);
}

namespace {

// Writes the report where it goes and ends the process with 0 only for a whole, passed run.
void endWithReport(const QString &reportPath, const Scene &scene, const QList<Check> &list)
{
    const QStringList skipped = skippedFamilies(chosenFamilies());
    const QByteArray bytes = report(list, dataDirectoryOf(scene).value_or(QString()), skipped);
    if (reportPath.isEmpty()) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    } else {
        writeReportFile(reportPath, bytes);
    }
    // Goes to stderr, so that it doesn't mix with a report on standard output.
    if (!skipped.isEmpty()) {
        std::fprintf(stderr, "quillmoor: the self-check left out %s\n",
            skipped.join(QStringLiteral(", ")).toLocal8Bit().constData());
    }
    // The run's throw-away folder, its settings inside, and the server's socket go as main()
    // unwinds; nothing of the user's was opened, so nothing needs restoring.
    if (scene.delegate)
        scene.delegate->endProcess(passed(list, skipped) ? 0 : 1);
}

} // namespace

void finish(const QString &reportPath, const Scene &scene)
{
    endWithReport(reportPath, scene, checks());
}

// Ends a run that was quit early. The open family is closed first, because unfinished() copies the
// list and the “not reached” entries must be in it by then. Before the first family nothing is
// declared, so only the unfinished failure is added.
void stop(const QString &reportPath, const Scene &scene)
{
    const QString family = currentFamily();
    endFamily(QStringLiteral("the run was stopped"));
    endWithReport(reportPath, scene,
        unfinished(family.isEmpty() ? QStringLiteral("stopped before the first family")
                                    : QStringLiteral("stopped during the %1 checks").arg(family)));
}

} // namespace SelfCheck
