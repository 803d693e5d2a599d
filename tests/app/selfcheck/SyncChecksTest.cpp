/*
 * Runs the self-check's sync families on real windows and library files, and compares the names
 * and results they record with expected lists. SyncChecks covers the switch, the sidebar line and
 * the Sync tab; the later fixtures open a second store on the library's file to play another
 * computer. There, changes saved by the second store reach the documents model through the
 * coordinator's callbacks. The recorded checks and the restart count are shared by the whole
 * process, so the fixtures reset them. Member order matters in the fixtures, since later members
 * are built from earlier ones.
 */
#include "app/selfcheck/SelfCheckSync.h"

#include "core/backup/Backups.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringInvoices.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/NumberSequence.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/Store.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/models/commands/RecordingTargets.h"
#include "tests/ui/models/sync/SyncTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/main/RootView.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/SettingsWindowOpener.h"
#include "ui/views/sync/SidebarSyncStatus.h"
#include "ui/views/sync/SyncSettings.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

using Outcomes = QList<std::pair<QString, bool>>;

// Keeps only name and result, so that a whole run compares in order with one expected list;
// details are compared separately where they matter.
Outcomes outcomesOf(const QList<SelfCheck::Check> &checks)
{
    Outcomes list;
    for (const SelfCheck::Check &check : checks)
        list.append({check.name, check.passed});
    return list;
}

// The app's shape around one sync model: the main window with its menus and the sidebar's
// sync line, the settings window made by the shared opener with the real Sync pane, restarts
// going to the run's recorder and the private temporary folder a folder of the test's own.
class SyncChecks : public ::testing::Test
{
protected:
    SyncChecks()
    {
        EXPECT_TRUE(QDir().mkpath(runtime));
        // Access for the owner alone, which is what the XDG base directory standard asks of the
        // runtime folder.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        business->setName(QStringLiteral("Hollow Oak Studio"));
        sync.library.store->save();
        // The hook is static and is replaced before any model is used, so a restart asked for by a
        // check raises a counter instead of restarting the test process.
        BackupsModel::relaunch = [] {
            ++SelfCheck::relaunches();
        };
        SelfCheck::relaunches() = 0;
        SelfCheck::clearChecks();
    }

    ~SyncChecks() override
    {
        // The body of the destructor runs before the members go, so the shared pointer is cleared
        // while the opener still exists.
        SettingsOpener::setShared(nullptr);
        SelfCheck::clearChecks();
        SelfCheck::relaunches() = 0;
    }

    // Called by each test and not by the constructor, so that a test can first change the settings
    // or the availability that the model is made with. The model comes first because the pane and
    // the sidebar line take it, and the opener comes before the root view, whose sync line points
    // to it.
    void open()
    {
        model = &sync.make();
        // The window is built inside the opener's factory, so its pane can be given the presenter
        // of the very window it goes into.
        opener = std::make_unique<SettingsWindowOpener>([this] {
            auto window = std::make_unique<SettingsWindow>(&navigator, business);
            window->setModelPane(SettingsTab::icloud, new SyncSettings(model, window->presenter()));
            return window;
        });
        SettingsOpener::setShared(opener.get());
        root = std::make_unique<RootView>(&navigator, &targets, std::nullopt);
        root->setSyncStatus(new SidebarSyncStatus(model, &navigator, opener.get()));
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    [[nodiscard]] qsizetype backupCount() const
    {
        return Backups::list(sync.library.model->folder()).size();
    }

    [[nodiscard]] QStringList runtimeEntries() const
    {
        // Hidden entries are listed too, so that a leftover folder with a dot name is noticed as
        // well.
        return QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static Outcomes outcomes() { return outcomesOf(SelfCheck::checks()); }

    static QString detail(const QString &name)
    {
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            if (check.name == name)
                return check.detail;
        }
        // A text of its own for a missing check, so that a failed comparison tells it from a check
        // with an empty detail.
        return QStringLiteral("(not recorded)");
    }

    SyncTesting::Sync sync;
    // The library's directory gives this path, and the path gives the environment value on the
    // next line, so these members have to keep their order.
    QString runtime = sync.library.directory.filePath(QStringLiteral("runtime"));
    ScopedEnvironment runtimeFolder {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)};
    Business *business = sync.library.store->viewContext()->insertNew<Business>();
    Navigator navigator {&sync.library.settings};
    RecordingTargets targets;
    // Null until open() runs; the sync member gives out the model by reference.
    SyncModel *model = nullptr;
    std::unique_ptr<SettingsWindowOpener> opener;
    // Declared after the opener and so destroyed before it, because the sync line inside holds a
    // pointer to the opener.
    std::unique_ptr<RootView> root;
};

