/*
 * Follows AppDelegate from launch to exit: what launch opens, cleans up, merges or defers, and how
 * commands, quit events, closed windows and stop signals all lead into one quit path. Most tests
 * use a fixture whose start() builds the environment, then the delegate, and launches, with an
 * exit function that records the code so the test process lives on. Tests about stored data fill a
 * Store before start() or reopen the library after the quit, so they see what is on disk.
 * ProgramTermination does the same with the real binary as a child process.
 */
#include "app/start/AppDelegate.h"

#include "StartTesting.h"
#include "core/clientimport/ClientImportMark.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/model/Document.h"
#include "ui/models/catalog/CatalogModel.h"
#include "core/documents/DocumentSession.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/notify/RecurringScheduler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <functional>
#include <optional>
#include <string>

namespace {

// Table rows print as their name.
using ::PrintTo;

// How long a wait for the event loop may take: a generous limit, not a measure.
constexpr int kPatienceMs = 30000;

// Members are destroyed in reverse, so the delegate goes before the environment it points to, and
// the sandbox goes last.
class AppDelegateTest : public ::testing::Test
{
protected:
    // `endLoop`: the exit also ends the running event loop, as in the app.
    void start(const QStringList &arguments = {}, bool endLoop = false,
        AppDelegate::Deferral defer = {})
    {
        // This destroys an environment from an earlier start, so a test that starts twice must
        // reset the delegate before calling again.
        environment.emplace(sandbox.inputs(arguments));
        delegate.emplace(&*environment, [this, endLoop](int code) {
            exitCode = code;
            if (endLoop)
                QCoreApplication::exit(code);
        });
        // Has to be set before launch(), which is what hands over the work to be deferred.
        delegate->setDeferral(std::move(defer));
        delegate->launch();
    }

    // A question that remembers its answer callback, for the test to answer later.
    void installQuestion()
    {
        // Needs a delegate, so it is called after start(). Quitting then waits until the test
        // calls pendingAnswer: true quits, false goes back to running.
        delegate->setQuitQuestion([this](std::function<void(bool)> answer) {
            ++questions;
            pendingAnswer = std::move(answer);
        });
    }

