// Power cuts where the app makes folders beside the library: the backup folder, the sync
// folder's own folders and the one a restore holds the replaced library in. Whatever the app
// answered as made before the cut must be there after it.

#include "core/backup/Backups.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncFolder.h"
#include "tests/core/backup/BackupTesting.h"
#include "tests/core/backup/RestoreTesting.h"
#include "tests/core/store/PowerCutFiles.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

using RestoreTesting::clientsIn;
using RestoreTesting::makeLibrary;

const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// What one run of the work answered as made before the power went, by path below the root.
using Answered = QStringList;

struct Site
{
    const char *name;
    // Sets up the root's folders before the model begins: all of it is on the disk for good.
    std::function<void(const QString &root)> prepare;
    // The app's work, noting in `answered` each path it answered as made while `files` has power.
    std::function<void(const QString &root, PowerCutFiles &files, Answered &answered)> work;
    // Looks at what the cut left, copied below `after`.
    std::function<void(const QString &after, const Answered &answered)> check;
};

void copyBelow(const QHash<QString, QByteArray> &survivors, const QString &root, const QString &to)
{
    for (auto it = survivors.constBegin(); it != survivors.constEnd(); ++it) {
        const QString target = QDir(to).filePath(QDir(root).relativeFilePath(it.key()));
        QDir().mkpath(QFileInfo(target).absolutePath());
        StoreFiles::writeAll(target, *it);
    }
}

// Every file below `root`, hidden ones too, by path.
QHash<QString, QByteArray> filesBelow(const QString &root)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, StoreFiles::readAll(path));
    }
    return files;
}

// Runs the work once whole to count its operations, then once with a cut before each of them.
void cutThroughout(const Site &site)
{
    SCOPED_TRACE(site.name);
    int operations = 0;
    {
        QTemporaryDir root;
        site.prepare(root.path());
        PowerCutFiles files(root.path());
        Answered answered;
        site.work(root.path(), files, answered);
        operations = files.operations();
        ASSERT_FALSE(answered.isEmpty());
    }
    ASSERT_GT(operations, 0);
    for (int cut = 1; cut <= operations; ++cut) {
        SCOPED_TRACE(cut);
        QTemporaryDir root;
        site.prepare(root.path());
        Answered answered;
        QHash<QString, QByteArray> survivors;
        {
            PowerCutFiles files(root.path());
            files.cutBefore(cut);
            site.work(root.path(), files, answered);
            survivors = files.survivors();
        }
        QTemporaryDir after;
        copyBelow(survivors, root.path(), after.path());
        site.check(after.path(), answered);
    }
}

QString relative(const QString &root, const QString &path)
{
    return QDir(root).relativeFilePath(path);
}

TEST(FolderPowerCut, the_backup_folder_made_by_the_first_backup_keeps_every_backup_made)
{
    cutThroughout(
        {"Backups/", [](const QString &root) { makeLibrary(QDir(root).filePath("data"), 3); },
            [](const QString &root, PowerCutFiles &files, Answered &answered) {
                const QString data = QDir(root).filePath("data");
                for (int i = 0; i < 2; ++i) {
                    const QString made
                        = Backups::create(QDir(data).filePath(Store::fileName.toString()),
                            Backups::defaultFolder(data), true, "1.4", {}, kNow.addSecs(i));
                    if (!files.isCut())
                        answered.append(relative(root, made));
                }
            },
            [](const QString &after, const Answered &answered) {
                for (const QString &made : answered) {
                    const std::optional<QMap<QString, QByteArray>> entries
                        = BackupTesting::unzipped(QDir(after).filePath(made));
                    EXPECT_TRUE(entries) << made.toStdString() << " lost";
                }
            }});
}

TEST(FolderPowerCut, the_sync_folders_made_for_a_device_keep_every_change_file_written)
{
    const QUuid device
        = QUuid::fromString(QStringLiteral("{6a2c84a5-8e0b-4c3e-9a55-2d7f1c0e4b11}"));
    cutThroughout({"Quillmoor Sync/<device>/",
        [](const QString &root) { QDir(root).mkdir("sync"); },
        [device](const QString &root, PowerCutFiles &files, Answered &answered) {
            const SyncFolder folder(QDir(root).filePath("sync"));
            for (qint64 sequence = 1; sequence <= 2; ++sequence) {
                if (folder.write(device, sequence, "{}") && !files.isCut()) {
                    answered.append(relative(root,
                        folder.deviceFolder(device) + u'/' + SyncChangeSet::fileName(sequence)));
                }
            }
        },
        [](const QString &after, const Answered &answered) {
            for (const QString &written : answered)
                EXPECT_TRUE(QFileInfo(QDir(after).filePath(written)).isFile())
                    << written.toStdString() << " lost";
        }});
}