// Listed in the order the checks are recorded, since the comparison is by position.
const Outcomes switchChecks {
    {QStringLiteral("the switch is named for screen readers"), true},
    {QStringLiteral("the switch is there to press"), true},
    {QStringLiteral("the switch asks before turning sync on"), true},
    {QStringLiteral("it asks"), true},
    {QStringLiteral("saying the data is backed up and merged"), true},
    {QStringLiteral("Turn On and Restart backs up, remembers and restarts"), true},
    {QStringLiteral("until the restart it says so"), true},
    {QStringLiteral("turning it off asks"), true},
    {QStringLiteral("Turn Off and Restart turns it off"), true},
    {QStringLiteral("without a sync folder it says to choose one"), true},
    {QStringLiteral("and won't turn on"), true},
};

// One test changes the entries at positions 2 and 6, the two waits for "up to date", by index. A
// check added before them moves those positions.
const Outcomes statusChecks {
    {QStringLiteral("with sync off, the sidebar has no sync line"), true},
    {QStringLiteral("while syncing, the sidebar says so"), true},
    {QStringLiteral("then that it's up to date"), true},
    {QStringLiteral("a full disk shows in the sidebar"), true},
    {QStringLiteral("clicking it opens Settings › Sync"), true},
    {QStringLiteral("which says what to do"), true},
    {QStringLiteral("and recovers when syncing works again"), true},
    {QStringLiteral("off again, the sync line goes"), true},
};

TEST_F(SyncChecks, open_settings_answers_the_window_once_it_shows_the_tab)
{
    open();
    // The window first opens on another tab, so the title "Sync" further down can only come from
    // openSettings having switched it.
    navigator.setSettingsTab(SettingsTab::backups);
    opener->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opener->window()));

    QWidget *const window
        = QCoro::waitFor(SelfCheck::openSettings(&navigator, SettingsTab::icloud));

    EXPECT_EQ(window, opener->window());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sync"));
    EXPECT_TRUE(window->isVisible());
}

// Without the Ctrl+, item nothing opens: openSettings gives up after its 3 s, the switch check
// records that alone, and the folder it made for itself is gone again.
TEST_F(SyncChecks, without_the_settings_item_nothing_opens_and_the_switch_check_stops_there)
{
    open();
    for (QAction *top : root->menuBar()->actions()) {
        if (QMenu *const menu = top->menu()) {
            // actions() returns a list by value, so removing an action from the menu doesn't
            // disturb the loop that is running over it.
            for (QAction *item : menu->actions()) {
                if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Comma))
                    menu->removeAction(item);
            }
        }
    }
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(QCoro::waitFor(SelfCheck::openSettings(&navigator, SettingsTab::icloud)), nullptr);
    // Slightly less than the full three seconds, to leave room for the precision of timers.
    EXPECT_GE(clock.elapsed(), 2900);

    QCoro::waitFor(SelfCheck::checkSyncSwitch(
        model, sync.library.model.get(), &navigator, &sync.library.settings));

    // A single failed entry: the checks of the switch itself aren't recorded when there is no
    // window to look in.
    EXPECT_EQ(outcomes(), Outcomes({{QStringLiteral("Settings › Sync opens"), false}}));
    EXPECT_FALSE(model->folderPath());
    EXPECT_EQ(runtimeEntries(), QStringList());
}

