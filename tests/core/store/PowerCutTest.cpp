#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/PowerCutFiles.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

enum class DiskFault { none, logSync, logSyncForgotten, checkpointSync };

Store::Options plainOptions()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

struct Written
{
    // The library's identifier, and the records whose save was answered durable before the
    // power went.
    QString identifier;
    QStringList told;
};

// Opens the library in `folder` through the model, making it when there is none, and saves
// records one by one into it, each with some data so that the log reaches its checkpoint mark a
// few times (a trial makes some 600 operations).
Written saveUntilTheEnd(const QString &folder, PowerCutFiles &files)
{
    Store::Options options = plainOptions();
    options.syncLog = files.logSync();
    options.creationSteps = files.creationSteps();
    options.checkpointPages = 60;
    Store store(TestModel::model(), Store::Location::directory(folder), options);
    QStringList told;
    QStringList pending;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("record %1").arg(i);
        Record *record = store.viewContext()->insertNewObject("Sample");
        record->setStringValue(u"text", name);
        record->setValue(u"data", QByteArray(1500, char('a' + i % 26)));
        pending.append(name);
        try {
            store.save();
        } catch (const StoreError &) {
            // Kept pending for the next save, a moment later as the autosaver's.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const QStringList saved = std::exchange(pending, {});
        try {
            store.durable(store.lastCommit()).waitForFinished();
        } catch (const StoreError &) {
            continue;
        }
        if (!files.isCut())
            told += saved;
    }
    return {store.identifier(), told};
}

// Power cuts at seeded random moments while a store saves, also after a sync of its log or of
// a checkpoint failed (its pages dropped), and while the library is made and first saved into:
// what the cut left must open as a whole library that holds every save answered durable before
// it. A library whose name the cut took is made anew then; a name it left must be the library,
// never a file the next start takes for empty or damaged.
TEST(PowerCutTest, every_save_answered_durable_survives_a_power_cut_in_a_library_that_opens_whole)
{
    const struct
    {
        const char *name;
        DiskFault fault;
        // The library is made under the model, the cuts coming within the operations of its
        // making and first saves.
        bool creating = false;
    } scenarios[] = {
        {"cuts while saving", DiskFault::none},
        {"a failed log sync, then a cut", DiskFault::logSync},
        {"a failed log sync whose pages the system forgot, then a cut",
            DiskFault::logSyncForgotten},
        {"a failed checkpoint sync, then a cut", DiskFault::checkpointSync},
        {"cuts while the library is made", DiskFault::none, true},
    };
    constexpr int trials = 40;
    std::mt19937 random(169);
    for (const auto &scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        int lost = 0;
        int refused = 0;
        int replaced = 0;
        for (int trial = 0; trial < trials; ++trial) {
            QTemporaryDir folder;
            if (!scenario.creating) {
                Store made(
                    TestModel::model(), Store::Location::directory(folder.path()), plainOptions());
            }
            Written written;
            QHash<QString, QByteArray> survivors;
            {
                PowerCutFiles files;
                // A cut too late for a trial leaves the files as the store closed them. Making a
                // library takes some 110 operations; every other cut there comes right after the
                // rename that names it, before or after the folder's sync makes the name durable.
                if (scenario.creating && trial % 2 == 1)
                    files.cutAfterRename(std::uniform_int_distribution(1, 4)(random));
                else if (scenario.creating)
                    files.cutBefore(std::uniform_int_distribution(1, 260)(random));
                else if (scenario.fault == DiskFault::none)
                    files.cutBefore(std::uniform_int_distribution(1, 620)(random));
                else
                    files.cutAfterFault(std::uniform_int_distribution(1, 300)(random));
                if (scenario.fault == DiskFault::logSync
                    || scenario.fault == DiskFault::logSyncForgotten)
                    files.failLogSync(std::uniform_int_distribution(1, 20)(random));
                if (scenario.fault == DiskFault::logSyncForgotten)
                    files.forgetDroppedPages();
                // SQLite's own syncs: the log's and the file's in a checkpoint, and the log's
                // header when a commit starts it over.
                if (scenario.fault == DiskFault::checkpointSync)
                    files.failFileSync(std::uniform_int_distribution(1, 6)(random));
                written = saveUntilTheEnd(folder.path(), files);
                survivors = files.survivors();
            }
            const bool named
                = survivors.contains(QDir(folder.path()).filePath(Store::fileName.toString()));

            QTemporaryDir after;
            for (auto it = survivors.constBegin(); it != survivors.constEnd(); ++it)
                StoreFiles::writeAll(
                    QDir(after.path()).filePath(QFileInfo(it.key()).fileName()), *it);
            try {
                Store reopened(
                    TestModel::model(), Store::Location::directory(after.path()), plainOptions());
                if (named && reopened.identifier() != written.identifier) {
                    ++replaced;
                    ADD_FAILURE() << scenario.name << ", trial " << trial
                                  << ": the library's name held a file made anew";
                }
                const QStringList kept
                    = StoreFiles::rowsBeside(reopened.filePath(), "SELECT text FROM Sample");
                for (const QString &name : std::as_const(written.told)) {
                    if (!kept.contains(name)) {
                        ++lost;
                        ADD_FAILURE() << scenario.name << ", trial " << trial << ": "
                                      << name.toStdString() << " lost";
                    }
                }
            } catch (const StoreError &error) {
                ++refused;
                ADD_FAILURE() << scenario.name << ", trial " << trial << ": "
                              << error.message().toStdString();
            }
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(replaced, 0);
    }
}

} // namespace
