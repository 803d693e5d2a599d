#include "core/backup/Backups.h"

#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/core/backup/BackupTesting.h"
#include "tests/support/FailingFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using BackupTesting::entriesStartingWith;
using BackupTesting::recordsIn;
using BackupTesting::unzipped;

// A zone with summer time, given explicitly so that the results don't hang on the zone of the
// machine running the tests.
const QTimeZone kBerlin("Europe/Berlin");
// 2025-03-14 09.26.53 in Berlin.
const QDateTime kMoment(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc());

// An ASSERT returns only from the function it stands in, so a failed open is recorded but the
// calling test goes on. The default content is three bytes long, which the listing test counts on
// when it compares sizes.
void writeFile(const QString &path, const QByteArray &bytes = "zip")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Keeps the order of the list, so the names can be used to check sorting.
QStringList namesOf(const QList<BackupFile> &backups)
{
    QStringList names;
    for (const BackupFile &backup : backups)
        names.append(QFileInfo(backup.path).fileName());
    return names;
}

TEST(Backups, failures_read_as_the_sentences_shown)
{
    EXPECT_EQ(Backups::Failure::zipFailed(QStringLiteral("No space left on device")).message(),
        QStringLiteral("The backup file couldn't be written or read. (No space left on device)"));
    EXPECT_EQ(Backups::Failure::notABackup().message(),
        QStringLiteral("This file isn't a Quillmoor backup, or it's damaged."));
    EXPECT_EQ(Backups::Failure::newerVersion().message(),
        QStringLiteral(
            "This backup was made by a newer version of the app. Update the app to restore it."));
    // Two failures are equal only if their details match too, not just their kind.
    EXPECT_EQ(Backups::Failure::zipFailed(QStringLiteral("a")),
        Backups::Failure::zipFailed(QStringLiteral("a")));
    EXPECT_FALSE(Backups::Failure::zipFailed(QStringLiteral("a"))
        == Backups::Failure::zipFailed(QStringLiteral("b")));
}

TEST(Backups, stamps_read_back_to_the_second_on_both_sides_of_clock_changes)
{
    // Berlin's clocks change at 01:00 UTC on both days. The moments lie just outside the hour from
    // 02:00 to 03:00 that October repeats: a stamp carries no offset, so within that hour it would
    // fit two moments and couldn't be read back for certain.
    const QDateTime moments[] = {
        QDateTime(QDate(2025, 3, 30), QTime(0, 59, 59), QTimeZone::utc()), // 01.59.59 CET
        QDateTime(QDate(2025, 3, 30), QTime(1, 0, 0), QTimeZone::utc()), // 03.00.00 CEST
        QDateTime(QDate(2025, 10, 25), QTime(23, 59, 59), QTimeZone::utc()), // 01.59.59 CEST
        QDateTime(QDate(2025, 10, 26), QTime(2, 0, 0), QTimeZone::utc()), // 03.00.00 CET
        QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), QTimeZone::utc()), // next year
    };
    for (const QDateTime &moment : moments) {
        // The trailing number is there to show that the stamp is found inside the name and that
        // what follows it doesn't disturb the reading.
        const QString name = QStringLiteral("Quillmoor Auto Backup ")
            + Backups::stamp(moment, kBerlin) + QStringLiteral(" 2.zip");

        // QDateTime compares moments, not clock readings, so a result in Berlin time equals the
        // same moment in UTC.
        EXPECT_EQ(Backups::date(name, kBerlin), moment) << name.toStdString();
    }
    EXPECT_EQ(Backups::stamp(kMoment, kBerlin), QStringLiteral("2025-03-14 09.26.53"));
    EXPECT_EQ(
        Backups::stamp(QDateTime(QDate(2025, 3, 30), QTime(1, 0, 0), QTimeZone::utc()), kBerlin),
        QStringLiteral("2025-03-30 03.00.00"));
    EXPECT_EQ(Backups::date(u"Quillmoor Backup.zip", kBerlin), std::nullopt);
    // The stamp has the right shape, but there is no month 13, so there is no date.
    EXPECT_EQ(Backups::date(u"Quillmoor Backup 2025-13-14 09.26.53.zip", kBerlin), std::nullopt);
}

