#include "ui/models/backup/BackupsModel.h"

#include "core/backup/Backups.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/FolderLock.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/sync/RemoteChanges.h"
#include "core/values/JSON.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/models/backup/BackupsTesting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <zip.h>

#include <sys/stat.h>

namespace {

using BackupsTesting::Library;
using Message = BackupsModel::Message;

// An instant in March 2026, in UTC. Expected file names show 10.00.00 for the default 9:00,
// because names use a local time one hour ahead.
QDateTime at(int day, int hour = 9, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), QTimeZone::utc());
}

// Waits in a running event loop, so timers and other events are still handled while the backup is
// made. Gives the new file's path, or nothing if the backup failed.
std::optional<QString> backUp(BackupsModel &model, bool automatic, const QDateTime &now)
{
    return QCoro::waitFor(model.backUpNow(automatic, now));
}

// Lets a test start a backup and go on with other steps before it ends. The caller drops the task,
// so the result comes back through `made` and `done`, which must outlive the coroutine. `done` is
// set last: once it is true, `made` is final.
QCoro::Task<> backUpInto(BackupsModel &model, std::optional<QString> &made, bool &done)
{
    made = co_await model.backUpNow(false, at(1));
    done = true;
}

qint64 clients(Library &library)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Client");
    return library.store->viewContext()->count(request);
}

