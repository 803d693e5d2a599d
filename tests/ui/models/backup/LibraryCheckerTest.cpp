#include "ui/models/backup/LibraryChecker.h"

#include "core/store/Context.h"
#include "core/store/Record.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/ui/models/backup/BackupsTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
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

} // namespace
