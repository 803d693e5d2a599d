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

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace {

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

TEST(FolderPowerCut, a_restore_cut_short_leaves_the_replaced_library_to_put_back)
{
    QTemporaryDir sources;
    const QString source = sources.filePath("source");
    makeLibrary(source, 5, "Backed");
    const QString zip = Backups::create(QDir(source).filePath(Store::fileName.toString()),
        sources.filePath("zips"), false, "1.4", {}, kNow);
    const auto data = [](const QString &root) {
        return QDir(root).filePath("data");
    };

    cutThroughout({"Restore Holding/",
        [&](const QString &root) {
            makeLibrary(data(root), 3, "Old");
            (void)Backups::stageRestore(zip, data(root));
        },
        [&](const QString &root, PowerCutFiles &files, Answered &answered) {
            try {
                if (Backups::applyPendingRestore(data(root), Backups::defaultFolder(data(root)),
                        "2.0", kNow, QTimeZone::utc())
                    && !files.isCut()) {
                    answered.append("restored");
                }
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

            // A restore answered as done is the library now.
            if (answered.contains("restored"))
                EXPECT_EQ(clientsIn(folder), 5);

            (void)Backups::applyPendingRestore(
                folder, Backups::defaultFolder(folder), "2.0", kNow.addSecs(60), QTimeZone::utc());
            EXPECT_EQ(clientsIn(folder), 5);
            int keptOld = 0;
            for (const BackupFile &backup : Backups::list(Backups::defaultFolder(folder))) {
                const std::optional<QMap<QString, QByteArray>> entries
                    = BackupTesting::unzipped(backup.path);
                if (entries
                    && BackupTesting::recordsIn(entries->value("Library.sqlite"), "Client") == 3)
                    ++keptOld;
            }
            EXPECT_GE(keptOld, 1) << "the replaced library is in no backup";
        }});
}

} // namespace