// The switch and the status in the app's windows: every check passes, in order, and sync is
// left off with no folder chosen, one backup more and two restarts.
TEST_F(SyncChecks, the_switch_and_the_status_pass_and_leave_sync_off_without_a_folder)
{
    open();
    // Counted beforehand, so that the later comparison is about the backups made by the run and
    // not about a fixed total.
    const qsizetype backupsBefore = backupCount();

    QCoro::waitFor(SelfCheck::checkSyncSwitch(
        model, sync.library.model.get(), &navigator, &sync.library.settings));
    QCoro::waitFor(SelfCheck::checkSyncStatus(model, &navigator, root.get()));

    EXPECT_EQ(outcomes(), switchChecks + statusChecks);
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    }
    // This detail is taken after turning on, when there has been one restart. Turning off adds the
    // second restart but no further backup, hence two restarts and one backup at the end.
    EXPECT_EQ(detail(QStringLiteral("Turn On and Restart backs up, remembers and restarts")),
        QStringLiteral("1 restarts, 1 backups"));
    EXPECT_EQ(backupCount(), backupsBefore + 1);
    EXPECT_EQ(SelfCheck::relaunches(), 2);
    EXPECT_FALSE(model->wantsSync());
    EXPECT_FALSE(model->isActive());
    EXPECT_FALSE(model->pendingChange());
    EXPECT_FALSE(model->message());
    EXPECT_FALSE(model->folderPath());
    // The stored settings are checked besides the model, since they are what would carry the
    // choice over a restart.
    EXPECT_FALSE(sync.library.settings.value("iCloudSyncEnabled").toBool());
    EXPECT_FALSE(sync.library.settings.contains("iCloudLastSynced"));
    EXPECT_FALSE(opener->window()->isVisible());
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(runtimeEntries(), QStringList());
}

// A backup that can't be made stops turning sync on: no restart, no backup, sync still off.
TEST_F(SyncChecks, a_backup_that_cannot_be_made_fails_turning_on)
{
    // A file where the backup folder would be made.
    const QString blocked = sync.library.directory.filePath(QStringLiteral("blocked"));
    // A regular file can't hold entries, so making a folder below it fails whatever rights the
    // user has. Taking away write permission wouldn't stop a test run as root.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Written before open(), so that the path is already in place when the sync model is made.
    sync.library.settings.setValue("backupFolderPath", blocked + QStringLiteral("/Backups"));
    open();

    QCoro::waitFor(SelfCheck::checkSyncSwitch(
        model, sync.library.model.get(), &navigator, &sync.library.settings));

    const QString turnOn = QStringLiteral("Turn On and Restart backs up, remembers and restarts");
    const Outcomes recorded = outcomes();
    // Asserted first, so that the detail below is known to belong to a recorded and failed check.
    // The rest of the list isn't compared.
    ASSERT_TRUE(recorded.contains(std::pair(turnOn, false)));
    EXPECT_EQ(detail(turnOn), QStringLiteral("0 restarts, 0 backups"));
    EXPECT_EQ(SelfCheck::relaunches(), 0);
    EXPECT_FALSE(model->wantsSync());
    EXPECT_FALSE(model->pendingChange());
    EXPECT_FALSE(model->message());
    EXPECT_EQ(runtimeEntries(), QStringList());
}

// A fetch that another event keeps running: the end of the check's own fetch leaves the line on
// "Sync: Syncing…", so both waits for "up to date" fail while the other states still show.
TEST_F(SyncChecks, an_ending_event_of_another_id_keeps_the_line_syncing)
{
    open();
    bool injected = false;
    QObject::connect(model, &SyncModel::trackerChanged, [this, &injected] {
        // Waits until the check's own fetch is running, so that the foreign event joins it. The
        // flag is set before receive() is called, because that call can emit trackerChanged again
        // and would otherwise come back in here.
        if (injected || model->tracker().running().isEmpty())
            return;
        injected = true;
        // No end is ever sent for id 7, so something is still running after the check's own fetch
        // has ended.
        model->receive(SyncTesting::started(7));
    });

    QCoro::waitFor(SelfCheck::checkSyncStatus(model, &navigator, root.get()));

    // Starts from the list of a full pass and turns over just the two waits, so every other state
    // still has to pass.
    Outcomes expected = statusChecks;
    expected[2].second = false;
    expected[6].second = false;
    EXPECT_EQ(outcomes(), expected);
}

// The Sync tab of a run without a folder says to choose one; with a usable folder chosen it
// doesn't, and only that check fails.
TEST_F(SyncChecks, the_sync_tab_has_its_switch_and_says_to_choose_a_folder)
{
    // The run without a folder has to come first: once syncFolderPath is written, it stays in the
    // settings for the rest of the test.
    for (const bool folderChosen : {false, true}) {
        SCOPED_TRACE(folderChosen);
        // Both rounds share one fixture, whose constructor cleared the list only once.
        SelfCheck::clearChecks();
        sync.hook.answer = folderChosen ? SyncAvailability::available : SyncAvailability::noAccount;
        if (folderChosen)
            sync.library.settings.setValue("syncFolderPath", runtime);
        open();
        navigator.setSettingsTab(SettingsTab::icloud);
        opener->openSettings();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opener->window()));

        QCoro::waitFor(SelfCheck::checkSyncTab(opener->window()));

        EXPECT_EQ(outcomes(),
            Outcomes({{QStringLiteral("Sync has its switch"), true},
                {QStringLiteral("and says to choose a sync folder"), !folderChosen},
                {QStringLiteral("and what turning it on does"), true}}));
        // The root view goes before the opener that its sync line points to. The next round's
        // open() builds both again.
        root.reset();
        opener.reset();
    }
}