    StartSandbox sandbox;
    std::optional<AppEnvironment> environment;
    std::optional<AppDelegate> delegate;
    // Empty until the delegate calls its exit function, so having a value means the app would have
    // ended.
    std::optional<int> exitCode;
    int questions = 0;
    std::function<void(bool)> pendingAnswer;
};

TEST_F(AppDelegateTest, launch_opens_the_data_and_runs)
{
    start();

    EXPECT_EQ(delegate->state(), AppDelegate::State::running);
    // Made by the launch itself, before anyone asked the environment for it.
    ASSERT_NE(Onboarding::shared(), nullptr);
    EXPECT_EQ(Onboarding::shared(), environment->onboarding());
    EXPECT_NE(environment->business(), nullptr);
    EXPECT_NE(environment->autosaver(), nullptr);
    EXPECT_TRUE(
        QFileInfo::exists(sandbox.defaultDataDirectory() + QStringLiteral("/Library.sqlite")));
}

// A saved invoice, and the clients section shown, as before a click on its notification.
QUuid savedInvoice(AppEnvironment &environment)
{
    auto *invoice = environment.store()->viewContext()->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    environment.store()->viewContext()->save();
    environment.navigator()->setSection(SidebarSection::clients);
    return invoice->uuid();
}

TEST_F(AppDelegateTest, a_clicked_notification_passes_the_unsaved_changes_question)
{
    start();
    DocumentsModel *documents = environment->documentsModel();
    ASSERT_NE(documents, nullptr);
    const QUuid invoice = savedInvoice(*environment);
    ASSERT_NE(documents->newDocument(DocumentKind::quote), nullptr);
    // A new document nobody changed would go without a question.
    documents->session()->document()->setTitle(QStringLiteral("Draft"));

    // clicked() returns the handler in place after launch, and calling it stands for the user's
    // click.
    NotificationService::clicked()(invoice, PlannedNotification::Kind::overdue);
    ASSERT_TRUE(documents->hasPendingLeave());
    // Cancelling drops the click altogether: the section stays on clients and the quote stays
    // open.
    documents->cancelPendingLeave();
    EXPECT_EQ(environment->navigator()->section(), SidebarSection::clients);
    EXPECT_EQ(documents->session()->document()->kind(), DocumentKind::quote);

    NotificationService::clicked()(invoice, PlannedNotification::Kind::overdue);
    // With false the quote is left behind and the parked click goes on, showing the invoices
    // section and opening the invoice.
    documents->resolvePendingLeave(false);
    EXPECT_EQ(environment->navigator()->section(), SidebarSection::invoices);
    ASSERT_NE(documents->session(), nullptr);
    EXPECT_EQ(documents->session()->document()->uuid(), invoice);
}

TEST_F(AppDelegateTest, a_notification_clicked_while_locked_opens_nothing)
{
    // The lock must be on before launch reads the settings. The temporary QSettings writes its
    // file when it is destroyed at the end of this statement.
    QSettings(sandbox.standardSettingsFile(), QSettings::IniFormat)
        .setValue(AppLock::Keys::enabled(), true);
    start();
    AppLock::setShared(environment->lock());
    const QUuid invoice = savedInvoice(*environment);

    NotificationService::clicked()(invoice, PlannedNotification::Kind::overdue);
    // Read while the lock is still shared. The shared pointer is cleared before the checks so that
    // it can't outlast the environment that owns the lock.
    const bool blocked = AppLock::blocks();
    AppLock::setShared(nullptr);

    EXPECT_TRUE(blocked);
    EXPECT_EQ(environment->navigator()->section(), SidebarSection::clients);
    EXPECT_EQ(environment->documentsModel()->session(), nullptr);
}

TEST_F(AppDelegateTest, launch_removes_catalog_items_left_blank_by_the_last_run)
{
    {
        // The store lives in an inner scope so that it is closed before launch opens the same
        // library.
        QDir().mkpath(sandbox.defaultDataDirectory());
        Store earlier(
            DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
        // A name of nothing but spaces counts as blank, so of the two items only "Logo design" is
        // left after launch.
        CatalogItem::create(earlier.viewContext())->setName(QStringLiteral("  "));
        CatalogItem::create(earlier.viewContext())->setName(QStringLiteral("Logo design"));
        earlier.save();
    }

    start();

    ASSERT_NE(environment->catalog(), nullptr);
    const QList<CatalogItem *> items = environment->catalog()->allItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->name(), u"Logo design");
}

TEST_F(AppDelegateTest, launch_removes_clients_left_blank_by_the_last_run)
{
    {
        QDir().mkpath(sandbox.defaultDataDirectory());
        Store earlier(
            DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
        // A client with a number but no name still counts as blank, so the number alone doesn't
        // keep it.
        earlier.viewContext()->insertNew<Client>()->setNumber(QStringLiteral("C-0001"));
        earlier.viewContext()->insertNew<Client>()->setName(QStringLiteral("Kept"));
        earlier.save();
    }

    start();

    ASSERT_NE(environment->clients(), nullptr);
    const QList<Client *> clients = environment->clients()->allClients();
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients.first()->name(), u"Kept");
}

// What a user or the system sends to stop the app: SIGTERM, and SIGINT from Ctrl+C in the
// terminal the app was started from.
struct StopSignalRow
{
    const char *name;
    int number;
};

// Used both for signals raised in this process and for those sent to the real program.
const StopSignalRow kStopSignals[] = {{"sigterm", SIGTERM}, {"sigint", SIGINT}};

// Gives each case a readable ending, such as
// Table/AppDelegateStopSignal.runs_the_quit_path_and_saves_pending_changes/sigterm.
std::string stopSignalName(const ::testing::TestParamInfo<StopSignalRow> &info)
{
    return info.param.name;
}

class AppDelegateStopSignal : public AppDelegateTest,
                              public ::testing::WithParamInterface<StopSignalRow>
{
};

TEST_P(AppDelegateStopSignal, runs_the_quit_path_and_saves_pending_changes)
{
    start();
    // Left unsaved on purpose: only the save on the way out can bring this name to disk.
    environment->business()->setName(QStringLiteral("Studio Nord"));

    std::raise(GetParam().number);

    // Waiting this way keeps the event loop going, so the quit that the signal asks for can take
    // place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return exitCode.has_value(); }, kPatienceMs));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(delegate->state(), AppDelegate::State::terminating);
    EXPECT_TRUE(delegate->hasFinished());
    EXPECT_FALSE(environment->store()->viewContext()->hasChanges());
    // A second store on the same directory reads the file itself, so unsaved objects in the first
    // context can't satisfy the check.
    Store reopened(DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
    FetchRequest all;
    all.entityName = QString::fromLatin1(Business::entityName);
    const QList<Business *> businesses = reopened.viewContext()->fetchAs<Business>(all);
    ASSERT_EQ(businesses.size(), 1);
    EXPECT_EQ(businesses.first()->name(), QStringLiteral("Studio Nord"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppDelegateStopSignal, ::testing::ValuesIn(kStopSignals), stopSignalName);

// A stop signal in the middle of a large client import ends it as its Cancel does: the steps it
// saved are taken back before the last save, and the library holds none of its clients.
TEST_F(AppDelegateTest, a_stop_signal_during_a_client_import_keeps_none_of_it)
{
    start();
    ClientsModel *clients = environment->clients();
    ASSERT_NE(clients, nullptr);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clients.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Company,Email\n");
        // Twenty times the rows handled at once, so that plenty of the import is still to come
        // when its first step has been saved.
        for (int row = 0; row < int(ClientsModel::rowsAtOnce) * 20; ++row)
            file.write("Firm " + QByteArray::number(row) + ",firm" + QByteArray::number(row)
                + "@example.com\n");
    }
    clients->beginImport(path);
    // The import session first plans in the background of the event loop; finishImport() is called
    // once that is over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clients->importSession() && !clients->importSession()->isPlanning(); },
        kPatienceMs));
    clients->finishImport();
    const auto stored = [](Store &store) {
        FetchRequest request {QString::fromLatin1(Client::entityName)};
        // Leaves out objects not yet saved, so the count tells what is in the store and not what
        // the import has only inserted.
        request.includesPendingChanges = false;
        return store.viewContext()->count(request);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(*environment->store()) > 0; }, kPatienceMs))
        << "no step was saved";
    // These two checks make sure that the signal arrives in the middle: some clients are saved,
    // the import still reports progress and its mark is in the store.
    ASSERT_TRUE(clients->importProgress().has_value());
    ASSERT_TRUE(ClientImportMark::saved(*environment->store()));

    std::raise(SIGTERM);

    ASSERT_TRUE(QTest::qWaitFor([this] { return exitCode.has_value(); }, kPatienceMs));
    EXPECT_FALSE(environment->store()->viewContext()->hasChanges());
    Store reopened(DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
    // More than zero clients were stored before the signal, so zero here means that the saved
    // steps were taken back, not merely that the import stopped.
    EXPECT_EQ(stored(reopened), 0);
    EXPECT_FALSE(ClientImportMark::saved(reopened)) << "the next start would tell of the import";
}

