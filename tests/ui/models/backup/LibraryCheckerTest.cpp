#include "ui/models/backup/LibraryChecker.h"

#include "core/store/Context.h"
#include "core/store/Record.h"
#include "tests/core/backup/DamagedLibraries.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/ui/models/backup/BackupsTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using BackupsTesting::Library;

void waitUntilChecked(const LibraryChecker &checker)
{
    const QDeadlineTimer deadline(30000);
    while (!checker.result() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(checker.result());
}

// A library of clients saved to its file, all pages in the main file.
void fill(Library &library, int clients)
{
    for (int i = 0; i < clients; ++i)
        library.store->viewContext()->insertNewObject("Client")->setStringValue(
            u"name", QStringLiteral("Client %1").arg(i));
    library.store->save();
    StoreFiles::integerBeside(library.store->filePath(), "PRAGMA wal_checkpoint(TRUNCATE)");
}

TEST(LibraryChecker, damage_beside_the_open_store_stops_its_saves_and_says_where_backups_are)
{
    Library library;
    fill(library, 300);
    const QString file = library.store->filePath();
    // Garbage over the head of the client table's root page, behind the store's back.
    const qint64 root = StoreFiles::integerBeside(
        file, "SELECT rootpage FROM sqlite_master WHERE name = 'Client'");
    const qint64 pageSize = StoreFiles::integerBeside(file, "PRAGMA page_size");
    ASSERT_GT(root, 1);
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
        raw.seek((root - 1) * pageSize);
        raw.write(QByteArray(64, '\xA5'));
    }
    LibraryChecker checker(library.store.get(), library.directory.filePath("backups"));

    checker.start(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    waitUntilChecked(checker);

    EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::damaged);
    ASSERT_TRUE(checker.message());
    EXPECT_EQ(checker.message()->text,
        QStringLiteral("The library file “%1” is damaged and cannot be opened. Changes are no "
                       "longer saved into it. Restore a backup in Settings › Backups.")
            .arg(file));
    library.store->viewContext()->insertNewObject("Project");
    try {
        library.store->save();
        ADD_FAILURE() << "saved into a damaged library";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), StoreError::damaged(file).message());
    }
    checker.dismissMessage();
    EXPECT_EQ(checker.message(), std::nullopt);
}

TEST(LibraryChecker, a_sound_library_goes_on_saving_and_quitting_cancels_a_check)
{
    Library library;
    fill(library, 50);
    {
        LibraryChecker checker(library.store.get(), library.directory.filePath("backups"));
        checker.start(QDateTime::currentDateTimeUtc());
        waitUntilChecked(checker);
        EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::sound);
        EXPECT_EQ(checker.message(), std::nullopt);
    }
    library.store->viewContext()->insertNewObject("Project");
    EXPECT_NO_THROW(library.store->save());

    // Gone at once after starting: the destructor cancels and waits, nothing is refused.
    {
        LibraryChecker checker(library.store.get(), library.directory.filePath("backups"));
        checker.start(QDateTime::currentDateTimeUtc());
    }
    library.store->viewContext()->insertNewObject("Project");
    EXPECT_NO_THROW(library.store->save());
}

// Damage behind the running app's back, as a disk fault leaves it: index damage is repaired
// and saving goes on with nothing lost; any other damage stops saving, is told once with the
// way out, and the file is left as it was.
TEST(LibraryChecker, damage_met_while_running_is_repaired_or_stops_saving_untouched)
{
    using DamagedLibraries::Outcome;
    for (const DamagedLibraries::Damage &damage : DamagedLibraries::kDamages) {
        // Another program's file can't take the place of a library the app holds open, nor
        // can its folder become one that can't be written.
        if (QByteArrayView(damage.name) == "file of another program"
            || damage.atStart == Outcome::cantBeWritten)
            continue;
        SCOPED_TRACE(damage.name);
        Library library;
        fill(library, DamagedLibraries::kClients);
        const QString file = library.store->filePath();
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(file);
        damage.make(file);
        const QByteArray damaged = StoreFiles::readAll(file);
        LibraryChecker checker(library.store.get(), library.directory.filePath("backups"));
        QSignalSpy told(&checker, &LibraryChecker::messageChanged);

        checker.start(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
        waitUntilChecked(checker);

        if (damage.atStart == Outcome::repaired) {
            EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::repaired);
            EXPECT_EQ(DamagedLibraries::contentsOf(file), before);
            EXPECT_EQ(told.count(), 0);
            library.store->viewContext()->insertNewObject("Project");
            EXPECT_NO_THROW(library.store->save());
        } else {
            EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::damaged);
            ASSERT_TRUE(checker.message());
            EXPECT_EQ(checker.message()->title, "The Library Is Damaged");
            library.store->viewContext()->insertNewObject("Project");
            EXPECT_THROW(library.store->save(), StoreError);
            QCoreApplication::processEvents();
            EXPECT_EQ(told.count(), 1) << "told once";
            EXPECT_EQ(StoreFiles::readAll(file), damaged);
        }
    }
}