TEST(Backups, lists_backups_newest_first_and_nothing_else)
{
    const QTemporaryDir folder;
    const QDir dir(folder.path());
    // Five bytes here against three in the others, so the size check below can tell this file
    // apart.
    writeFile(dir.filePath(QStringLiteral("Quillmoor Backup 2025-03-14 09.26.53.zip")), "12345");
    writeFile(dir.filePath(QStringLiteral("Quillmoor Backup 2025-03-14 09.26.53 2.zip")));
    writeFile(dir.filePath(QStringLiteral("Quillmoor Auto Backup 2025-03-15 09.26.53.zip")));
    writeFile(dir.filePath(QStringLiteral("Quillmoor Before Restore 2025-03-01 10.00.00.zip")));
    // Near misses: another extension, another first word, an upper-case extension, a missing
    // space, a library copy and a scratch file. Most bear a later date than the stamped backups,
    // so one listed by mistake would also upset the order.
    for (const char *unlisted :
        {"Quillmoor Export 2025-03-14.json", "Other Backup 2025-03-20 09.26.53.zip",
            "Quillmoor Backup 2025-03-20 09.26.53.ZIP", "QuillmoorBackup 2025-03-20 09.26.53.zip",
            "Library-v9-2025-03-20 092653.sqlite", ".backup-7C1E.zip"}) {
        writeFile(dir.filePath(QString::fromUtf8(unlisted)));
    }
    // A folder with a perfectly good backup name: the name alone isn't enough to be listed.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("Quillmoor Backup 2025-03-20 09.26.53.zip")));
    // Without a stamp: dated when it was made, which is now.
    writeFile(dir.filePath(QStringLiteral("Quillmoor Backup.zip")));

    const QList<BackupFile> backups = Backups::list(folder.path(), kBerlin);

    // Stops the test on a wrong count, as the lines below index up to the fifth entry.
    ASSERT_EQ(backups.size(), 5) << namesOf(backups).join(u" | ").toStdString();
    EXPECT_EQ(QFileInfo(backups[0].path).fileName(), QStringLiteral("Quillmoor Backup.zip"));
    // Allows a minute between writing the file and this check.
    EXPECT_LE(qAbs(backups[0].date.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(QFileInfo(backups[1].path).fileName(),
        QStringLiteral("Quillmoor Auto Backup 2025-03-15 09.26.53.zip"));
    // Equal dates keep the folder's own order.
    QStringList sameSecond {namesOf(backups)[2], namesOf(backups)[3]};
    // The pattern matches just the two backups of the same second. NoSort gives them as the file
    // system does, which may differ between machines, so the expected order is read here rather
    // than written out.
    const QStringList folderOrder = dir.entryList(
        {QStringLiteral("Quillmoor Backup 2025-03-14*")}, QDir::Files, QDir::NoSort);
    EXPECT_EQ(sameSecond, folderOrder);
    EXPECT_EQ(backups[2].date, kMoment);
    // The stamp is read as Berlin time: 10:00 on 1 March, still winter time, is 09:00 UTC.
    EXPECT_EQ(backups[4].date, QDateTime(QDate(2025, 3, 1), QTime(10, 0), kBerlin));
    for (const BackupFile &backup : backups) {
        const QString name = QFileInfo(backup.path).fileName();
        // The copy made before a restore counts as not automatic, like a manual one.
        EXPECT_EQ(backup.isAutomatic, name.startsWith(u"Quillmoor Auto Backup "))
            << name.toStdString();
        EXPECT_EQ(backup.size, name == u"Quillmoor Backup 2025-03-14 09.26.53.zip" ? 5 : 3);
        EXPECT_TRUE(QFileInfo(backup.path).isAbsolute());
    }
    // A folder that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(Backups::list(dir.filePath(QStringLiteral("missing")), kBerlin).isEmpty());
}

TEST(Backups, the_default_folder_is_the_one_upgrades_copy_into)
{
    EXPECT_EQ(Backups::defaultFolder(QStringLiteral("/data/com.brell.brindle")),
        QStringLiteral("/data/com.brell.brindle/Backups"));
}

// A library with a client and two documents, open while backups are made.
class BackupsCreate : public ::testing::Test
{
protected:
    QString libraryFile() const { return QDir(data.path()).filePath(Store::fileName.toString()); }
    QString backupFolder() const { return Backups::defaultFolder(data.path()); }

    // Every call uses the same moment, so repeated backups of one kind compete for the same name.
    // An empty step leaves the backup undisturbed.
    QString backUp(bool automatic, const LibraryFiles::StepHook &step = {})
    {
        return Backups::create(libraryFile(), backupFolder(), automatic, QStringLiteral("1.4"),
            Backups::counts(*store->viewContext()), kMoment, kBerlin, step);
    }

    // The save writes the rows to the library's files; the store stays open afterwards, so they
    // can still be in the write-ahead log when a test starts.
    void SetUp() override
    {
        Context *context = store->viewContext();
        auto *client = context->insertNew<Client>();
        client->setName(QStringLiteral("Brell"));
        for (int i = 0; i < 2; ++i)
            context->insertNew<Document>()->setClient(client);
        store->save();
    }

    // Must be declared before the store: members are built in order and destroyed in reverse, so
    // the folder exists when the store opens and outlives it when it closes.
    QTemporaryDir data;
    std::unique_ptr<Store> store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(data.path()), BackupTesting::quietStore());
};

TEST_F(BackupsCreate, a_manual_backup_holds_the_library_with_its_logged_rows_and_a_description)
{
    // Without rows in the log, a backup that copied only the main file could pass, and the test
    // would prove nothing about logged rows.
    ASSERT_GT(QFileInfo(libraryFile() + QStringLiteral("-wal")).size(), 0)
        << "the rows are still in the log";

    const QString zip = backUp(false);

    EXPECT_EQ(zip,
        QDir(backupFolder()).filePath(QStringLiteral("Quillmoor Backup 2025-03-14 09.26.53.zip")));
    const QList<BackupFile> listed = Backups::list(backupFolder(), kBerlin);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_FALSE(listed[0].isAutomatic);
    EXPECT_EQ(listed[0].size, QFileInfo(zip).size());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &info), 0);
    // The mask drops the file type bits; what is left must let only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto entries = unzipped(zip);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->keys(),
        QStringList({QStringLiteral("Backup Info.json"), QStringLiteral("Library.sqlite")}));
    const std::optional<BackupInfo> description
        = BackupInfo::decoded(entries->value(QStringLiteral("Backup Info.json")));
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->modelVersion, 10);
    EXPECT_EQ(description->appVersion, QStringLiteral("1.4"));
    EXPECT_FALSE(description->isAutomatic);
    EXPECT_EQ(description->createdAt, kMoment);
    // Entities without rows are counted as well, as zero, though the summary below leaves them
    // out.
    EXPECT_EQ(description->counts.size(), DataModel::model().entities().size());
    EXPECT_EQ(description->summary(), QStringLiteral("2 documents, 1 client"));
    // Counts rows in the zipped library itself, so a right description can't hide a copy that
    // lacks them.
    EXPECT_EQ(
        recordsIn(entries->value(QStringLiteral("Library.sqlite")), QStringLiteral("Document")), 2);
    EXPECT_EQ(
        recordsIn(entries->value(QStringLiteral("Library.sqlite")), QStringLiteral("Client")), 1);
    // Scratch files start with a dot; none may outlast a finished backup.
    EXPECT_EQ(entriesStartingWith(backupFolder(), QStringLiteral(".")), QStringList());
}

