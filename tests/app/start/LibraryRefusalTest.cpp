// Damaged libraries through the app's own start path: what can be mended opens mended, what
// can't is refused untouched, with the way out under the notice.

#include "StartTesting.h"
#include "app/start/LibraryRefusal.h"
#include "core/backup/Backups.h"
#include "core/backup/LibraryCheck.h"
#include "core/documents/DocumentSession.h"
#include "core/model/LineItem.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/backup/DamagedLibraries.h"
#include "tests/support/OwnerRightsOnly.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/models/backup/LibraryChecker.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/notify/RecurringScheduler.h"
#include "ui/views/backup/BackupRow.h"
#include "ui/views/backup/LibraryRescue.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/StoreErrorView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Two passes, so that work queued by handlers during the first pass gets its turn before the
// caller looks at the result.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Finds the button by its exact label, since the box is built by the app and the test holds no
// pointer to its buttons. A missing box or label fails the test, but the assertion leaves only
// this helper: the caller goes on.
void press(QMessageBox *box, const QString &text)
{
    ASSERT_TRUE(box);
    for (QAbstractButton *each : box->buttons()) {
        if (each->text() == text) {
            // The function returns straight after the click, so neither the box nor its buttons
            // are touched once the click may have closed it.
            each->click();
            settle();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// The full check the app starts once its window is up, run to its end.
void checkAsTheWindowDoes(LibraryChecker &checker)
{
    // The check reports back through the event loop, so result() stays empty until events are
    // processed here. The deadline of 30 seconds turns a check that never ends into a failed
    // assertion instead of a hang.
    checker.start(QDateTime::currentDateTimeUtc());
    const QDeadlineTimer deadline(30000);
    while (!checker.result() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(checker.result());
}

// The log function keeps the bare pointer, so the list must outlive the environment made from
// these inputs. With a null log the inputs pass through as they came.
AppEnvironment::Inputs loggingTo(AppEnvironment::Inputs inputs, QStringList *log)
{
    if (log)
        inputs.log = [log](const QString &line) { log->append(line); };
    return inputs;
}

// One start of the app in the sandbox, with the window it shows.
struct Start
{
    // The library is opened while the environment is constructed, so any damage must already be in
    // the file. A window is made only for a store error: after a successful opening it stays null,
    // and rescue() and alert() then return null too.
    explicit Start(const StartSandbox &sandbox, QStringList *log = nullptr)
        : environment(loggingTo(sandbox.inputs({}), log))
    {
        // Both fakes are in place before the window exists, so a button pressed in it reaches them
        // and not the desktop's own panels or file manager.
        environment.setFilePanels(&panels);
        environment.setFileManager(&fileManager);
        // The window of a library that couldn't be opened, as the program makes it.
        if (!environment.storeError())
            return;
        window = std::make_unique<RootView>(
            environment.navigator(), nullptr, environment.storeError());
        LibraryRefusal::offerWayOut(window->storeErrorView(), environment, window->presenter());
        window->resize(RootView::defaultSize);
    }

    // Null in three cases: no window because the library opened, no notice in the window, or a
    // notice whose way out is missing or of another type. A test that expects null after a refusal
    // therefore checks store() and storeError() as well.
    [[nodiscard]] LibraryRescue *rescue() const
    {
        StoreErrorView *const notice = window ? window->storeErrorView() : nullptr;
        return notice ? qobject_cast<LibraryRescue *>(notice->wayOut()) : nullptr;
    }
    // The dialog the window shows at the moment, or null if there is none or it isn't a message
    // box. It is looked up anew on each call, so a test needn't keep a pointer to a box that has
    // closed.
    [[nodiscard]] QMessageBox *alert() const
    {
        return window ? qobject_cast<QMessageBox *>(window->presenter()->current()) : nullptr;
    }

    // Members are destroyed from the last to the first: the window goes before the environment
    // whose navigator it uses, and the environment goes before the two fakes it was given pointers
    // to. Reordering them would break that.
    BackupsTesting::FakePanels panels;
    BackupsTesting::FakeFileManager fileManager;
    AppEnvironment environment;
    std::unique_ptr<RootView> window;
};

class LibraryRefusalTest : public SandboxLibraryTest
{ };

// Each row of the damage table names the outcome it expects, and the switch picks the checks for
// it. Two records make the comparison: the contents from before the damage prove a repair lost
// nothing, and the bytes from after it prove a refusal changed nothing.
TEST_F(LibraryRefusalTest, damaged_libraries_are_mended_at_start_or_refused_untouched_with_a_way_out)
{
    for (const DamagedLibraries::Damage &damage : DamagedLibraries::kDamages) {
        SCOPED_TRACE(damage.name);
        // Each row begins without the library the previous one damaged.
        QDir(data()).removeRecursively();
        RestoreTesting::makeLibrary(data(), DamagedLibraries::kClients);
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(library());
        damage.make(library());
        const QByteArray damaged = StoreFiles::readAll(library());
        // Root writes into any folder: here it meets the folder's mode as its user does.
        std::optional<OwnerRightsOnly> asUser;
        // Set only for the row about the folder's mode, and before the start, because the opening
        // itself has to meet the missing right.
        if (damage.atStart == DamagedLibraries::Outcome::cantBeWritten)
            asUser.emplace();

        Start start(sandbox);

        switch (damage.atStart) {
        case DamagedLibraries::Outcome::repaired:
            // The streamed text is evaluated only when the assertion fails, that is when the store
            // is null, so the error is dereferenced just where one is expected.
            ASSERT_NE(start.environment.store(), nullptr) << start.environment.storeError()->toStdString();
            EXPECT_EQ(DamagedLibraries::contentsOf(library()), before);
            EXPECT_EQ(LibraryCheck::faults(library(), false), QStringList());
            // Exactly one folder: the repair puts the damaged library aside once.
            EXPECT_EQ(QDir(backups()).entryList({"Quillmoor Before Repair *"}, QDir::Dirs).size(), 1);
            EXPECT_EQ(start.rescue(), nullptr);
            break;
        case DamagedLibraries::Outcome::opensRefusingSaves: {
            // The full check once the window is up finds it and stops saving.
            ASSERT_NE(start.environment.store(), nullptr);
            // The braces of this case end the checker before `start`, whose store it works on.
            LibraryChecker checker(start.environment.store(), backups());
            checkAsTheWindowDoes(checker);
            ASSERT_TRUE(checker.message());
            EXPECT_EQ(checker.message()->title, "The Library Is Damaged");
            // The new object gives save() a change to write. The bytes compared after the throw
            // then show that the refused save left the file as it was.
            start.environment.store()->viewContext()->insertNewObject("Project");
            EXPECT_THROW(start.environment.store()->save(), StoreError);
            EXPECT_EQ(StoreFiles::readAll(library()), damaged);
            break;
        }
        case DamagedLibraries::Outcome::refused:
            EXPECT_EQ(start.environment.store(), nullptr);
            ASSERT_TRUE(start.environment.storeError());
            EXPECT_EQ(StoreFiles::readAll(library()), damaged);
            ASSERT_NE(start.rescue(), nullptr) << "the way out is shown";
            EXPECT_EQ(start.rescue()->restoreFileButton()->text(), "Restore from a File…");
            // click() runs its handlers before it returns, so the fake has noted the call by the
            // next line. Comparing the whole list also rules out a second call.
            start.rescue()->showFolderButton()->click();
            EXPECT_EQ(start.fileManager.calls, QStringList {"show " + library()});
            break;
        case DamagedLibraries::Outcome::cantBeWritten: {
            EXPECT_EQ(start.environment.store(), nullptr);
            // Without an error this becomes an empty string, which fails both text checks below
            // instead of dereferencing an empty optional.
            const QString said = start.environment.storeError().value_or(QString());
            EXPECT_TRUE(said.contains(u"can't be written")) << said.toStdString();
            // The notice names the folder between curly quotes and with the platform's own
            // separators, so the expected text is built the same way.
            EXPECT_TRUE(said.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(data()))))
                << said.toStdString();
            EXPECT_EQ(start.rescue(), nullptr) << "no backup can be restored into it";
            EXPECT_EQ(StoreFiles::readAll(library()), damaged);
            // The order matters for the next row: first the guard ends, then the owner gets back
            // read, write and enter rights, without which the folder couldn't be emptied at the
            // top of the loop.
            asUser.reset();
            QFile::setPermissions(data(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        }
        }
    }
}

// One bit flipped in a checkpointed library before the app starts: an index entry alone is
// rebuilt (the store identifier's as the library opens, others by the check once the window is
// up) with every row as before; a changed row is never rebuilt into its indexes: saves are
// refused with the way out, the file stays as it was and nothing is put aside.
TEST_F(LibraryRefusalTest, a_flipped_bit_is_rebuilt_at_start_only_where_it_changed_an_index_entry)
{
    for (const DamagedLibraries::Flip &flip : DamagedLibraries::kFlips) {
        SCOPED_TRACE(flip.name);
        QDir(data()).removeRecursively();
        DamagedLibraries::makeInvoiceLibrary(data());
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(library());
        DamagedLibraries::flip(library(), flip);
        const QByteArray damaged = StoreFiles::readAll(library());

        Start start(sandbox);
        ASSERT_NE(start.environment.store(), nullptr)
            << start.environment.storeError()->toStdString();
        // The check runs for every flip, also for one already mended as the library opened. What
        // is expected below is therefore the result of both steps together.
        LibraryChecker checker(start.environment.store(), backups());
        checkAsTheWindowDoes(checker);

        // Listed only after the opening and the check, as either of them may have put a copy
        // aside. A size of 1 thus also means that the second step didn't repeat the first one's
        // repair.
        const QStringList aside
            = QDir(backups()).entryList({"Quillmoor Before Repair *"}, QDir::Dirs);
        if (flip.repaired) {
            EXPECT_EQ(DamagedLibraries::contentsOf(library()), before);
            EXPECT_EQ(LibraryCheck::faults(library(), false), QStringList());
            EXPECT_EQ(aside.size(), 1);
            EXPECT_EQ(checker.message(), std::nullopt);
        } else {
            ASSERT_TRUE(checker.message());
            EXPECT_EQ(checker.message()->title, "The Library Is Damaged");
            EXPECT_TRUE(
                checker.message()->text.endsWith("Restore a backup in Settings › Backups."));
            start.environment.store()->viewContext()->insertNewObject("Project");
            EXPECT_THROW(start.environment.store()->save(), StoreError);
            EXPECT_EQ(StoreFiles::readAll(library()), damaged);
            EXPECT_EQ(aside, QStringList());
        }
    }
}

// Starts of the app on a damaged library with the automatic backup due, as the window starts the
// check and the scheduler its first run.
struct CheckedStart
{
    const char *name;
    // Damages the library of the data folder.
    std::function<void(const QString &library)> damage;
    // The open invoice gets a line and is saved every quarter second until the check ends.
    bool saving;
    // Chooses the expectations: true wants a mended library and an automatic backup made from it,
    // false wants the damage message, the skipped backup and the old backups kept.
    bool repaired;
};

// Clients enough that checking the library takes a good part of a second.
void padWithClients(const QString &library)
{
    // The query counts i from 1 to 150000, which gives keys 1001 to 151000, clear of the lower
    // ones. The maximum in PrimaryKey is raised to the same 151000, so that it still covers the
    // highest key in the table. The truncating checkpoint moves all of it from the write-ahead log
    // into the database file, where a bit can then be flipped.
    StoreFiles::executeBeside(library,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
        "INSERT INTO Client (pk, uuid, name) SELECT 1000 + i, randomblob(16), "
        "'Client padding ' || i FROM n; "
        "UPDATE PrimaryKey SET maximum = 151000 WHERE entity = 'Client'; "
        "PRAGMA wal_checkpoint(TRUNCATE)");
}

// In ASCII 0x08 turns one digit into another, such as '1' (0x31) into '9' (0x39), so the number
// still looks valid. The change is in the table's row, hence the final false: rebuilding the
// indexes from it would only spread the wrong number.
const DamagedLibraries::Flip kNumberFlip {"an invoice's number, to another invoice's", "Document",
    10, "number", 6, 0x08, false};
// 0x20 is the difference between upper and lower case in ASCII, as in 'A' (0x41) and 'a' (0x61).
// The row itself keeps the right number, so the index can be rebuilt from it.
const DamagedLibraries::Flip kIndexedNumberFlip {
    "an invoice number's first letter in its index", "Document_reads_3", 10, "number", 0, 0x20,
    true};
// The entry of "application", out of the index's order: a lookup through the index finds none.
const DamagedLibraries::Flip kApplicationKeyFlip {
    "the key of the application's entry", "sqlite_autoindex_Meta_1", 1, "key", 0, 0x10, true};

// The first row is the only one that can't be repaired, the second the only one that saves during
// the check. In the third, 0x10 turns the leading 'a' (0x61) of the key into 'q' (0x71), which
// puts the entry out of order.
const CheckedStart kCheckedStarts[] = {
    {"a changed invoice number",
        [](const QString &library) { DamagedLibraries::flip(library, kNumberFlip); }, false,
        false},
    {"index damage in a large library saved into meanwhile",
        [](const QString &library) {
            // Padding comes first, so that its statements and the checkpoint run on a sound file
            // and can't write over the flipped bit.
            padWithClients(library);
            DamagedLibraries::flip(library, kIndexedNumberFlip);
        },
        true, true},
    {"a flipped entry of Meta's key index",
        [](const QString &library) { DamagedLibraries::flip(library, kApplicationKeyFlip); },
        false, true},
};

// The condition is called again after the loop, so it must be repeatable and without side effects.
// The assertion leaves only this helper, not the calling test.
template<typename Condition>
void waitUntil(Condition &&condition)
{
    const QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(condition());
}

TEST_F(LibraryRefusalTest, a_damaged_library_is_never_backed_up_and_a_busy_one_is_repaired)
{
    for (const CheckedStart &row : kCheckedStarts) {
        SCOPED_TRACE(row.name);
        QDir(data()).removeRecursively();
        DamagedLibraries::makeInvoiceLibrary(data());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList good;
        // Made before the damage, so both are sound. With the newest two days old, the automatic
        // backup is due; with a limit of two, any further backup would exceed it and put the older
        // one at stake.
        for (const int daysAgo : {3, 2})
            good << Backups::create(library(), backups(), true, QStringLiteral("1.4"), {},
                now.addDays(-daysAgo));
        row.damage(library());
        // Declared before `start`, so that the list outlives the environment that writes to it.
        QStringList log;
        Start start(sandbox, &log);
        ASSERT_NE(start.environment.store(), nullptr)
            << start.environment.storeError()->toStdString();
        BackupsModel *const backupsModel = start.environment.backups();
        backupsModel->setAutomatic(true);
        backupsModel->setKeep(2);
        DocumentsModel *const documents = start.environment.documentsModel();
        Autosaver *const autosaver = start.environment.autosaver();
        QStringList failures;
        // The signal tells of any change, including a failure that has cleared, so only a value
        // that is set gets noted. Autosaver errors go into the same list below, and a repaired
        // library must leave it empty.
        QObject::connect(documents, &DocumentsModel::saveFailureChanged, [&] {
            if (documents->saveFailure())
                failures << *documents->saveFailure();
        });
        QObject::connect(autosaver, &Autosaver::lastErrorChanged, [&] {
            if (autosaver->lastError())
                failures << autosaver->lastError()->message();
        });
        // Null for rows that don't save; the later steps on the timer and the final save depend on
        // this pointer.
        DocumentSession *const session
            = row.saving ? documents->newDocument(DocumentKind::invoice) : nullptr;
        int saves = 0;
        QTimer saving;
        saving.setInterval(250);
        // Each tick adds one line and numbers it from the same counter: after three ticks there
        // are "Save 1" to "Save 3" and saves is 3. The count in the file can therefore be compared
        // with it directly. The result of save() is dropped because failures arrive through the
        // signals above.
        QObject::connect(&saving, &QTimer::timeout, [&] {
            session->addLine(nullptr, nullptr)->setTitle(QStringLiteral("Save %1").arg(++saves));
            (void)documents->save();
        });
        if (session)
            saving.start();

        // The backup settings are made before this start. The test doesn't wait for the scheduler
        // before it starts the check, so the backup may come due while the library's state is
        // still unknown.
        start.environment.recurringScheduler()->start();
        LibraryChecker *const checker = start.environment.libraryChecker();
        checker->start(QDateTime::currentDateTimeUtc());
        // Waits for two things: the check's result, and an end to the automatic backup, which may
        // be made, fail with a message, or be skipped with a line in the log.
        waitUntil([&] {
            return checker->result()
                && (backupsModel->lastAutomatic() || backupsModel->message()
                    || log.filter("automatic backup was skipped").size() > 0);
        });
        if (session) {
            // Stopped first, so that no tick adds a line after the last save. The wait that
            // follows lets pending autosaves finish; otherwise the file could hold fewer lines
            // than were counted.
            saving.stop();
            (void)documents->save();
            waitUntil([&] {
                return !autosaver->isPending()
                    && !start.environment.store()->viewContext()->hasChanges();
            });
        }

        // Holds for the unrepaired row too: a skipped backup goes to the log and isn't shown as a
        // backup failure.
        EXPECT_EQ(backupsModel->message(), std::nullopt);
        for (const BackupFile &backup : Backups::list(backups())) {
            // Unpacked below the data folder and removed again after the check, so that no scratch
            // copy stays beside the library.
            const Backups::Unpacked unpacked = Backups::unpack(backup.path, data());
            EXPECT_EQ(LibraryCheck::faults(QDir(unpacked.folder).filePath("Library.sqlite"), false),
                QStringList())
                << "a backup of a damaged library: " << backup.path.toStdString();
            QDir(unpacked.scratch).removeRecursively();
        }
        if (row.repaired) {
            EXPECT_EQ(checker->result()->outcome, LibraryCheck::Outcome::repaired);
            EXPECT_EQ(checker->message(), std::nullopt);
            EXPECT_EQ(failures, QStringList());
            EXPECT_EQ(LibraryCheck::faults(library(), false), QStringList());
            EXPECT_TRUE(backupsModel->lastAutomatic()) << "made once the library was mended";
            // NOT INDEXED makes SQLite read the table itself, so the count rests on the rows and
            // not on an index that was just rebuilt. Rows that don't save expect 0.
            const QByteArray kept = "SELECT COUNT(*) FROM LineItem NOT INDEXED WHERE title LIKE "
                                    "'Save %'";
            EXPECT_EQ(StoreFiles::integerBeside(library(), kept.constData()), saves);
            // Two ticks take about half a second, which is why this row needs the padded library.
            if (row.saving)
                EXPECT_GE(saves, 2) << "saves while the library was checked";
        } else {
            ASSERT_TRUE(checker->message());
            EXPECT_EQ(checker->message()->title, "The Library Is Damaged");
            // The count alone would miss a new backup that took the place of a good one, so each
            // old file is looked for as well.
            EXPECT_EQ(Backups::list(backups()).size(), good.size());
            for (const QString &each : std::as_const(good))
                EXPECT_TRUE(QFile::exists(each)) << each.toStdString();
            EXPECT_EQ(log.filter("automatic backup was skipped").size(), 1);
        }
    }
}

// Restoring from the refusal: the backup is staged, the app restarts into it, and the damaged
// files are kept aside.
TEST_F(LibraryRefusalTest, a_backup_restored_from_the_refusal_is_what_the_next_start_opens)
{
    RestoreTesting::makeLibrary(data(), 40, "Saved");
    (void)Backups::create(library(), backups(), false, QStringLiteral("1.4"),
        {{QStringLiteral("Client"), 40}}, QDateTime::currentDateTimeUtc().addDays(-1));
    // Damaged only after the backup was made, which therefore still holds all 40 clients.
    DamagedLibraries::spoilTableRoot(library());
    const QByteArray damaged = StoreFiles::readAll(library());
    QStringList restarts;
    // The hook is shared by all of BackupsModel and this function refers to a local list, so it is
    // cleared again further down, before the list goes away.
    BackupsModel::relaunch = [&restarts] { restarts << QStringLiteral("relaunch"); };
    {
        // The block ends the first start, window and store included, before the next one opens the
        // same folder, as a real restart would.
        Start start(sandbox);
        // isVisible() is false for every widget of a window that isn't shown, so without this the
        // check on the trash button would pass whatever the button's state.
        start.window->show();
        settle();
        ASSERT_NE(start.rescue(), nullptr);
        ASSERT_EQ(start.rescue()->rows().size(), 1);
        EXPECT_FALSE(start.rescue()->rows().first()->trashButton()->isVisible());
        EXPECT_TRUE(ScreenGrab::hasSeveralColours(
            ScreenGrab::grab(*start.window, QStringLiteral("library-refusal.png"))));

        start.rescue()->rows().first()->restoreButton()->click();
        settle();
        ASSERT_TRUE(start.alert());
        EXPECT_TRUE(start.alert()->text().startsWith("Restore the backup of "));
        press(start.alert(), "Restore and Restart");
        EXPECT_EQ(restarts, QStringList {"relaunch"});
        // At this point the restore is only staged; the start further down carries it out.
        EXPECT_TRUE(Backups::isRestoreStaged(data()));
    }
    BackupsModel::relaunch = nullptr;

    Start next(sandbox);

    ASSERT_NE(next.environment.store(), nullptr) << next.environment.storeError()->toStdString();
    FetchRequest clients;
    clients.entityName = QStringLiteral("Client");
    EXPECT_EQ(next.environment.store()->viewContext()->count(clients), 40);
    const std::optional<AppEnvironment::RestoreOutcome> outcome
        = next.environment.restoreOutcome();
    // Three optional values are nested here, and each must be set before the lines below
    // dereference it.
    ASSERT_TRUE(outcome && outcome->restored && outcome->restored->previous);
    EXPECT_TRUE(outcome->restored->previousIsDamaged);
    EXPECT_EQ(StoreFiles::readAll(QDir(*outcome->restored->previous).filePath("Library.sqlite")),
        damaged);
}

} // namespace