// The library's file as this process holds it open: the database and its journal files.
int libraryHandles(const QString &file)
{
    int count = 0;
    // On Linux this folder has one symbolic link for each open descriptor of the process, so a
    // file opened twice is counted twice.
    const QDir handles(QStringLiteral("/proc/self/fd"));
    for (const QString &name :
        handles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // A prefix match, because the journal files have the database's path with a suffix added.
        if (QFile::symLinkTarget(handles.filePath(name)).startsWith(file))
            ++count;
    }
    return count;
}

// The app's library with one client and one invoice, and a second store on the same file.
class TheirRecords : public ::testing::Test
{
protected:
    // The members are built before this body, so the second store is already open when these rows
    // are saved. The lookups in the test therefore have to find rows that came into the file
    // later.
    TheirRecords()
    {
        client->setName(QStringLiteral("Müller GmbH"));
        auto session = DocumentSession::newDocument(DocumentKind::invoice, nullptr,
            library.store->viewContext(), DocumentTesting::at(2025, 3, 15));
        session->document()->setNumber(QStringLiteral("INV-0001"));
        session->save();
        // Fetched again by id from the view context, so that the pointer doesn't depend on the
        // session, which ends with this constructor.
        invoice = static_cast<Document *>(
            library.store->viewContext()->existingObject(session->document()->objectID()));
        library.store->save();
    }

    BackupsTesting::Library library;
    Client *client = library.store->viewContext()->insertNew<Client>();
    Document *invoice = nullptr;
    Store other {
        DataModel::model(), Store::Location::directory(library.data), BackupsTesting::quietStore()};
};

TEST_F(TheirRecords, a_client_and_a_document_are_the_same_rows_and_nothing_else_resolves)
{
    const Client *theirClient = SelfCheck::their<Client>(other, *client);
    const Document *theirInvoice = SelfCheck::their<Document>(other, *invoice);

    ASSERT_TRUE(theirClient);
    ASSERT_TRUE(theirInvoice);
    // The record has to belong to the second store's context; the app's own object handed back
    // would pass the comparisons of id and name.
    EXPECT_EQ(theirClient->managedObjectContext(), other.viewContext());
    EXPECT_EQ(theirClient->uuid(), client->uuid());
    EXPECT_EQ(theirClient->name(), QStringLiteral("Müller GmbH"));
    EXPECT_EQ(theirInvoice->uuid(), invoice->uuid());
    EXPECT_EQ(theirInvoice->number(), QStringLiteral("INV-0001"));
    // Asking for the wrong type answers null, so the template never hands out an object cast to a
    // type it isn't.
    EXPECT_EQ(SelfCheck::their<Client>(other, *invoice), nullptr) << "another entity";
    EXPECT_EQ(SelfCheck::their<Document>(other, *client), nullptr) << "another entity";

    // A separate library with a saved client, so only the library differs here and not whether the
    // record was saved.
    BackupsTesting::Library elsewhere;
    Client *stranger = elsewhere.store->viewContext()->insertNew<Client>();
    elsewhere.store->save();
    EXPECT_EQ(SelfCheck::theirRecord(other, *stranger), nullptr) << "another library";
    // Inserted but not saved, so it exists only in the first store's context and the second store
    // can't reach it.
    Client *unsaved = library.store->viewContext()->insertNew<Client>();
    EXPECT_EQ(SelfCheck::theirRecord(other, *unsaved), nullptr) << "not in the file yet";
}