// A library whose mark says an import of clients was under way (the last run was killed in the
// middle of one): the launch says what it kept, the clients stay, and the next launch is quiet.
TEST_F(AppDelegateTest, launch_tells_what_an_import_the_last_run_left_unfinished_kept)
{
    {
        QDir().mkpath(sandbox.defaultDataDirectory());
        Store earlier(
            DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
        Context *const context = earlier.viewContext();
        for (const char *name : {"Firm 0", "Firm 1"})
            context->insertNew<Client>()->setName(QString::fromLatin1(name));
        // The mark goes into the same save as the two clients. It describes a file of 9 rows of
        // which 2 were done and 2 kept, and the message checked below speaks of 2 clients.
        ClientImportMark::note(
            *context, {.fileName = QStringLiteral("clients.csv"), .rows = 9, .done = 2, .kept = 2});
        earlier.save();
    }

    start();

    ClientsModel *clients = environment->clients();
    ASSERT_NE(clients, nullptr);
    ASSERT_TRUE(clients->cutShortImport());
    EXPECT_TRUE(clients->cutShortImport()->contains(u"clients.csv"));
    EXPECT_TRUE(clients->cutShortImport()->contains(u"The 2 clients imported up to then were kept"));
    EXPECT_EQ(clients->allClients().size(), 2);
    // Launch takes the mark away once it has read it, which is why the second start has nothing to
    // tell.
    EXPECT_FALSE(ClientImportMark::saved(*environment->store()));
    // The delegate goes first because it points to the environment. Both must be gone before the
    // next start opens the library again.
    delegate.reset();
    environment.reset();

    start();

    EXPECT_FALSE(environment->clients()->cutShortImport());
}

// Ctrl+C pressed again while the question waits ends the process; one after the question was
// cancelled asks again. Run in a child process of its own, which the last SIGINT ends.
TEST_F(AppDelegateTest, a_second_sigint_while_the_question_waits_ends_the_process_at_once)
{
    // The threadsafe style runs the test binary afresh for the child instead of carrying on in a
    // bare fork, which matters with Qt and possible threads around.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first SIGINT asks and is answered with false, the second asks again and stays
    // unanswered, and the third must kill the process. Should it survive for a second, exit(0)
    // fails the test, as that is no death by signal. The text on stderr proves that the second
    // question was reached, so an earlier death by SIGINT doesn't pass.
    EXPECT_EXIT(
        {
            start();
            installQuestion();
            std::raise(SIGINT);
            (void)QTest::qWaitFor([this] { return questions == 1; }, kPatienceMs);
            pendingAnswer(false);
            std::raise(SIGINT);
            (void)QTest::qWaitFor([this] { return questions == 2; }, kPatienceMs);
            if (questions == 2 && delegate->state() == AppDelegate::State::quitRequested)
                std::fputs("asked twice\n", stderr);
            std::raise(SIGINT);
            QTest::qWait(1000);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "asked twice");
}

TEST_F(AppDelegateTest, cancelled_question_keeps_the_app_running_until_the_next_yes)
{
    start();
    installQuestion();

    delegate->requestQuit();
    delegate->requestQuit(); // a second request while the question is open asks nothing more
    ASSERT_EQ(questions, 1);
    EXPECT_EQ(delegate->state(), AppDelegate::State::quitRequested);
    pendingAnswer(false);

    // A cancelled quit goes all the way back to running, so the next request starts afresh and
    // asks a second time.
    EXPECT_EQ(delegate->state(), AppDelegate::State::running);
    EXPECT_FALSE(exitCode);
    EXPECT_FALSE(delegate->hasFinished());

    delegate->requestQuit();
    ASSERT_EQ(questions, 2);
    pendingAnswer(true);
    // The exit code is there as soon as the answer is given, without a turn of the event loop.
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(delegate->hasFinished());
}

TEST_F(AppDelegateTest, self_check_quits_without_asking)
{
    // The question installed below is there only to show that a self-check passes it over.
    start({QStringLiteral("--self-check")});
    installQuestion();

    delegate->requestQuit();

    EXPECT_EQ(questions, 0);
    EXPECT_EQ(exitCode, 0);
}

// A self-check stopped from outside must say so: each way of quitting goes to the interruption
// it installed, which ends the run itself, and nothing quits with 0 on its own.
TEST_F(AppDelegateTest, an_interruption_takes_over_every_way_of_quitting)
{
    // Each entry starts a quit from a different side; the loop runs them all against a newly
    // launched delegate.
    const std::pair<const char *, std::function<void(AppDelegate &)>> ways[] = {
        {"the Quit command",
            [](AppDelegate &delegate) {
                delegate.requestQuit();
            }},
        {"a quit event",
            [](AppDelegate &) {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            }},
        {"closing the last window",
            [](AppDelegate &) {
                QWidget window;
                window.show();
                // The close is refused even though the interruption has ended the run by then.
                EXPECT_FALSE(window.close());
            }},
    };
    for (const auto &[way, quit] : ways) {
        // Must come before start(), which replaces the environment that this delegate points to.
        delegate.reset();
        exitCode.reset();
        start({QStringLiteral("--self-check")});
        int interruptions = 0;
        // The interruption has to end the run itself. Here it does so with 1, so a recorded 0
        // would mean that the ordinary quit had run as well.
        delegate->setInterruption([this, &interruptions] {
            ++interruptions;
            delegate->endProcess(1);
        });

        quit(*delegate);
        // A request after the end is ignored, so the count stays at 1 and the exit code isn't
        // replaced.
        delegate->requestQuit();

        EXPECT_EQ(interruptions, 1) << way;
        EXPECT_EQ(exitCode, 1) << way;
        EXPECT_EQ(delegate->state(), AppDelegate::State::ended) << way;
    }
}

TEST_F(AppDelegateTest, quit_events_become_quit_requests)
{
    start();
    installQuestion();
    QEvent quit(QEvent::Quit);

    // sendEvent delivers at once and returns whether the event was handled, so the question has
    // already been asked when it returns.
    const bool handled = QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);

    EXPECT_TRUE(handled);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(delegate->state(), AppDelegate::State::quitRequested);
}

TEST_F(AppDelegateTest, closing_the_last_window_asks_and_quits)
{
    // The exit must also end the loop here, as exec() below returns only then.
    start({}, true);
    delegate->setQuitQuestion([this](std::function<void(bool)> answer) {
        ++questions;
        answer(true);
    });
    QWidget window;
    window.show();
    // Queued for the first turn of the loop, so the window closes while exec() is running.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Ends the loop should the quit path never come.
    QTimer::singleShot(
        kPatienceMs, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });

    // Returns 0 from the quit path, or 99 if only the timer ended the loop.
    const int result = QApplication::exec();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(delegate->hasFinished());
}

