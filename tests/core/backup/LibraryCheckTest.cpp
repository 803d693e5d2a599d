/*
 * These tests damage SQLite library files on purpose and hold the check and repair to what it
 * reports and what it leaves on the disk. The usual path is to make a library in the fixture's
 * temporary folder, note its contents, damage it, run the check, then compare the outcome, the
 * listed faults, the copy put aside and the library itself. Where nothing may be written, the
 * file's bytes are noted after the damage and before the check. Some tests pass a callback that
 * hears the repair's named steps, and use it to save into the library or crash the process at a
 * chosen point.
 */
#include "core/backup/LibraryCheck.h"

#include "tests/core/backup/DamagedLibraries.h"
#include "tests/core/backup/RestoreTesting.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

using RestoreTesting::bytesOf;
using RestoreTesting::clientsIn;
using RestoreTesting::makeLibrary;

// Every client's name in key order: what no repair may lose.
QByteArray clientNames(const QString &library)
{
    sqlite3 *db = nullptr;
    QByteArray names;
    // Read-only, so that a library that isn't there is an error here and isn't created as an empty
    // file.
    if (sqlite3_open_v2(library.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // NOT INDEXED: the table itself, whatever its indexes say.
        if (sqlite3_prepare_v2(
                db, "SELECT name FROM Client NOT INDEXED ORDER BY pk", -1, &statement, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names += reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)) + '\n';
        }
        // Finalizing the null statement a failed prepare leaves is harmless, and a handle from a
        // failed open still has to be closed.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

// Index entries gone missing, as a flipped bit in an index page leaves them: the index on
// clients' uuids is rebuilt without some clients' entries, their rows untouched.
void dropIndexEntries(const QString &library)
{
    // The ASSERT macros below return from this function alone, which is why it has to return void;
    // the calling test goes on after a failure here.
    const QByteArray sql = "SELECT sql FROM sqlite_master WHERE name = 'Client_uuid'";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(library.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The text belongs to the statement and goes with it, so it is copied before the finalize.
    const QByteArray original = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Rewrites the index's stored definition without touching its pages. The text is pasted
    // between single quotes, so it must hold none itself. An edit of sqlite_master doesn't raise
    // the schema version as a normal schema change would, so it is raised by one here, which makes
    // connections that cached the old definition read it again.
    const auto setSql = [&library](const QByteArray &text) {
        const qint64 version = StoreFiles::integerBeside(library, "PRAGMA schema_version");
        const QByteArray change = "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '"
            + text
            + "' WHERE name = 'Client_uuid'; PRAGMA writable_schema = OFF; "
              "PRAGMA schema_version = "
            + QByteArray::number(version + 1);
        StoreFiles::executeBeside(library, change.constData());
    };
    // For the moment the index is a partial one, so the REINDEX leaves out the rows whose pk is a
    // multiple of 40, such as 40, 80 and 120. Putting the full definition back afterwards turns
    // those left out entries into missing ones; without that last step the index would be sound
    // for its own definition.
    setSql(original + " WHERE pk % 40 != 0");
    StoreFiles::executeBeside(library, "REINDEX Client_uuid");
    setSql(original);
}

// Zeroes over the root page of an index, with the table's rows left in place. Unlike missing
// entries, this damage already fails quick_check.
void zeroIndexRoot(const QString &library)
{
    StoreFiles::writeAll(library, StoreFiles::withZeroedIndexRoot(library, "Client"));
}

// Garbage over the head of the client table's root page.
void spoilTablePage(const QString &library)
{
    StoreFiles::writeAll(library, StoreFiles::withSpoiledTableRoot(library, "Client"));
}

// Gives each test a temporary folder of its own, with the library and the copies put aside in
// sibling folders. The backups folder isn't made here, so a test can take its absence as proof
// that nothing was put aside.
class LibraryCheckTest : public ::testing::Test
{
protected:
    QString data() const { return temporary.filePath("data"); }
    QString backups() const { return temporary.filePath("backups"); }

    LibraryCheck::Result check(const QString &library)
    {
        return LibraryCheck::checkAndRepair(library, backups(), now, QTimeZone::utc(), cancel);
    }

    QTemporaryDir temporary;
    // Fixed, so that the name of the folder put aside can be written out in full: 7:05:09 on 4 May
    // 2026 gives "2026-05-04 07.05.09".
    const QDateTime now {QDate(2026, 5, 4), QTime(7, 5, 9), QTimeZone::utc()};
    // False at the start of each test, since the fixture is built anew; a test sets it before the
    // check to have that check cancelled.
    std::atomic<bool> cancel = false;
};

TEST_F(LibraryCheckTest, index_damage_is_repaired_after_a_copy_aside_and_no_record_is_lost)
{
    struct Damage
    {
        const char *name;
        std::function<void(const QString &)> make;
        // Whether SQLite's quick_check misses the damage. It doesn't compare an index's entries
        // with the table's rows, so missing entries pass it while a zeroed page does not.
        bool passesQuickCheck;
    };
    const Damage damages[] = {
        {"index entries gone missing", dropIndexEntries, true},
        {"a zeroed index root page", zeroIndexRoot, false},
        {"a zeroed page below an index root", DamagedLibraries::zeroIndexChild, false},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        // Both folders go before each kind of damage: the time is fixed, so a copy left by the
        // last round would carry the very name this round expects.
        QDir(data()).removeRecursively();
        QDir(backups()).removeRecursively();
        const QString library = makeLibrary(data(), 1200, "Client");
        const QByteArray names = clientNames(library);
        damage.make(library);
        const QByteArray damaged = bytesOf(library);
        // Proves that the damage is of the kind the row claims before the repair is judged. For
        // the missing entries it also shows that quick_check alone would not have found them.
        ASSERT_EQ(StoreFiles::integerBeside(library,
                      "SELECT 1 FROM pragma_quick_check "
                      "WHERE quick_check = 'ok'")
                == 1,
            damage.passesQuickCheck);

        const LibraryCheck::Result result = check(library);

        EXPECT_EQ(result.outcome, LibraryCheck::Outcome::repaired)
            << result.faults.join(u'\n').toStdString();
        EXPECT_FALSE(result.faults.isEmpty());
        ASSERT_TRUE(result.aside);
        EXPECT_EQ(
            *result.aside, QDir(backups()).filePath("Quillmoor Before Repair 2026-05-04 07.05.09"));
        // Copied through SQLite, page by page: only the header's counters are its own.
        EXPECT_EQ(bytesOf(QDir(*result.aside).filePath("Library.sqlite")).mid(100),
            damaged.mid(100));
        EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
        EXPECT_EQ(clientNames(library), names);
        EXPECT_EQ(clientsIn(data()), 1200) << "the app opens it";
    }
}

// One bit flipped in a checkpointed library: where only an index entry changed, the index is
// rebuilt and every row is as before; where a row changed, its old value still in an index,
// nothing is rebuilt from it and nothing is written or put aside.
TEST_F(LibraryCheckTest, a_flipped_bit_is_rebuilt_only_where_it_changed_an_index_entry_alone)
{
    for (const DamagedLibraries::Flip &flip : DamagedLibraries::kFlips) {
        SCOPED_TRACE(flip.name);
        QDir(data()).removeRecursively();
        QDir(backups()).removeRecursively();
        const QString library = DamagedLibraries::makeInvoiceLibrary(data());
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(library);
        DamagedLibraries::flip(library, flip);
        const QByteArray damaged = bytesOf(library);
        // Read after the flip and before the check, this tells which kind of page took the bit:
        // contents equal to those before mean an index entry changed, different ones mean a row
        // did.
        const DamagedLibraries::Contents flipped = DamagedLibraries::contentsOf(library);

        const LibraryCheck::Result result = check(library);

        ASSERT_FALSE(result.faults.isEmpty()) << "the check finds the flip";
        if (flip.repaired) {
            EXPECT_EQ(flipped, before) << "an index page holds the bit";
            EXPECT_EQ(result.outcome, LibraryCheck::Outcome::repaired)
                << result.faults.join(u'\n').toStdString();
            EXPECT_EQ(DamagedLibraries::contentsOf(library), before);
            EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
        } else {
            EXPECT_NE(flipped, before) << "a table page holds the bit";
            EXPECT_EQ(result.outcome, LibraryCheck::Outcome::damaged)
                << result.faults.join(u'\n').toStdString();
            EXPECT_EQ(result.aside, std::nullopt);
            // A refused repair leaves the file the same byte for byte, which is stricter than
            // equal contents.
            EXPECT_EQ(bytesOf(library), damaged);
            EXPECT_FALSE(QFile::exists(backups()));
        }
    }
}

// The check lists a hundred faults at most; the rows past them are read all the same.
TEST_F(LibraryCheckTest, an_entry_out_of_order_hiding_more_rows_than_the_check_lists_is_rebuilt)
{
    const QString library = DamagedLibraries::makeInvoiceLibrary(data(), 1500);
    const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(library);
    DamagedLibraries::misplaceRootDivider(library, "Document_client_pk");
    ASSERT_EQ(DamagedLibraries::contentsOf(library), before);
    ASSERT_GT(StoreFiles::integerBeside(library,
                  "SELECT COUNT(*) FROM pragma_integrity_check(100000) "
                  "WHERE integrity_check LIKE 'row % missing from index Document_client_pk'"),
        100);

    const LibraryCheck::Result result = check(library);

    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::repaired)
        << result.faults.join(u'\n').toStdString();
    EXPECT_TRUE(result.aside);
    EXPECT_EQ(DamagedLibraries::contentsOf(library), before);
    EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
}

TEST_F(LibraryCheckTest, a_sound_library_passes_and_damage_outside_indexes_is_left_alone)
{
    const QString library = makeLibrary(data(), 300, "Client");
    // The sound result comes first as a control: the same library is spoiled next, so the later
    // outcome is due to the damage alone. The last expectation covers both runs, as neither may
    // make the backups folder.
    EXPECT_EQ(check(library).outcome, LibraryCheck::Outcome::sound);

    spoilTablePage(library);
    const QByteArray damaged = bytesOf(library);
    const LibraryCheck::Result result = check(library);

    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::damaged);
    EXPECT_FALSE(result.faults.isEmpty());
    EXPECT_EQ(result.aside, std::nullopt);
    EXPECT_EQ(bytesOf(library), damaged);
    EXPECT_FALSE(QFile::exists(backups()));
}

TEST_F(LibraryCheckTest, a_cancelled_check_reports_nothing_and_repairs_nothing)
{
    const QString library = makeLibrary(data(), 1200, "Client");
    // Damage that a repair would mend, so that unchanged bytes below show the cancelling held it
    // back and not a lack of anything to do.
    dropIndexEntries(library);
    const QByteArray damaged = bytesOf(library);
    cancel = true;

    // No value means the check didn't run to an end, which is different from an empty list, the
    // answer for a sound library.
    EXPECT_EQ(LibraryCheck::faults(library, cancel), std::nullopt);
    EXPECT_EQ(check(library).outcome, LibraryCheck::Outcome::cancelled);
    EXPECT_EQ(bytesOf(library), damaged);
}

TEST_F(LibraryCheckTest, a_check_that_cannot_finish_is_damage_and_nothing_is_written)
{
    const QString library = makeLibrary(data(), 1200, "Client");
    DamagedLibraries::flipIndexKeyBit(library);
    // The flipped key bit gets past quick_check, so the trouble shows only in the fuller check.
    ASSERT_EQ(StoreFiles::integerBeside(
                  library, "SELECT 1 FROM pragma_quick_check WHERE quick_check = 'ok'"),
        1);
    const QByteArray damaged = bytesOf(library);

    const std::optional<QStringList> found = LibraryCheck::faults(library, cancel);
    const LibraryCheck::Result result = check(library);

    ASSERT_TRUE(found);
    ASSERT_FALSE(found->isEmpty());
    // The list ends with the entry that says the check stopped early. Faults past that point are
    // unknown, so the outcome is damaged and no rebuild is tried, even though the bit is in an
    // index.
    EXPECT_TRUE(found->last().startsWith(LibraryCheck::stoppedPrefix))
        << found->join(u'\n').toStdString();
    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::damaged);
    EXPECT_EQ(result.aside, std::nullopt);
    EXPECT_EQ(bytesOf(library), damaged);
}