TEST_F(BackupsCreate, backups_of_one_second_take_the_next_free_number)
{
    // Braces evaluate their items from left to right, so the numbers follow the order of the
    // calls. The manual backup comes last and still gets no number, since its name differs from
    // the automatic ones.
    const QStringList names {backUp(true), backUp(true), backUp(true), backUp(false)};

    QStringList fileNames;
    for (const QString &name : names)
        fileNames.append(QFileInfo(name).fileName());
    EXPECT_EQ(fileNames,
        QStringList({QStringLiteral("Quillmoor Auto Backup 2025-03-14 09.26.53.zip"),
            QStringLiteral("Quillmoor Auto Backup 2025-03-14 09.26.53 2.zip"),
            QStringLiteral("Quillmoor Auto Backup 2025-03-14 09.26.53 3.zip"),
            QStringLiteral("Quillmoor Backup 2025-03-14 09.26.53.zip")}));
    EXPECT_EQ(Backups::list(backupFolder(), kBerlin).size(), 4);
}

TEST_F(BackupsCreate, a_failed_backup_leaves_nothing_behind)
{
    const struct
    {
        const char *name;
        QString from;
        QString into;
        // The step at which the hook steps in. The first two rows name none, because their paths
        // alone make the backup fail.
        QString failAt;
        // True if the hook deletes the scratch files and lets the backup carry on, false if it
        // throws.
        bool removeCopy;
    } rows[] = {
        {"folder under a file", libraryFile(), libraryFile() + QStringLiteral("/Backups"), {},
            false},
        {"no library", libraryFile() + QStringLiteral(".missing"), backupFolder(), {}, false},
        {"stopped once started", libraryFile(), backupFolder(), QStringLiteral("started"), false},
        {"stopped once copied", libraryFile(), backupFolder(), QStringLiteral("copied"), false},
        {"stopped once zipped", libraryFile(), backupFolder(), QStringLiteral("zipped"), false},
        {"stopped once synced", libraryFile(), backupFolder(), QStringLiteral("synced"), false},
        {"copy gone before zipping", libraryFile(), backupFolder(), QStringLiteral("copied"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto step = [&](QStringView name) {
            if (name != row.failAt)
                return;
            if (!row.removeCopy)
                throw StoreError(QStringLiteral("stopped"));
            // Taking the copy away without throwing makes the zipping itself fail, the one row
            // where a zipFailed failure is expected.
            for (const QString &scratch :
                entriesStartingWith(backupFolder(), QStringLiteral(".backup-")))
                QFile::remove(QDir(backupFolder()).filePath(scratch));
        };

        QString message;
        bool zipFailed = false;
        try {
            Backups::create(
                row.from, row.into, false, QStringLiteral("1.4"), {}, kMoment, kBerlin, step);
        } catch (const Backups::Failure &failure) {
            message = failure.message();
            zipFailed = failure.kind() == Backups::Failure::Kind::zipFailed;
        } catch (const StoreError &error) {
            message = error.message();
        }

        EXPECT_FALSE(message.isEmpty());
        // Tells a failure to zip from the other errors, which must not be reported as one.
        EXPECT_EQ(zipFailed, row.removeCopy) << message.toStdString();
        // The rows share one folder, so a leftover would show in the rows after it as well.
        EXPECT_EQ(entriesStartingWith(backupFolder(), QStringLiteral(".")), QStringList());
        EXPECT_TRUE(Backups::list(backupFolder(), kBerlin).isEmpty());
    }
}

// A backup counts as made only once its name is on the disk: the folder holding Backups/ when
// the first backup makes it, and Backups/ once the zip took its name.
TEST_F(BackupsCreate, a_backup_whose_folder_sync_fails_leaves_no_file_under_a_backups_name)
{
    const struct
    {
        const char *name;
        QString failing;
    } rows[] = {
        {"the data folder, as Backups/ is made", data.path()},
        {"Backups/, as the backup takes its name", backupFolder()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has to start without Backups/, or making it, and the sync of the data folder
        // that goes with it, wouldn't happen again.
        QDir(backupFolder()).removeRecursively();
        // Only the sync of the row's folder fails; syncs of other folders go through.
        FailingFolders folders(
            [&row](int, const QString &folder) { return folder == row.failing; });

        EXPECT_THROW(backUp(true), StoreError);

        EXPECT_TRUE(Backups::list(backupFolder(), kBerlin).isEmpty());
        EXPECT_EQ(entriesStartingWith(backupFolder(), QStringLiteral(".")), QStringList());
        // Shows that the backup got as far as syncing this folder, so the error didn't come from
        // some earlier step.
        EXPECT_TRUE(folders.synced().contains(row.failing));
        // With syncs working again, the same backup must succeed: the failed try may not block the
        // folder or the name.
        folders.setFails({});
        const QString made = backUp(true);
        EXPECT_EQ(Backups::list(backupFolder(), kBerlin).size(), 1);
        EXPECT_TRUE(folders.synced().endsWith(backupFolder()));
        EXPECT_TRUE(QFileInfo(made).isFile());
    }
}

TEST_F(BackupsCreate, counts_name_every_entity_of_the_schema)
{
    const QMap<QString, qint64> counts = Backups::counts(*store->viewContext());

    for (const EntityDescription &entity : DataModel::model().entities()) {
        const qint64 expected = entity.name == u"Document" ? 2 : entity.name == u"Client" ? 1 : 0;
        // The fallback of -1 keeps an entity missing from the counts from passing as one with no
        // rows.
        EXPECT_EQ(counts.value(entity.name, -1), expected) << entity.name.toStdString();
    }
}

TEST_F(BackupsCreate, pruning_across_the_autumn_change_keeps_the_newest_by_creation)
{
    // On 25 October 2026 Berlin's clocks go back from 03:00 to 02:00: the later backups
    // bear the earlier names.
    struct Made
    {
        QTime utc;
        const char *name;
    };
    // 01:10 UTC is 02:10 winter time, while 00:30 UTC is 02:30 summer time: the backup made 40
    // minutes earlier bears the later name.
    const Made made[] = {{QTime(1, 10), "Quillmoor Auto Backup 2026-10-25 02.10.00.zip"},
        {QTime(0, 30), "Quillmoor Auto Backup 2026-10-25 02.30.00.zip"},
        {QTime(1, 20), "Quillmoor Auto Backup 2026-10-25 02.20.00.zip"},
        {QTime(0, 5), "Quillmoor Auto Backup 2026-10-25 02.05.00.zip"}};
    // By creation: 01:20, 01:10, 00:30 and 00:05 UTC. Sorted by name, 02.30.00 would come first,
    // so keeping one or two by name would keep the wrong files.
    const QStringList newestFirst {QString::fromUtf8(made[2].name), QString::fromUtf8(made[0].name),
        QString::fromUtf8(made[1].name), QString::fromUtf8(made[3].name)};
    for (int keep = 1; keep <= 3; ++keep) {
        SCOPED_TRACE(keep);
        QDir(backupFolder()).removeRecursively();
        // Made out of order, so that neither the names nor the file times tell.
        for (const Made &each : made) {
            const QString zip
                = Backups::create(libraryFile(), backupFolder(), true, QStringLiteral("1.4"), {},
                    QDateTime(QDate(2026, 10, 25), each.utc, QTimeZone::utc()), kBerlin);
            ASSERT_EQ(QFileInfo(zip).fileName(), QString::fromUtf8(each.name));
        }

        Backups::prune(backupFolder(), keep, kBerlin);

        // Picks the newest first, then sorts by name, because the folder is listed by name below.
        QStringList expected = newestFirst.mid(0, keep);
        expected.sort();
        EXPECT_EQ(
            QDir(backupFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name),
            expected);
    }
}

// The number of automatic backups asked for, and the number that must be left out of 21.
class BackupsPrune : public ::testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(BackupsPrune, keeps_the_newest_automatic_backups_and_every_other_file)
{
    const auto [keep, keptAutomatic] = GetParam();
    const QTemporaryDir folder;
    const QDir dir(folder.path());
    QStringList automatic;
    // Prepending puts the newest day first, so the ones to keep are at the front. The day is
    // padded to two digits: 3 becomes 03.
    for (int day = 1; day <= 21; ++day) {
        automatic.prepend(QStringLiteral("Quillmoor Auto Backup 2025-03-%1 09.00.00.zip")
                              .arg(day, 2, 10, QLatin1Char('0')));
        writeFile(dir.filePath(automatic.first()));
    }
    // All older than every automatic backup, so they can't survive by age, only because pruning
    // passes over their kind.
    const QStringList others {QStringLiteral("Quillmoor Backup 2025-01-01 09.00.00.zip"),
        QStringLiteral("Quillmoor Backup 2025-01-02 09.00.00.zip"),
        QStringLiteral("Quillmoor Before Restore 2025-01-03 09.00.00.zip"),
        QStringLiteral("Library-v9-2025-01-04 090000.sqlite")};
    for (const QString &name : others)
        writeFile(dir.filePath(name));

    Backups::prune(folder.path(), keep, kBerlin);

    QStringList expected = automatic.mid(0, keptAutomatic) + others;
    expected.sort();
    // Compares the whole folder, so a file wrongly removed shows as well as one wrongly kept.
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), expected);
}

// Of 21 backups, 14 leaves 14 and 30 leaves them all. Zero and negative numbers still leave one,
// so pruning never takes the last automatic backup.
INSTANTIATE_TEST_SUITE_P(Table, BackupsPrune,
    ::testing::Values(std::pair(14, 14), std::pair(0, 1), std::pair(-3, 1), std::pair(30, 21)),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so the minus sign is spelled
        // out: -3 gives keep_minus_3.
        const int keep = info.param.first;
        return (keep < 0 ? "keep_minus_" : "keep_") + std::to_string(std::abs(keep));
    });

} // namespace