// A trigger written into the library's file beside the store, to make its writes fail.
void addTrigger(const Library &library, const char *statement)
{
    sqlite3 *db = nullptr;
    // The trigger goes in through a connection of its own, past the store, whose next write then
    // meets it. A failed assertion leaves only this helper; the calling test runs on, marked as
    // failed.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(library.store->filePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A zip with the given entries, each deflated at the fastest level.
void writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(archive);
    for (const auto &[name, bytes] : entries) {
        // With a last argument of 0, libzip neither copies nor frees the bytes. It reads them in
        // `zip_close`, so `entries` must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, 0);
        ASSERT_GE(index, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(BackupsModel, settings_read_afresh_with_their_defaults)
{
    Library library;
    BackupsModel &model = *library.model;
    EXPECT_TRUE(model.automatic());
    EXPECT_EQ(model.keep(), 14);
    EXPECT_TRUE(model.usesDefaultFolder());
    EXPECT_EQ(model.folder(), library.data + QStringLiteral("/Backups"));
    EXPECT_EQ(model.lastAutomatic(), std::nullopt);
    EXPECT_EQ(model.folderDescription(), "In Quillmoor's data folder");
    EXPECT_TRUE(model.files().isEmpty());

    struct Case
    {
        int written;
        int read;
    };
    // At least one backup is always kept: 0 and -5 are both stored as 1, while 90 passes
    // unchanged. The stored setting is checked too, since the limit applies on writing and not
    // just on reading.
    for (const Case &each : {Case {0, 1}, Case {-5, 1}, Case {1, 1}, Case {90, 90}}) {
        model.setKeep(each.written);
        EXPECT_EQ(library.settings.value("automaticBackupsKept").toInt(), each.read);
        EXPECT_EQ(model.keep(), each.read);
    }
    model.setAutomatic(false);
    EXPECT_FALSE(model.automatic());
    // Written past the model, so the new value shows only if the model keeps no copy of its own.
    library.settings.setValue("automaticBackups", true);
    EXPECT_TRUE(model.automatic()) << "read afresh";

    library.settings.setValue("backupFolderPath", "");
    EXPECT_TRUE(model.usesDefaultFolder());
    EXPECT_EQ(model.folder(), library.data + QStringLiteral("/Backups"));
    // A folder under the home folder is described with `~`; one elsewhere, such as `/srv/backups`,
    // is given in full.
    library.settings.setValue("backupFolderPath", QDir::homePath() + "/Sync/Backups");
    EXPECT_FALSE(model.usesDefaultFolder());
    EXPECT_EQ(model.folderDescription(), "~/Sync/Backups");
    library.settings.setValue("backupFolderPath", "/srv/backups");
    EXPECT_EQ(model.folderDescription(), "/srv/backups");
    model.useDefaultFolder();
    EXPECT_TRUE(model.usesDefaultFolder());
}

TEST(BackupsModel, automatic_backups_come_when_due_and_prune_only_their_own_kind)
{
    Library library;
    BackupsModel &model = *library.model;
    struct Case
    {
        const char *name;
        bool automatic;
        // Nothing here means that the setting is removed for the case, as before the first
        // automatic backup.
        std::optional<QDateTime> last;
        bool made;
    };
    const QDateTime now = at(10);
    // The limit is 23 hours, 82,800 seconds: at 82,799 no backup is due, at 82,800 one is. A last
    // backup dated in the future counts as due as well, or a clock once set a year ahead would
    // hold backups off for that year.
    const Case cases[] = {
        {"off", false, std::nullopt, false},
        {"23 hours less a second", true, now.addSecs(-82799), false},
        {"23 hours", true, now.addSecs(-82800), true},
        {"none recorded", true, std::nullopt, true},
        {"a minute ahead", true, now.addSecs(60), true},
        {"a year ahead", true, now.addYears(1), true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        model.setAutomatic(each.automatic);
        // Set or removed in each case, because a backup made in an earlier case has stamped `now`.
        if (each.last)
            library.settings.setValue("lastAutomaticBackup", *each.last);
        else
            library.settings.remove("lastAutomaticBackup");
        const std::optional<QString> made = QCoro::waitFor(model.backUpIfDue(now));
        EXPECT_EQ(made.has_value(), each.made);
        if (made) {
            EXPECT_EQ(model.lastAutomatic(), now);
            // The cases all back up at the same `now`. Removing each file keeps the names from
            // meeting and leaves the folder empty for the listing below.
            QFile::remove(*made);
        }
    }

    // Two of the user's, then automatic ones keeping one: the user's stay.
    model.setKeep(1);
    // The last case left its stamp; without this the check that manual backups stamp nothing would
    // find it.
    library.settings.remove("lastAutomaticBackup");
    ASSERT_TRUE(backUp(model, false, at(1)));
    ASSERT_TRUE(backUp(model, false, at(2)));
    EXPECT_EQ(model.lastAutomatic(), std::nullopt) << "a manual backup stamps nothing";
    // With one to keep, day 4 pushes out day 3 and day 5 pushes out day 4. The two manual backups
    // are older than all of these and must still stay.
    for (int day = 3; day <= 5; ++day) {
        ASSERT_TRUE(backUp(model, true, at(day)));
        EXPECT_EQ(model.lastAutomatic(), at(day));
    }
    QStringList names;
    for (const BackupFile &file : model.files())
        names << QFileInfo(file.path).fileName();
    // The listing runs from newest to oldest, whatever the kind.
    EXPECT_EQ(names,
        (QStringList {"Quillmoor Auto Backup 2026-03-05 10.00.00.zip",
            "Quillmoor Backup 2026-03-02 10.00.00.zip", "Quillmoor Backup 2026-03-01 10.00.00.zip"}));
    // The three files listed above and this one make four.
    ASSERT_TRUE(backUp(model, false, at(6)));
    EXPECT_EQ(model.files().size(), 4) << "a manual backup prunes nothing";
    EXPECT_EQ(model.message(), std::nullopt);
}

TEST(BackupsModel, a_failing_save_makes_no_backup_and_says_why)
{
    Library library;
    // Left unsaved, so the backup has to save it first. That insert meets the trigger, and the
    // backup stops before any file is made.
    library.store->viewContext()->insertNewObject("Client");
    addTrigger(library,
        "CREATE TRIGGER refuse BEFORE INSERT ON Client BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    EXPECT_EQ(backUp(*library.model, true, at(1)), std::nullopt);
    ASSERT_TRUE(library.model->message());
    EXPECT_EQ(library.model->message()->title, "Couldn't back up");
    EXPECT_FALSE(library.model->message()->text.isEmpty());
    EXPECT_TRUE(Backups::list(library.model->folder()).isEmpty());
    // The failed backup was an automatic one, yet it leaves no stamp, so the next check still
    // finds a backup due.
    EXPECT_EQ(library.model->lastAutomatic(), std::nullopt);
}

TEST(BackupsModel, the_window_stays_live_while_a_large_backup_is_made)
{
    Library library;
    // 24 MiB of random bytes, filled as 6,291,456 four-byte numbers. Random data hardly
    // compresses, which keeps the backup busy long enough to measure; the fixed seed gives the
    // same bytes on each run.
    QByteArray logo(24 << 20, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(logo.data()), logo.size() / 4);
    library.store->viewContext()->insertNewObject("Business")->setBinaryValue(u"logoData", logo);

    // The timer fires only while the main thread's event loop is turning. Work done on that thread
    // in one piece would leave the count near zero.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    EXPECT_TRUE(backUp(*library.model, false, at(1)));
    EXPECT_GE(ticks, 3);
}

// A backup that starts late (another backup into the folder still runs): the library gained a
// client since Back Up Now, and the description counts what the backup holds.
TEST(BackupsModel, a_backups_description_counts_the_library_it_holds)
{
    Library library;
    library.store->viewContext()->insertNewObject(u"Client");
    library.store->save();
    const QString folder = library.model->folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Holding the folder's lock makes the backup started below wait, which leaves room to change
    // the library in between.
    auto otherBackup = std::make_unique<FolderLock>(folder);

    std::optional<QString> made;
    bool done = false;
    (void)backUpInto(*library.model, made, done);
    // Saved after the backup was asked for but before it can start. A description counted at the
    // time of asking would say 1, not 2.
    library.store->viewContext()->insertNewObject(u"Client");
    library.store->save();
    otherBackup.reset();
    // After 20 seconds the loop gives up, so a backup that never ends fails the assertion on
    // `made` and doesn't hang the run.
    const QDeadlineTimer until(20000);
    while (!done && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_TRUE(made);
    const std::optional<BackupInfo> info = Backups::describedInfo(*made);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->counts.value(QStringLiteral("Client")), 2);
}

TEST(BackupsModel, a_restore_stages_turns_sync_off_and_relaunches_or_says_why_not)
{
    Library library;
    BackupsModel &model = *library.model;
    QStringList order;
    // `relaunch` belongs to the class, not to this model, and the function refers to the local
    // `order`. It is cleared at the end of the test so that no later call reaches a list that is
    // gone.
    BackupsModel::relaunch = [&order] { order << "relaunch"; };
    bool syncOn = true;
    model.syncIsOn = [&syncOn] { return syncOn; };
    model.turnOffSyncForRestore = [&order, &syncOn] {
        order << "sync off";
        syncOn = false;
    };
    const QString pending = library.data + QStringLiteral("/Pending Restore");

    // A file that is no zip must be refused before anything else happens: nothing is staged, sync
    // stays on and no relaunch is asked for.
    BackupFile junk;
    junk.path = library.directory.path() + QStringLiteral("/Quillmoor Backup junk.zip");
    QFile file(junk.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    model.restore(junk);
    EXPECT_EQ(model.message(),
        (Message {"Couldn't restore", Backups::Failure::notABackup().message()}));
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(syncOn);

    const std::optional<QString> made = backUp(model, false, at(1));
    ASSERT_TRUE(made);
    model.restore(model.files().first());
    // Sync goes off before the relaunch; the other way round, the app could start on the restored
    // library with sync still on.
    EXPECT_EQ(order, (QStringList {"sync off", "relaunch"}));
    EXPECT_TRUE(QFileInfo(pending).isDir());

    // The first restore is still staged at this point, and a second one goes through all the same.
    // With `syncOn` now false, turning sync off is skipped.
    order.clear();
    model.restore(model.files().first());
    EXPECT_EQ(order, QStringList {"relaunch"}) << "sync already off";
    BackupsModel::relaunch = nullptr;
}

TEST(BackupsModel, a_chosen_file_waits_for_confirmation_dated_by_its_listing)
{
    Library library;
    BackupsModel &model = *library.model;
    const std::optional<QString> listed = backUp(model, true, at(4));
    ASSERT_TRUE(listed);
    // The copy lies outside the backup folder and its name holds no date, so the listing can't
    // date it.
    const QString unlisted = library.directory.path() + QStringLiteral("/Backup copy.zip");
    ASSERT_TRUE(QFile::copy(*listed, unlisted));

    library.panels.answer = *listed;
    QCoro::waitFor(model.chooseFileToRestore());
    ASSERT_TRUE(model.pendingRestore());
    // The date comes from the listing. The automatic mark doesn't: this backup was made as an
    // automatic one, but a file picked by hand isn't marked so.
    EXPECT_EQ(model.pendingRestore()->date, at(4));
    EXPECT_FALSE(model.pendingRestore()->isAutomatic);
    EXPECT_EQ(model.pendingRestore()->size, QFileInfo(*listed).size());

    // One second of slack, so a date cut down to whole seconds still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    library.panels.answer = unlisted;
    QCoro::waitFor(model.chooseFileToRestore());
    ASSERT_TRUE(model.pendingRestore());
    EXPECT_EQ(model.pendingRestore()->path, unlisted);
    EXPECT_GE(model.pendingRestore()->date, before) << "dated now";
    EXPECT_TRUE(library.panels.asked.last().startsWith("open Quillmoor backups (*.zip)"));

    // Cleared first, or the earlier choice would still be pending and the cancelled panel couldn't
    // be told from an accepted one.
    model.setPendingRestore(std::nullopt);
    library.panels.answer.reset();
    QCoro::waitFor(model.chooseFileToRestore());
    EXPECT_EQ(model.pendingRestore(), std::nullopt) << "cancelled";
}

TEST(BackupsModel, launch_messages_and_export_names)
{
    // One `restored` value is changed step by step through this test, so each expected text
    // depends on the fields set or reset before it.
    Backups::Restored restored;
    restored.info.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc());
    restored.info.counts = {{"Document", 2}, {"Client", 1}};
    // A fixed locale keeps the date's wording independent of the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString first = QStringLiteral("Your data is as it was on ")
        + BackupsModel::dateText(restored.info.createdAt, english, false)
        + QStringLiteral(": 2 documents, 1 client.");
    // `first` is itself built with `dateText`, so this line holds the date to a fixed text: 8:26
    // UTC reads as 9:26 local time.
    EXPECT_TRUE(first.startsWith("Your data is as it was on March 14, 2025, 9:26"));
    EXPECT_EQ(BackupsModel::message(restored, false, english), (Message {"Backup Restored", first}));
    restored.previous = QStringLiteral("/b/Quillmoor Before Restore 2026-03-01 09.00.00.zip");
    // The second argument says that sync was turned off for the restore, which adds the sentences
    // about sync. Without a disk warning the safety backup is mentioned but not named.
    EXPECT_EQ(BackupsModel::message(restored, true, english).text,
        first
            + " What you had before is kept as a “Before Restore” backup in Settings › Backups."
              " Sync is off on this computer, so the backup isn't mixed with what's in the sync "
              "folder. Turn it on again in Settings › Sync when you're ready.");
    // Done, though the disk failed the sync after the rename that made it final.
    restored.diskWarning = QStringLiteral("The folder “/d” could not be written to the disk.");
    // With a disk warning the message gives the safety backup's file name too, and says that a
    // power failure would make the restore run again.
    EXPECT_EQ(BackupsModel::message(restored, false, english),
        (Message {"Backup Restored",
            first
                + " What you had before is kept as the “Before Restore” backup “Quillmoor Before "
                  "Restore 2026-03-01 09.00.00.zip” in Settings › Backups. The folder “/d” could "
                  "not be written to the disk. Should the power fail before Quillmoor starts "
                  "again, the backup is restored once more as it starts."}));
    restored.diskWarning.reset();
    EXPECT_EQ(BackupsModel::messageForFailedRestore("It broke."),
        (Message {"The Backup Couldn't Be Restored", "Your data is as it was. It broke."}));
    // The second argument says that the staged backup is still there, so the text promises another
    // try.
    EXPECT_EQ(BackupsModel::messageForFailedRestore("It broke.", true).text,
        "Your data is as it was. It broke. The backup stays ready and is restored at the next "
        "start.");
    restored.previous = QStringLiteral("/b/Quillmoor Before Restore 2026-03-01 09.00.00 (damaged)");
    // Now `previous` is a folder of plain files and not a zip, and the message says so and names
    // it.
    restored.previousIsDamaged = true;
    EXPECT_EQ(BackupsModel::message(restored, false, english).text,
        first
            + " What you had before couldn't be backed up, so its files are kept as they were in "
              "the folder “Quillmoor Before Restore 2026-03-01 09.00.00 (damaged)” beside your "
              "backups (Settings › Backups).");
    // The disk failed the safety backup: nothing says the library was damaged.
    restored.previous = QStringLiteral("/b/Quillmoor Before Restore 2026-03-01 09.00.00");
    // The reason in `backupFailure` takes the place of the flag: the message quotes it and still
    // names the folder. `found` adds a sentence about a library that turned up in the backup's
    // place.
    restored.previousIsDamaged = false;
    restored.backupFailure = QStringLiteral("The folder “/b” could not be written to the disk.");
    restored.found = QStringLiteral("/d/Library Found During Restore 2026-03-01 09.00.00");
    EXPECT_EQ(BackupsModel::message(restored, false, english).text,
        first
            + " The backup of what you had before couldn't be made: The folder “/b” could not be "
              "written to the disk. So its files are kept as they were in the folder “Quillmoor "
              "Before Restore 2026-03-01 09.00.00” beside your backups (Settings › Backups). A "
              "library found in the data folder in the backup's place is kept in the folder "
              "“/d/Library Found During Restore 2026-03-01 09.00.00”.");
    // Failed, and put back where the disk may not have kept it, or not put back at all.
    EXPECT_EQ(BackupsModel::messageForUnconfirmedPutBack(
                  "It broke.", "The folder “/d” could not be written to the disk.", true),
        (Message {"The Backup Couldn't Be Restored",
            "It broke. Your data was put back in its place, but the disk may not have kept that: "
            "The folder “/d” could not be written to the disk. Should the power fail before "
            "Quillmoor starts again, it is put back once more as it starts. The backup stays "
            "ready and is restored at the next start."}));
    // Only the holding folder is passed in. The place to move the files back to, “/d”, is its
    // parent.
    EXPECT_EQ(BackupsModel::messageForHeldLibrary("/d/Restore Holding", "It broke."),
        (Message {"The Backup Couldn't Be Restored",
            "Your library is in the folder “/d/Restore Holding”, where a restore set it aside, "
            "and couldn't be put back. It broke. So that nothing takes its place, no library is "
            "open. Quit Quillmoor and open it again to try once more; should that fail again, "
            "quit Quillmoor and move the files in that folder, hidden ones too, back into "
            "“/d”."}));

    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(BackupsModel::exportName(QDateTime(QDate(2026, 3, 1), QTime(12, 0), berlin), berlin),
        "Quillmoor Export 2026-03-01.json");
    // 23:30 UTC on 1 March is 0:30 on 2 March in Berlin, one hour ahead in winter.
    EXPECT_EQ(BackupsModel::exportName(at(1, 23, 30), berlin), "Quillmoor Export 2026-03-02.json")
        << "the local day, not UTC's";
}

TEST(BackupsModel, exports_and_imports_without_duplicates_or_half_imports)
{
    Library library;
    BackupsModel &model = *library.model;
    // Not saved before the export. That the other library below gains one client shows that Ann is
    // in the file.
    library.store->viewContext()->insertNewObject("Client")->setStringValue(u"name", "Ann");
    const QString path = library.directory.path() + QStringLiteral("/everything.json");
    library.panels.answer = path;
    QCoro::waitFor(model.exportAll());
    EXPECT_EQ(model.message(),
        (Message {"Exported",
            "Everything is in “everything.json”: clients, items, documents, payments, time and "
            "settings."}));
    EXPECT_TRUE(library.panels.asked.last().startsWith("save Quillmoor Export "));
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Only the owner may read or write the export, as it holds all of the user's data.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The panel still answers with the file just exported. Its one client is already here, so
    // nothing is added and the count stays at 1.
    QCoro::waitFor(model.importFile());
    ASSERT_TRUE(model.message());
    EXPECT_EQ(model.message()->title, "Nothing to import") << model.message()->text.toStdString();
    EXPECT_EQ(clients(library), 1);

    // An edit made before a failed import is saved, and nothing of the import stays.
    library.store->viewContext()->insertNewObject("Client")->setStringValue(u"name", "Bea");
    // Valid JSON that names the right format but holds nothing else, so it takes more than the
    // format name to be accepted.
    EXPECT_EQ(QCoro::waitFor(model.importData("{\"format\": \"Quillmoor Export\"}")), std::nullopt);
    EXPECT_EQ(model.message(),
        (Message {"Couldn't import", "This file isn't a Quillmoor export, or it's damaged."}));
    EXPECT_FALSE(library.store->viewContext()->hasChanges());
    EXPECT_EQ(clients(library), 2);

    // Into another library the export adds its client.
    Library other;
    other.panels.answer = path;
    QCoro::waitFor(other.model->importFile());
    EXPECT_EQ(other.model->message(), (Message {"Imported", "Added 1 client."}));
    EXPECT_FALSE(other.store->viewContext()->hasChanges());

    // A folder can't be read as a file, which brings out the read error.
    other.panels.answer = library.directory.path();
    QCoro::waitFor(other.model->importFile());
    EXPECT_EQ(other.model->message(), (Message {"Couldn't import", "The file couldn't be read."}));

    // A file chosen by mistake that is far too large is refused before it is read.
    QFile huge(library.directory.path() + QStringLiteral("/huge.json"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(DataArchive::maximumImportBytes + 1)); // sparse: no disk used
    huge.close();
    other.panels.answer = huge.fileName();
    QCoro::waitFor(other.model->importFile());
    EXPECT_EQ(other.model->message(),
        (Message {"Couldn't import", "The file is too large to be a Quillmoor export."}));
}

// Folders and files the user named keep the message's quotation marks and words in place when
// they hold right-to-left letters: each is isolated.
TEST(BackupsModel, messages_isolate_the_folders_and_files_they_name)
{
    // Hebrew letters run right to left and could pull the quotation marks and words around them
    // out of order. U+2068 and U+2069 keep each name apart, inside its quotation marks. The Latin
    // names in the messages tested above carry no such marks.
    const QString folder = u"/d/גיבוי"_qs;
    Backups::Restored restored;
    restored.info.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc());
    restored.previous = folder + u"/לפני שחזור.zip"_qs;
    restored.previousIsDamaged = true;
    restored.found = folder;

    const QString text
        = BackupsModel::message(restored, false, QLocale(QLocale::English, QLocale::UnitedStates))
              .text;
    // The holding folder and its parent both appear in this message, so each needs its own pair of
    // marks, at the start and at the end of the text.
    const QString held = BackupsModel::messageForHeldLibrary(folder + u"/Restore Holding"_qs, {}).text;

    EXPECT_TRUE(text.contains(u"in the folder “\u2068לפני שחזור.zip\u2069” beside"_qs))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"kept in the folder “\u2068/d/גיבוי\u2069”."_qs))
        << text.toStdString();
    EXPECT_TRUE(held.startsWith(u"Your library is in the folder “\u2068/d/גיבוי/Restore Holding\u2069”,"_qs))
        << held.toStdString();
    EXPECT_TRUE(held.endsWith(u"back into “\u2068/d/גיבוי\u2069”."_qs)) << held.toStdString();
}

TEST(BackupsModel, a_large_import_shows_its_progress_while_the_window_goes_on)
{
    Library library;
    BackupsModel &model = *library.model;
    const QByteArray file = BackupsTesting::clientsExport(3000);
    QList<double> shown;
    QObject::connect(&model, &BackupsModel::importProgressChanged, &model, [&] {
        // Values sent once the import is over are left out, as a reset there would break the
        // rising order checked below.
        if (model.importing())
            shown.append(model.importProgress());
    });
    // The window's own work goes on meanwhile, an edit included.
    int turns = 0;
    QTimer window;
    // An interval of 0 fires on each pass of the event loop, so `turns` counts how often the
    // import let the window run. On the third turn a client is inserted, in the middle of the
    // import.
    window.setInterval(0);
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (++turns == 3)
            library.store->viewContext()->insertNewObject("Client")->setStringValue(
                u"name", "Meanwhile");
    });
    window.start();

    const std::optional<DataArchive::Summary> summary = QCoro::waitFor(model.importData(file));

    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->added.value("Client"), 3000);
    EXPECT_GT(turns, 5);
    EXPECT_GT(shown.size(), 5);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_FALSE(model.importing());
    // The 3000 imported clients and the window's own unsaved one: the count takes in what its
    // context hasn't saved yet.
    EXPECT_EQ(clients(library), 3001);
    // The edit made meanwhile is the window's own, left to its autosave, and untouched.
    EXPECT_EQ(library.store->viewContext()->insertedObjects().size(), 1);
    EXPECT_EQ(model.message()->title, "Imported");
}