// Saves that slip in before every swap: the repair never writes over one, and ends
// unfinished, which is not damage.
TEST_F(LibraryCheckTest, a_save_made_while_the_copy_is_repaired_is_never_overwritten)
{
    const QString library = makeLibrary(data(), 1200, "Client");
    zeroIndexRoot(library);

    int saves = 0;
    // Each save writes a new name, "Saved meanwhile 1", then "Saved meanwhile 2" and so on, so the
    // last one can be told from those before it.
    const auto saveBeside = [&library, &saves](QStringView step) {
        if (step == u"unlocked") {
            const QByteArray save = "UPDATE Client SET name = 'Saved meanwhile "
                + QByteArray::number(++saves) + "' WHERE pk = 7";
            StoreFiles::executeBeside(library, save.constData());
        }
    };
    const LibraryCheck::Result result = LibraryCheck::checkAndRepair(
        library, backups(), now, QTimeZone::utc(), cancel, saveBeside);

    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::unfinished);
    // More than one save means that the repair tried again after giving way, and didn't stop at
    // the first clash.
    EXPECT_GT(saves, 1);
    // Reads the table itself, since the index is still damaged after an unfinished repair. Finding
    // the name with the highest number shows that the last save was not overwritten.
    const QByteArray last = "SELECT COUNT(*) FROM Client NOT INDEXED WHERE name = 'Saved meanwhile "
        + QByteArray::number(saves) + "'";
    EXPECT_EQ(StoreFiles::integerBeside(library, last.constData()), 1);
    EXPECT_FALSE(QFile::exists(QDir(data()).filePath(LibraryCheck::repairingFileName.toString())));
    EXPECT_EQ(QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// A save that lands while the repair runs makes it give way; the repair then runs again on the
// state the save left, keeps the save and mends the index, with one copy put aside.
TEST_F(LibraryCheckTest, a_repair_that_gave_way_to_a_save_runs_again_on_the_new_state)
{
    const QString library = makeLibrary(data(), 1200, "Client");
    zeroIndexRoot(library);
    int saves = 0;
    const auto saveBesideOnce = [&library, &saves](QStringView step) {
        // The counter goes up at each "unlocked" step, but only the first one saves. The expected
        // total of 2 is therefore one try that gave way and one that went through.
        if (step == u"unlocked" && saves++ == 0)
            StoreFiles::executeBeside(
                library, "UPDATE Client SET name = 'Saved meanwhile' WHERE pk = 7");
    };

    const LibraryCheck::Result result = LibraryCheck::checkAndRepair(
        library, backups(), now, QTimeZone::utc(), cancel, saveBesideOnce);

    EXPECT_EQ(saves, 2);
    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::repaired);
    EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
    EXPECT_EQ(StoreFiles::integerBeside(
                  library, "SELECT COUNT(*) FROM Client WHERE name = 'Saved meanwhile'"),
        1);
    EXPECT_EQ(clientsIn(data()), 1200);
    EXPECT_EQ(QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList {"Quillmoor Before Repair 2026-05-04 07.05.09"});
}