TEST_F(AppDelegateTest, cancel_after_closing_the_last_window_keeps_it_open)
{
    start();
    installQuestion();
    QWidget window;
    window.show();

    // Refusing the close keeps the window on screen while the question waits, so a cancel has
    // nothing to restore.
    EXPECT_FALSE(window.close());

    ASSERT_EQ(questions, 1);
    EXPECT_TRUE(window.isVisible()) << "asked while the window is still there";
    pendingAnswer(false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(delegate->state(), AppDelegate::State::running);
    EXPECT_FALSE(exitCode);

    // One of two windows closes without a question; the last one asks again.
    QWidget other;
    other.show();
    EXPECT_TRUE(other.close());
    EXPECT_EQ(questions, 1);
    // With the other window closed this is the last one again, so its close is refused and asks
    // for the second time.
    EXPECT_FALSE(window.close());
    ASSERT_EQ(questions, 2);
    pendingAnswer(true);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(delegate->hasFinished());
}

struct AppearanceRow
{
    const char *name;
    // One string with the arguments separated by single spaces, split apart in the test.
    const char *arguments;
    bool dark;
};

class Appearance : public AppDelegateTest, public ::testing::WithParamInterface<AppearanceRow>
{
protected:
    // The palette belongs to the whole application, so a dark one would carry over into later
    // tests.
    void TearDown() override { QApplication::setPalette(QPalette()); }
};

TEST_P(Appearance, applies_to_automated_runs_only)
{
    // Starts from the style's own palette, so a dark result can only come from the launch.
    QApplication::setPalette(QApplication::style()->standardPalette());

    start(QString::fromUtf8(GetParam().arguments).split(u' '));

    // Lightness runs from 0 to 255, and a window colour below the middle, 128, counts as dark.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, GetParam().dark);
}

// Dark needs both an automated run and the exact value: "darkish" changes nothing, the first of
// two flags wins, and without --show-time the flag is ignored.
const AppearanceRow kAppearanceRows[] = {
    {"automated_dark", "--show-time --appearance=dark", true},
    {"automated_light", "--show-time --appearance=light", false},
    {"automated_other_value", "--show-time --appearance=darkish", false},
    {"first_of_two_counts", "--show-time --appearance=light --appearance=dark", false},
    {"ordinary_run_ignores_it", "--appearance=dark", false},
};
INSTANTIATE_TEST_SUITE_P(Table, Appearance, ::testing::ValuesIn(kAppearanceRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, only_the_users_own_runs_start_the_recurring_scheduler)
{
    start();
    ASSERT_NE(environment->recurringScheduler(), nullptr);
    EXPECT_TRUE(environment->recurringScheduler()->isStarted());

    // Both are reset, delegate first, so the second launch shares no scheduler with the first.
    delegate.reset();
    environment.reset();
    start({QStringLiteral("--show-time")});
    ASSERT_NE(environment->recurringScheduler(), nullptr);
    EXPECT_FALSE(environment->recurringScheduler()->isStarted());
}

TEST_F(AppDelegateTest, a_deferral_holds_the_scheduler_until_its_work_runs)
{
    std::function<void()> deferred;
    // The deferral only keeps the work, so launch returns with the app running and the scheduler
    // not yet started.
    start({}, false, [&deferred](std::function<void()> work) { deferred = std::move(work); });
    ASSERT_NE(environment->recurringScheduler(), nullptr);
    EXPECT_EQ(delegate->state(), AppDelegate::State::running);
    EXPECT_FALSE(environment->recurringScheduler()->isStarted());
    // Checked before the call below, as calling an empty std::function throws.
    ASSERT_TRUE(deferred);

    deferred();

    EXPECT_TRUE(environment->recurringScheduler()->isStarted());
}

// Two computers made one document; the merge waits for the deferred work, then runs.
TEST_F(AppDelegateTest, a_deferral_holds_the_merge_of_records_made_twice_until_its_work_runs)
{
    const QUuid shared = QUuid::createUuid();
    {
        QDir().mkpath(sandbox.defaultDataDirectory());
        Store earlier(
            DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
        // Gives two documents the same uuid, created at 9:00 UTC on 1 and 2 March, which is what
        // makes them copies of one record.
        for (const int day : {1, 2}) {
            auto *copy = earlier.viewContext()->insertNew<Document>();
            copy->setUuid(shared);
            copy->setCreatedAt(QDateTime(QDate(2025, 3, day), QTime(9, 0), Qt::UTC));
        }
        earlier.save();
    }
    // Fetches anew on each call, so the same lambda shows the state before and after the deferred
    // work.
    const auto copies = [this, &shared] {
        FetchRequest all;
        all.entityName = QString::fromLatin1(Document::entityName);
        const QList<Document *> documents
            = environment->store()->viewContext()->fetchAs<Document>(all);
        return std::count_if(documents.cbegin(), documents.cend(),
            [&shared](const Document *document) { return document->uuid() == shared; });
    };
    std::function<void()> deferred;
    start({}, false, [&deferred](std::function<void()> work) { deferred = std::move(work); });
    // Launch alone leaves both copies in place; the count drops from 2 to 1 only through the
    // deferred work.
    EXPECT_EQ(copies(), 2);
    ASSERT_TRUE(deferred);

    deferred();

    EXPECT_EQ(copies(), 1);
}

TEST_F(AppDelegateTest, a_mode_ends_without_the_last_save)
{
    start({QStringLiteral("--show-time")});
    environment->business()->setName(QStringLiteral("Unsaved"));

    delegate->endProcess(3);
    // The run has already ended with 3, so this request neither changes the code nor starts the
    // ordinary quit.
    delegate->requestQuit();

    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(delegate->state(), AppDelegate::State::ended);
    // hasFinished() stands for the full quit path, which endProcess() doesn't take.
    EXPECT_FALSE(delegate->hasFinished());
}

// The real program with a home of its own, stopped by SIGTERM once its store file shows.
class ProgramTermination : public AppDelegateTest,
                           public ::testing::WithParamInterface<StopSignalRow>
{
protected:
    // Starts the program and waits until `libraryIn()` finds its store file.
    void startProgram(const QStringList &arguments, const std::function<QString()> &libraryIn)
    {
        // Gives the child the sandbox's environment, so that it works on the test's library. The
        // fixture's own environment and delegate stay empty here, because start() isn't called.
        process.setProcessEnvironment(sandbox.programEnvironment());
        process.start(QStringLiteral(QUILLMOOR_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // The store opens after the handler is in place, so its file says the app is ready.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Asked again on each round, and an empty answer means that the path isn't known
                // yet.
                library = libraryIn();
                return !library.isEmpty() && QFileInfo::exists(library);
            },
            kPatienceMs));
    }

    void stopProgram(int signal)
    {
        // A return of 0 says only that the signal was sent; the wait below shows that it had its
        // effect.
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        // A process killed by the signal itself would be reported as CrashExit, so this tells that
        // the program handled it and exited on its own.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QProcess process;
    QString library;
};

TEST_P(ProgramTermination, ends_cleanly_and_keeps_the_saved_data)
{
    // A failed ASSERT inside a helper returns from the helper only. The wrapper makes the test
    // stop too, instead of signalling a program that never started.
    ASSERT_NO_FATAL_FAILURE(startProgram(
        {}, [this] { return sandbox.defaultDataDirectory() + QStringLiteral("/Library.sqlite"); }));

    ASSERT_NO_FATAL_FAILURE(stopProgram(GetParam().number));

    // An orderly close leaves no write-ahead log behind.
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral("-wal")));
    // Opened only after the check for the log, since a store opened here could bring a log file of
    // its own.
    Store reopened(DataModel::model(), Store::Location::directory(sandbox.defaultDataDirectory()));
    FetchRequest all;
    all.entityName = QString::fromLatin1(Business::entityName);
    EXPECT_EQ(reopened.viewContext()->count(all), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramTermination, ::testing::ValuesIn(kStopSignals), stopSignalName);

} // namespace

namespace {

TEST(AppDelegateAssistants, the_server_listens_from_launch_until_quit)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    std::optional<int> exitCode;
    // Records the code without ending anything, so the server can still be looked at after the
    // quit.
    AppDelegate delegate(&environment, [&exitCode](int code) { exitCode = code; });
    delegate.launch();

    AssistantServer *server = environment.assistantServer();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->socketPath(), sandbox.assistantSocket());
    EXPECT_TRUE(QFileInfo::exists(sandbox.assistantSocket()));
    // The server listens even while assistants are switched off, so listening alone doesn't mean
    // that they are enabled.
    EXPECT_FALSE(environment.assistants()->enabled());

    // No question is installed, so the quit runs through at once and the code is there on the next
    // line.
    delegate.requestQuit();
    EXPECT_EQ(exitCode, 0);
    // The environment outlives the quit, so the pointer is still good; the socket file has to be
    // gone along with the listener.
    EXPECT_FALSE(server->isListening());
    EXPECT_FALSE(QFileInfo::exists(sandbox.assistantSocket()));
}

TEST(AppDelegateAssistants, a_socket_another_process_holds_is_logged_and_the_app_runs_on)
{
    StartSandbox sandbox;
    // Someone else listens at the path.
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = sandbox.assistantSocket().toUtf8();
    // The address was zeroed above, so the copied path is followed by a zero byte as long as it is
    // shorter than sun_path.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 1), 0);

    AppEnvironment::Inputs inputs = sandbox.inputs({});
    QStringList logged;
    // Collects the log lines in place of the sandbox's own logging. The list is declared before
    // the environment and so outlives it.
    inputs.log = [&logged](const QString &line) { logged.append(line); };
    AppEnvironment environment(inputs);
    AppDelegate delegate(&environment, [](int) { });
    // The other socket is closed only after this returns, so the path is taken for the whole
    // launch.
    delegate.launch();
    ::close(other);

    EXPECT_EQ(delegate.state(), AppDelegate::State::running);
    // One line exactly: the failure to listen is told once, and nothing else is logged by this
    // launch.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Quillmoor: assistants can't connect: Couldn't listen at ")
                    + sandbox.assistantSocket()))
        << logged[0].toStdString();
    EXPECT_FALSE(environment.assistantServer()->isListening());
}

} // namespace