// One bit flipped behind the running app's back in a checkpointed library: an index entry
// alone is rebuilt, every row as before, and saving goes on; a changed row stops saving with
// the way out, the file untouched and nothing put aside.
TEST(
    LibraryChecker, a_flipped_bit_met_while_running_is_rebuilt_only_where_it_changed_an_index_entry)
{
    for (const DamagedLibraries::Flip &flip : DamagedLibraries::kFlips) {
        SCOPED_TRACE(flip.name);
        QTemporaryDir directory;
        const QString data = directory.filePath("data");
        const QString backups = directory.filePath("backups");
        const QString file = DamagedLibraries::makeInvoiceLibrary(data);
        Store store(
            DataModel::model(), Store::Location::directory(data), BackupsTesting::quietStore());
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(file);
        DamagedLibraries::flip(file, flip);
        const QByteArray damaged = StoreFiles::readAll(file);
        LibraryChecker checker(&store, backups);

        checker.start(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
        waitUntilChecked(checker);

        store.viewContext()->insertNewObject("Project");
        if (flip.repaired) {
            EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::repaired);
            EXPECT_EQ(DamagedLibraries::contentsOf(file), before);
            EXPECT_NO_THROW(store.save());
        } else {
            EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::damaged);
            ASSERT_TRUE(checker.message());
            EXPECT_EQ(checker.message()->title, "The Library Is Damaged");
            EXPECT_THROW(store.save(), StoreError);
            EXPECT_EQ(StoreFiles::readAll(file), damaged);
            EXPECT_FALSE(QFile::exists(backups));
        }
    }
}

// A save that meets the damaged index is refused, the edit kept; the repair it starts mends
// the index, and the same edit is then saved.
TEST(LibraryChecker, a_save_refused_by_a_damaged_index_lands_once_the_repair_mended_it)
{
    Library library;
    fill(library, DamagedLibraries::kClients);
    const QString file = library.store->filePath();
    DamagedLibraries::zeroIndexRoot(file);
    // Another writer's commit makes the store read its pages from the file again.
    StoreFiles::executeBeside(file, "PRAGMA user_version = 7");
    LibraryChecker checker(library.store.get(), library.directory.filePath("backups"));
    QSignalSpy resumed(&checker, &LibraryChecker::writesResumed);
    Context *const context = library.store->viewContext();
    FetchRequest request;
    request.entityName = QStringLiteral("Client");
    request.fetchLimit = 1;
    const QList<Record *> found = context->fetch(request);
    ASSERT_EQ(found.size(), 1);
    context->deleteObject(found.first());

    EXPECT_THROW(library.store->save(), StoreError);
    EXPECT_TRUE(library.store->refusesWrites());
    const QDeadlineTimer deadline(30000);
    while (resumed.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_EQ(resumed.count(), 1);
    ASSERT_TRUE(checker.result());
    EXPECT_EQ(checker.result()->outcome, LibraryCheck::Outcome::repaired);
    EXPECT_EQ(checker.message(), std::nullopt);
    EXPECT_TRUE(context->hasChanges()) << "the refused edit is kept";
    EXPECT_NO_THROW(library.store->save());
    EXPECT_EQ(StoreFiles::integerBeside(file, "SELECT COUNT(*) FROM Client"),
        DamagedLibraries::kClients - 1);
    EXPECT_EQ(StoreFiles::integerBeside(file, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

} // namespace