// A save tried while the repair mends its copy finds the library locked, so that the repair
// never has to give way to it; it lands on the repaired library.
TEST_F(LibraryCheckTest, saves_wait_while_the_repair_mends_its_copy)
{
    const QString library = makeLibrary(data(), 1200, "Client");
    zeroIndexRoot(library);
    // Starts as SQLITE_OK, so the test fails if the step never comes and no save is tried.
    int tried = SQLITE_OK;
    const auto saveBeside = [&library, &tried](QStringView step) {
        if (step != u"schema changed")
            return;
        sqlite3 *db = nullptr;
        // A plain connection has no busy timeout, so a locked library answers SQLITE_BUSY at once.
        // Waiting here would hang, as the repair that holds the lock is itself waiting for this
        // callback to return.
        ASSERT_EQ(sqlite3_open(library.toUtf8().constData(), &db), SQLITE_OK);
        tried = sqlite3_exec(
            db, "UPDATE Client SET name = 'Saved meanwhile' WHERE pk = 7", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };

    const LibraryCheck::Result result = LibraryCheck::checkAndRepair(
        library, backups(), now, QTimeZone::utc(), cancel, saveBeside);
    // The same save again, now that the repair has returned and let go of its lock.
    StoreFiles::executeBeside(library, "UPDATE Client SET name = 'Saved meanwhile' WHERE pk = 7");

    EXPECT_EQ(tried, SQLITE_BUSY);
    EXPECT_EQ(result.outcome, LibraryCheck::Outcome::repaired);
    EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
    EXPECT_EQ(StoreFiles::integerBeside(
                  library, "SELECT COUNT(*) FROM Client WHERE name = 'Saved meanwhile'"),
        1);
}

// A repair killed at each of its stages: the next start opens the library whole, with every
// record, and finds no partial copy.
TEST_F(LibraryCheckTest, a_repair_killed_at_any_stage_leaves_a_library_that_opens_whole)
{
    const QStringList stages {"started", "copied Library.sqlite", "working", "schema changed",
        "vacuum", "swapped"};
    for (const QString &stage : stages) {
        SCOPED_TRACE(stage.toStdString());
        QDir(data()).removeRecursively();
        QDir(backups()).removeRecursively();
        const QString library = makeLibrary(data(), 1200, "Client");
        // Taken before the damage, as the state every killed repair has to lead back to.
        const DamagedLibraries::Contents contents = DamagedLibraries::contentsOf(library);
        zeroIndexRoot(library);

        // The crash has to happen in a child process, since it would otherwise take the test run
        // with it. The files it leaves behind are then looked at from here.
        const int status = ChildProcess::runInChild([&] {
            (void)LibraryCheck::checkAndRepair(library, backups(), now, QTimeZone::utc(), cancel,
                [&stage](QStringView name) {
                    if (name == stage)
                        ChildProcess::crash();
                });
        });
        // Also catches a stage name that the repair never reports: the child would then end
        // without crashing.
        ASSERT_TRUE(ChildProcess::killedByCrash(status)) << status;

        // What the app's start does before and while it opens the library.
        (void)Backups::applyPendingRestore(data(), backups(), QStringLiteral("2.0"), now);
        LibraryCheck::removeLeftovers(library);
        Store::Options options = BackupTesting::quietStore();
        // A repair killed early leaves the index damaged, so opening the library has to be able to
        // mend it.
        options.repair = LibraryCheck::repairAtOpening(backups());
        {
            // The store lives in a block of its own so that it is closed before the library's
            // files are examined.
            Store store(DataModel::model(), Store::Location::directory(data()), options);
        }
        EXPECT_EQ(LibraryCheck::faults(library, cancel), QStringList());
        EXPECT_EQ(DamagedLibraries::contentsOf(library), contents);
        EXPECT_EQ(BackupTesting::entriesStartingWith(backups(), "."), QStringList());
        EXPECT_EQ(RestoreTesting::entriesOf(data()).filter(u"repairing"), QStringList());
    }
}

} // namespace