// Without "Müller GmbH" the family ends at once, and holds nothing of the file afterwards:
// once the app's store closes too, no handle on the library is left in the process.
TEST(RemoteChangesFamily, without_the_client_to_rename_it_ends_and_lets_go_of_the_file)
{
    // Held by pointer, so that the library can be taken apart step by step before the handles are
    // counted.
    auto library = std::make_unique<BackupsTesting::Library>();
    Client *client = library->store->viewContext()->insertNew<Client>();
    client->setName(QStringLiteral("Meier AG"));
    Business *business = library->store->viewContext()->insertNew<Business>();
    library->store->save();
    // Read now, because the store is gone by the time the path is needed.
    const QString file = library->store->filePath();
    {
        // The inner block ends the documents model and the navigator before the library they point
        // into is released.
        Navigator navigator {&library->settings};
        DocumentsModel documents(
            library->store->viewContext(), business, &navigator,
            [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());
        QWidget window;
        SelfCheck::clearChecks();

        QCoro::waitFor(SelfCheck::checkRemoteChanges(
            &documents, business, library->data, &navigator, &window));

        EXPECT_EQ(outcomesOf(SelfCheck::checks()),
            Outcomes({{QStringLiteral("the client to rename is there"), false}}));
        EXPECT_EQ(client->name(), QStringLiteral("Meier AG"));
        // The family has already moved to the clients when it finds that the one to rename is
        // missing.
        EXPECT_EQ(navigator.section(), SidebarSection::clients);
        SelfCheck::clearChecks();
    }
    // The library's own model and store are released here, so a handle still open afterwards would
    // have been left by the family.
    library->model.reset();
    library->store.reset();
    EXPECT_EQ(libraryHandles(file), 0);
}

// The app's side as the run has it: a named business, the client the family renamed and
// three invoices numbered by the app, the third with a sub-line and a payment; the documents
// model and the coordinator wired as the app wires them, and a second store on the file.
class TwoComputersChecks : public ::testing::Test
{
protected:
    explicit TwoComputersChecks(std::chrono::milliseconds cleanupDelay)
    {
        business->setName(QStringLiteral("Hollow Oak Studio"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        client->setName(QStringLiteral("Müller GmbH Berlin"));
        // The business and the client are saved before the invoices are made through the documents
        // model.
        library.store->save();
        for (int made = 0; made < 3; ++made) {
            DocumentSession *session = documents.newDocument(DocumentKind::invoice, client);
            // Only the third invoice gets another line, placed under its first one, so that the
            // merge has a parent and a child line to keep together.
            if (made == 2)
                session->addLine(nullptr, session->document()->sortedItems().first());
            EXPECT_TRUE(documents.save());
            // Read between saving and closing, because close() ends the session through which the
            // document is reached.
            if (made == 2)
                third = documents.session()->document()->objectID();
            documents.close();
        }
        // The payment goes on the view context's own object. Its 500 minor units are the amount
        // the merge test finds before the two copies are joined.
        Document *saved = static_cast<Document *>(context()->existingObject(third));
        (void)Payments::recordPayment(*saved, 500, now, PaymentMethod::cash, QString());
        library.store->save();
        // The delay and both callbacks are set before start(), so the coordinator never runs
        // without them.
        coordinator.cleanupDelay = cleanupDelay;
        coordinator.onRemoteChanges = [this](const RemoteChanges::Batch &batch) {
            documents.applyRemoteChanges(batch);
        };
        coordinator.onCleanup = [this](const Deduplicator::Report &report) {
            documents.applyCleanup(report);
        };
        coordinator.start();
        // Gives the second store's transactions an author of their own, so they can be told apart
        // from the app's.
        other.viewContext()->setTransactionAuthor(QStringLiteral("another computer"));
        SelfCheck::clearChecks();
    }
    ~TwoComputersChecks() override { SelfCheck::clearChecks(); }

    [[nodiscard]] Context *context() const { return library.store->viewContext(); }
    // Looked up by id each time and not kept as a pointer, because a merge may delete this very
    // row and keep the other copy.
    [[nodiscard]] Document *thirdInvoice() const
    {
        return static_cast<Document *>(context()->existingObject(third));
    }

    std::optional<SelfCheck::MergedInvoice> mergeDuplicates()
    {
        return QCoro::waitFor(SelfCheck::checkDuplicatesMerged(
            &documents, business, &other, thirdInvoice(), &navigator));
    }

    QDateTime now = QDateTime::currentDateTimeUtc();
    // Declared before everything that calls context(), which reads the store out of this member.
    BackupsTesting::Library library;
    Business *business = context()->insertNew<Business>();
    Client *client = context()->insertNew<Client>();
    Navigator navigator {&library.settings};
    DocumentsModel documents {context(), business, &navigator,
        [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
        std::make_unique<ManualTimer>()};
    // Comes after the documents model and so is destroyed before it, since its callbacks call into
    // that model.
    SyncCoordinator coordinator {library.store.get(), library.data};
    ObjectID third;
    Store other {
        DataModel::model(), Store::Location::directory(library.data), BackupsTesting::quietStore()};
    QWidget window;
};

class DuplicatesMerged : public TwoComputersChecks,
                         public ::testing::WithParamInterface<std::chrono::milliseconds>
{
protected:
    // GetParam() is a static function in GoogleTest, so it can be used here although the fixture
    // base is built before the parameter base.
    DuplicatesMerged()
        : TwoComputersChecks(GetParam())
    { }
};

const QString mergedCheck
    = QStringLiteral("duplicates from another computer are merged on their own");

// With the app's one-second clean-up everything merges in time; a clean-up later than the
// check's 5 s finds the two businesses and the two copies still there.
TEST_P(DuplicatesMerged, within_five_seconds_or_not_at_all)
{
    const bool inTime = GetParam() == SyncCoordinator::defaultCleanupDelay;
    const Document *before = thirdInvoice();
    // Id and number are copied before the merge, because the object they are read from may be
    // deleted by it.
    const QUuid id = before->uuid();
    const QString number = before->number();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_EQ(before->cachedPaidMinorUnits(), 500);
    ASSERT_EQ(before->linesInOrder().size(), 2);

    const std::optional<SelfCheck::MergedInvoice> merged = mergeDuplicates();

    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->id, id);
    EXPECT_EQ(merged->number, number);
    const Outcomes outcomes = outcomesOf(SelfCheck::checks());
    // Both delays record five checks: a late clean-up fails the first, and the family still goes
    // on to the end.
    ASSERT_EQ(outcomes.size(), 5);
    EXPECT_EQ(outcomes.first(), std::pair(mergedCheck, inTime));
    EXPECT_EQ(SelfCheck::checks().first().detail,
        inTime ? QStringLiteral("1 businesses, 1 copies")
               : QStringLiteral("2 businesses, 2 copies"));
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    if (!inTime)
        return;
    for (const SelfCheck::Check &check : SelfCheck::checks())
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    // Both copies carry the same uuid, so exactly one row with it shows that they became one.
    FetchRequest copies;
    copies.entityName = QString::fromLatin1(Document::entityName);
    copies.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    const QList<Document *> kept = context()->fetchAs<Document>(copies);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_NE(kept.first()->objectID(), third) << "the other computer's copy is the older one";
    // The 500 paid here are joined by 1000 more in the merge, so the payments of both copies are
    // kept.
    EXPECT_EQ(kept.first()->cachedPaidMinorUnits(), 1500);
    ASSERT_TRUE(documents.session());
    // The session that was open on the removed copy has moved to the kept one, without leaving
    // changes to save.
    EXPECT_EQ(documents.session()->document()->objectID(), kept.first()->objectID());
    EXPECT_FALSE(documents.session()->hasChanges());
    EXPECT_EQ(business->name(), QStringLiteral("Hollow Oak Studio"));
}

INSTANTIATE_TEST_SUITE_P(CleanUps, DuplicatesMerged,
    ::testing::Values(SyncCoordinator::defaultCleanupDelay, std::chrono::milliseconds(6000)));

class WithoutInvoiceCounter : public TwoComputersChecks
{
protected:
    WithoutInvoiceCounter()
        : TwoComputersChecks(SyncCoordinator::defaultCleanupDelay)
    { }
};

// Invoices numbered with no counter left for them: the check says which counters there are,
// the family goes no further, and the other computer has saved nothing.
TEST_F(WithoutInvoiceCounter, the_family_ends_listing_the_counters_and_nothing_is_saved_there)
{
    // Only keys that begin with "invoice|" are removed, so counters for other kinds remain.
    for (NumberSequence *sequence : context()->fetchAs<NumberSequence>(FetchRequest {})) {
        if (sequence->key().startsWith(QStringLiteral("invoice|")))
            context()->deleteObject(sequence);
    }
    // One counter of another kind, so the failed check has a key to list; the detail further down
    // repeats it unchanged.
    NumberSequence *kept = context()->insertNew<NumberSequence>();
    kept->setKey(QStringLiteral("quote|Q-{seq}"));
    library.store->save();

    // An empty result is how the family says that the next one has nothing to go on with.
    EXPECT_FALSE(mergeDuplicates());

    EXPECT_EQ(outcomesOf(SelfCheck::checks()),
        Outcomes({{QStringLiteral("there's an invoice counter"), false}}));
    EXPECT_EQ(SelfCheck::checks().first().detail, QStringLiteral("quote|Q-{seq}"));
    // A new context counts what is in the file. The second store's view context could also hold
    // objects that were never saved, which is why it is asked about changes separately.
    const std::unique_ptr<Context> file = other.newContext();
    FetchRequest businesses;
    businesses.entityName = QString::fromLatin1(Business::entityName);
    EXPECT_EQ(file->count(businesses), 1);
    EXPECT_FALSE(other.viewContext()->hasChanges());
}

class RecurringOnTwoComputers : public TwoComputersChecks
{
protected:
    RecurringOnTwoComputers()
        : TwoComputersChecks(SyncCoordinator::defaultCleanupDelay)
    { }
};

// After the merge, both computers run "Synced retainer" at once: the other one's invoice is
// the only one, and the client has its old name again; nothing is left open or announced.
// A business without a name has one for the merge only.
TEST_F(RecurringOnTwoComputers, makes_the_invoice_once_and_gives_the_client_its_name_back)
{
    // Saved without a name before the merge runs. The expectation after the merge shows that the
    // name lent for it has been taken away again.
    business->setName(QString());
    library.store->save();
    const std::optional<SelfCheck::MergedInvoice> merged = mergeDuplicates();
    ASSERT_TRUE(merged);
    EXPECT_EQ(business->name(), QString());

    // Needs the result of the merge, so the two families have to run in this order and on the same
    // second store.
    QCoro::waitFor(SelfCheck::checkRecurringOnTwoComputers(
        &documents, &other, client, *merged, &navigator, &window));

    const QList<SelfCheck::Check> checks = SelfCheck::checks();
    // Five checks come from the merge and two from this family, which puts its own at positions 5
    // and 6.
    ASSERT_EQ(checks.size(), 7);
    for (const SelfCheck::Check &check : checks)
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    EXPECT_EQ(checks.at(5).name, QStringLiteral("the list has it once"));
    EXPECT_EQ(checks.at(5).detail, QStringLiteral("1 rows, 0 shown"));
    EXPECT_EQ(checks.at(6).name,
        QStringLiteral("a recurring invoice another computer already made isn't made twice"));
    EXPECT_EQ(checks.at(6).detail, QStringLiteral("1 there, 0 here"));
    const QList<Document *> templates = RecurringInvoices::all(context());
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(templates.first()->title(), QStringLiteral("Synced retainer"));
    EXPECT_EQ(templates.first()->client(), client);
    FetchRequest made;
    made.entityName = QString::fromLatin1(Document::entityName);
    // Invoices made by a recurring template carry its uuid as their source. Counting by it finds
    // those made on either computer, so one row means that neither made a second.
    made.predicate
        = Predicate::equal(QStringLiteral("sourceDocumentID"), templates.first()->uuid());
    const QList<Document *> invoices = context()->fetchAs<Document>(made);
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_GE(invoices.first()->cachedTotalMinorUnits(), 40000) << "its line, Care";
    // The fixture starts with the longer name "Müller GmbH Berlin", so this shows that the family
    // has put the shorter one back.
    EXPECT_EQ(client->name(), QStringLiteral("Müller GmbH"));
    EXPECT_FALSE(documents.session());
    EXPECT_TRUE(documents.madeByRecurring().isEmpty());
    EXPECT_FALSE(documents.recurringFailure());
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
}

TEST(SyncStateText, names_the_kind_and_quotes_its_text)
{
    // A moment in UTC, so that the text ends in Z and is the same in whatever zone the test runs.
    const QDateTime synced(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(SelfCheck::syncStateText(SyncState::off()), QStringLiteral("off"));
    EXPECT_EQ(SelfCheck::syncStateText(SyncState::syncing()), QStringLiteral("syncing"));
    EXPECT_EQ(SelfCheck::syncStateText(
                  SyncState::unavailable(QStringLiteral("Restart Quillmoor to start syncing."))),
        QStringLiteral("unavailable(\"Restart Quillmoor to start syncing.\")"));
    EXPECT_EQ(SelfCheck::syncStateText(SyncState::upToDate(synced)),
        QStringLiteral("upToDate(2026-03-10T09:00:00Z)"));
}

} // namespace