struct RestoreRow
{
    const char *name;
    // Spoils the library the restore replaces; none leaves it sound, to be backed up.
    void (*spoil)(const QString &library);
};

class RestorePowerCut : public ::testing::TestWithParam<RestoreRow>
{
};

// Whether a "Quillmoor Before Restore" backup in `folder` keeps the replaced library: a zip of
// its 3 clients, or a folder of its files as they were.
bool keepsReplaced(const QString &folder, const QByteArray &spoiled)
{
    const QList<QByteArray> libraries = RestoreTesting::librariesBeforeRestore(folder);
    return std::any_of(libraries.cbegin(), libraries.cend(), [&](const QByteArray &library) {
        return (!spoiled.isEmpty() && library == spoiled)
            || BackupTesting::recordsIn(library, "Client") == 3;
    });
}

// A restore, then a session's save into the restored library: cut before each operation, the
// replaced library is always in the data folder, the holding folder to be put back or a "Before
// Restore" backup, a restore answered as done is never applied again, and the save answered as
// durable is there.
TEST_P(RestorePowerCut, leaves_the_replaced_library_to_put_back_and_the_restored_one_as_saved)
{
    QTemporaryDir sources;
    const QString source = sources.filePath("source");
    makeLibrary(source, 5, "Backed");
    const QString zip = Backups::create(QDir(source).filePath(Store::fileName.toString()),
        sources.filePath("zips"), false, "1.4", {}, kNow);
    const auto data = [](const QString &root) {
        return QDir(root).filePath("data");
    };
    // Each trial begins from copies of one library with the backup staged.
    const QString start = sources.filePath("start");
    const QString library = makeLibrary(data(start), 3, "Old");
    QByteArray spoiled;
    if (GetParam().spoil) {
        GetParam().spoil(library);
        spoiled = RestoreTesting::bytesOf(library);
    }
    (void)Backups::stageRestore(zip, data(start));
    const QHash<QString, QByteArray> startFiles = filesBelow(start);

    cutThroughout({GetParam().name,
        [&](const QString &root) { copyBelow(startFiles, start, root); },
        [&](const QString &root, PowerCutFiles &files, Answered &answered) {
            try {
                if (Backups::applyPendingRestore(data(root), Backups::defaultFolder(data(root)),
                        "2.0", kNow, QTimeZone::utc())
                    && !files.isCut()) {
                    answered.append("restored");
                }
            } catch (const StoreError &) { }
            Store::Options options = BackupTesting::quietStore();
            options.syncLog = files.logSync();
            options.folderSteps = files.folderSteps();
            try {
                Store store(DataModel::model(), Store::Location::directory(data(root)), options);
                store.viewContext()->insertNewObject("Client")->setStringValue(u"name", "Since");
                store.save();
                store.durable(store.lastCommit()).waitForFinished();
                if (!files.isCut())
                    answered.append("saved");
            } catch (const StoreError &) { }
        },
        [&](const QString &after, const Answered &answered) {
            const QString folder = data(after);
            const QString holding = QDir(folder).filePath(Backups::holdingFolderName.toString());
            const QString library = Store::fileName.toString();
            // Where the next start finds a library, or the one it puts back.
            EXPECT_TRUE(QFileInfo(QDir(folder).filePath(library)).isFile()
                || QFileInfo(QDir(holding).filePath(library)).isFile()
                || QFileInfo(QDir(holding + ".partial").filePath(library)).isFile())
                << "no library left: " << QDir(folder).entryList().join(", ").toStdString();

            // The next start's syncs go to a model of their own: only what this start reads
            // matters, and the disk's real syncs would slow every trial.
            const PowerCutFiles nextStart(after);
            std::optional<Backups::Restored> again;
            try {
                again = Backups::applyPendingRestore(folder, Backups::defaultFolder(folder), "2.0",
                    kNow.addSecs(60), QTimeZone::utc());
            } catch (const StoreError &error) {
                ADD_FAILURE() << error.what();
            }
            if (answered.contains("restored")) {
                EXPECT_FALSE(again) << "a restore answered as done applied again";
            }
            const qint64 clients = clientsIn(folder);
            if (answered.contains("saved")) {
                EXPECT_EQ(clients, 6) << "a save answered as durable lost";
            } else {
                EXPECT_TRUE(clients == 5 || clients == 6) << clients;
            }
            EXPECT_TRUE(keepsReplaced(Backups::defaultFolder(folder), spoiled))
                << "the replaced library is kept nowhere";
        }});
}

const RestoreRow kRestoreRows[] = {
    {"a_sound_library_backed_up", nullptr},
    {"a_damaged_library_kept_aside",
        [](const QString &library) {
            StoreFiles::writeAll(library, StoreFiles::withSpoiledTableRoot(library, "Client"));
        }},
};
INSTANTIATE_TEST_SUITE_P(Table, RestorePowerCut, ::testing::ValuesIn(kRestoreRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