TEST(BackupsModel, an_import_reaches_the_window_as_another_writers_records_kept_out_of_its_context)
{
    Library library;
    Context *const view = library.store->viewContext();
    // Saved before the listener starts, so Ann must not be among the records heard of.
    view->insertNewObject("Client")->setStringValue(u"name", "Ann");
    library.store->save();
    // The window follows other writers' saves as the app does.
    RemoteChanges remote(library.store.get(), std::nullopt);
    // Changes may come in several batches. A set gathers them and counts a repeated ID once.
    QSet<ObjectID> heard;
    remote.onChanges = [&heard](const RemoteChanges::Batch &batch) {
        heard.unite(batch.inserted.value("Client"));
    };
    remote.start();

    const std::optional<DataArchive::Summary> summary
        = QCoro::waitFor(library.model->importData(BackupsTesting::clientsExport(3000)));

    ASSERT_TRUE(summary);
    // Runs the event loop, which delivers the batches, until all are heard or a minute has passed.
    // The exact comparison after it catches any ID too many, such as Ann's.
    EXPECT_TRUE(QTest::qWaitFor([&heard] { return heard.size() >= 3000; }, 60'000));
    EXPECT_EQ(heard.size(), 3000);
    EXPECT_EQ(clients(library), 3001);
    EXPECT_FALSE(view->hasChanges());
    // Known by ID alone: not one of the records was made in the window's context.
    for (const ObjectID &id : std::as_const(heard))
        ASSERT_EQ(view->registeredObject(id), nullptr);
}

TEST(BackupsModel, an_import_whose_save_fails_midway_leaves_the_library_as_it_was)
{
    Library library;
    library.store->viewContext()->insertNewObject("Client")->setStringValue(u"name", "Ann");
    library.store->save();
    // Taken after Ann's save, so any later save that reaches the history would change it.
    const HistoryToken before = library.store->currentHistoryToken();
    // The file fills up a thousand clients into the import's save.
    addTrigger(library,
        "CREATE TRIGGER full BEFORE INSERT ON Client WHEN (SELECT COUNT(*) FROM Client) >= 1000 "
        "BEGIN SELECT RAISE(ABORT, 'full'); END;");

    EXPECT_EQ(QCoro::waitFor(library.model->importData(BackupsTesting::clientsExport(3000))),
        std::nullopt);

    ASSERT_TRUE(library.model->message());
    EXPECT_EQ(library.model->message()->title, "Couldn't import");
    EXPECT_FALSE(library.model->message()->text.isEmpty());
    EXPECT_FALSE(library.model->importing());
    // Ann and 999 imported clients make 1000, so the trigger refuses the next insert. The clients
    // already written must go with it, leaving only Ann, and the history token must not move.
    EXPECT_EQ(clients(library), 1);
    EXPECT_FALSE(library.store->viewContext()->hasChanges());
    EXPECT_EQ(library.store->currentHistoryToken(), before);
}

TEST(BackupsModel, a_backups_description_is_read_from_its_own_entry_alone)
{
    Library library;
    BackupInfo info;
    info.createdAt = at(1);
    info.modelVersion = 10;
    info.appVersion = "2.0";
    info.counts = {{"Document", 3}};
    // The library entry declares 200 MB and is damaged: reading it would fail.
    const QString large = library.directory.path() + QStringLiteral("/Quillmoor Backup large.zip");
    // The zeros shrink to a small part of their 200 MB, yet still far outweigh the short
    // description entry.
    writeZip(large, {{"Backup Info.json", info.encoded()}, {"Library.sqlite", QByteArray(200 << 20, '\0')}});
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The library's data fills nearly the whole file, so the middle falls inside it. The
    // description near the start and the zip's directory at the end stay whole.
    const qint64 middle = file.size() / 2;
    file.seek(middle);
    file.write(QByteArray(64, '\x5a'));
    file.close();

    BackupFile backup {large, at(1), false, QFileInfo(large).size()};
    EXPECT_EQ(library.model->info(backup), info);
    // Asking a second time must give the same answer.
    EXPECT_EQ(library.model->info(backup), info);
    // No temporary restore folder is left in the data folder after reading a description.
    EXPECT_TRUE(QDir(library.data).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // A readable zip without a description entry gives no description.
    const QString bare = library.directory.path() + QStringLiteral("/Quillmoor Backup bare.zip");
    writeZip(bare, {{"Library.sqlite", QByteArray(100, '\0')}});
    EXPECT_EQ(library.model->info({bare, at(1), false, 1}), std::nullopt);
}

TEST(BackupsModel, reveal_and_move_to_the_trash)
{
    Library library;
    BackupsModel &model = *library.model;
    const QString share = library.directory.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share));
    // The desktop's trash lies under `XDG_DATA_HOME`. Pointing that into the temporary folder
    // keeps the test out of the user's own trash and lets it look inside.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", QFile::encodeName(share));
    // No backup has been made yet, so the folder has to be there by the time the file manager is
    // asked to open it.
    model.reveal();
    EXPECT_TRUE(QFileInfo(model.folder()).isDir());
    EXPECT_EQ(library.fileManager.calls, QStringList {"open " + model.folder()});

    ASSERT_TRUE(backUp(model, false, at(1)));
    const BackupFile file = model.files().first();
    model.reveal(file);
    EXPECT_EQ(library.fileManager.calls.last(), "show " + file.path);
    model.deleteBackup(file);
    EXPECT_TRUE(model.files().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file.path));
    // The file is moved and not erased: it lies in the trash under its own name, where the user
    // can get it back.
    EXPECT_EQ(QDir(share + QStringLiteral("/Trash/files")).entryList(QDir::Files),
        QStringList {QFileInfo(file.path).fileName()});
}

} // namespace
