#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/DataMigration.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/PowerCutFiles.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace {

enum class DiskFault { none, logSync, logSyncForgotten, checkpointSync, folderSync };

// How a trial begins: with a library of the current version, none, none and no folder for it
// (the first start: the opening makes the folder and the one holding it), or one of an older
// version that the opening upgrades.
enum class Start { library, creating, firstStart, upgrading };

Store::Options plainOptions()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// What a trial saves: records of the store's tests, or clients in a library of the app's model
// (which the upgrade needs), each with a name and some 1.5 KB of text.
struct Saving
{
    const ObjectModel &model;
    const char *entity;
    const char16_t *name;
    const char16_t *bulk;
    bool bulkIsText;
    // The library is of an older version at first.
    bool upgrades;
};

Saving savingFor(Start start)
{
    if (start == Start::upgrading)
        return {DataModel::model(), "Client", u"name", u"notes", true, true};
    return {TestModel::model(), "Sample", u"text", u"data", false, false};
}

// As the app opens its library, its upgrade's rename and folder sync through `steps`.
Store::Options openingOptions(const Saving &saving, const LibraryFiles::FolderSteps &steps = {})
{
    Store::Options options = plainOptions();
    if (saving.upgrades) {
        options.upgrade = [steps](const QString &file) {
            return DataMigration::upgradeIfNeeded(file, QDateTime::currentDateTimeUtc(),
                DataModel::model(), DataModel::olderModels(), QTimeZone::utc(), {}, steps);
        };
    }
    return options;
}

struct Written
{
    // The library's identifier (none when it didn't open), and the records whose save was
    // answered durable before the power went.
    QString identifier;
    QStringList told;
    // The opening failed, a save was refused or a commit was answered as not durable.
    bool failureTold = false;
};

// Opens the library in `folder` through the model, making or upgrading it as needed, and saves
// records one by one into it, each with some data so that the log reaches its checkpoint mark a
// few times (a trial makes some 600 operations).
Written saveUntilTheEnd(const QString &folder, PowerCutFiles &files, const Saving &saving)
{
    Store::Options options = openingOptions(saving, files.folderSteps());
    options.syncLog = files.logSync();
    options.folderSteps = files.folderSteps();
    options.checkpointPages = 60;
    std::optional<Store> opened;
    try {
        opened.emplace(saving.model, Store::Location::directory(folder), options);
    } catch (const StoreError &) {
        return {QString(), {}, true};
    }
    Store &store = *opened;
    Written written {store.identifier(), {}, false};
    QStringList pending;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("record %1").arg(i);
        Record *record = store.viewContext()->insertNewObject(saving.entity);
        record->setStringValue(saving.name, name);
        const char letter = char('a' + i % 26);
        record->setValue(saving.bulk,
            saving.bulkIsText ? QVariant(QString(1500, QLatin1Char(letter)))
                              : QVariant(QByteArray(1500, letter)));
        pending.append(name);
        try {
            store.save();
        } catch (const StoreError &) {
            written.failureTold = true;
            // Kept pending for the next save, a moment later as the autosaver's.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const QStringList saved = std::exchange(pending, {});
        try {
            store.durable(store.lastCommit()).waitForFinished();
        } catch (const StoreError &) {
            written.failureTold = true;
            continue;
        }
        if (!files.isCut())
            written.told += saved;
    }
    return written;
}

// A library as an older release left it, with one client.
void makeOlderLibrary(const QString &folder)
{
    const ObjectModel older = DataModel::model(9);
    Store store(older, Store::Location::directory(folder), plainOptions());
    store.viewContext()->insertNewObject("Client")->setStringValue(u"name", "Ada");
    store.save();
}

// Power cuts at seeded random moments while a store saves, also after a sync of its log, of a
// checkpoint or of its folder failed (a file's pages dropped), and while the library is made (at a
// first start in a folder made with it) or upgraded and first saved into: what the cut left must
// open as a whole library that holds every save answered durable before it. A library whose name
// the cut took is made anew then; a name it left must be the library, never a file the next start
// takes for empty or damaged. A failed folder sync must reach the app: as a failed opening, a
// refused save or a commit answered as not durable.
TEST(PowerCutTest, every_save_answered_durable_survives_a_power_cut_in_a_library_that_opens_whole)
{
    const struct
    {
        const char *name;
        DiskFault fault;
        Start start = Start::library;
    } scenarios[] = {
        {"cuts while saving", DiskFault::none},
        {"a failed log sync, then a cut", DiskFault::logSync},
        {"a failed log sync whose pages the system forgot, then a cut",
            DiskFault::logSyncForgotten},
        {"a failed checkpoint sync, then a cut", DiskFault::checkpointSync},
        {"cuts while the library is made", DiskFault::none, Start::creating},
        {"cuts after a first start", DiskFault::none, Start::firstStart},
        {"failed folder syncs as a new log is met, then a cut", DiskFault::folderSync},
        {"failed folder syncs as the library is made, then a cut", DiskFault::folderSync,
            Start::creating},
        {"failed folder syncs at a first start, then a cut", DiskFault::folderSync,
            Start::firstStart},
        {"failed folder syncs as the library is upgraded, then a cut", DiskFault::folderSync,
            Start::upgrading},
    };
    constexpr int trials = 40;
    std::mt19937 random(169);
    for (const auto &scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const Saving saving = savingFor(scenario.start);
        int lost = 0;
        int refused = 0;
        int replaced = 0;
        int untold = 0;
        for (int trial = 0; trial < trials; ++trial) {
            QTemporaryDir root;
            const QString folder = scenario.start == Start::firstStart
                ? root.filePath(QStringLiteral("share/com.brell.brindle"))
                : root.path();
            if (scenario.start == Start::library) {
                Store made(TestModel::model(), Store::Location::directory(folder), plainOptions());
            } else if (scenario.start == Start::upgrading) {
                makeOlderLibrary(folder);
            }
            Written written;
            QHash<QString, QByteArray> survivors;
            int failedFolderSteps = 0;
            {
                PowerCutFiles files(root.path());
                // A cut too late for a trial leaves the files as the store closed them. Making a
                // library takes some 110 operations; every other cut there comes right after the
                // rename that names it, before or after the folder's sync makes the name durable.
                if (scenario.fault != DiskFault::none)
                    files.cutAfterFault(std::uniform_int_distribution(1, 300)(random));
                else if (scenario.start == Start::creating && trial % 2 == 1)
                    files.cutAfterRename(std::uniform_int_distribution(1, 4)(random));
                else if (scenario.start == Start::creating || scenario.start == Start::firstStart)
                    files.cutBefore(std::uniform_int_distribution(1, 260)(random));
                else
                    files.cutBefore(std::uniform_int_distribution(1, 620)(random));
                if (scenario.fault == DiskFault::logSync
                    || scenario.fault == DiskFault::logSyncForgotten)
                    files.failLogSync(std::uniform_int_distribution(1, 20)(random));
                if (scenario.fault == DiskFault::logSyncForgotten)
                    files.forgetDroppedPages();
                // SQLite's own syncs: the log's and the file's in a checkpoint, and the log's
                // header when a commit starts it over.
                if (scenario.fault == DiskFault::checkpointSync)
                    files.failFileSync(std::uniform_int_distribution(1, 6)(random));
                // Every folder sync from the first fails for a while: SQLite's own, unheard,
                // and the store's, until the disk takes one again.
                if (scenario.fault == DiskFault::folderSync)
                    files.failFolderSyncs(1, std::uniform_int_distribution(1, 8)(random));
                written = saveUntilTheEnd(folder, files, saving);
                survivors = files.survivors();
                failedFolderSteps = files.failedFolderSteps();
            }
            if (failedFolderSteps > 0 && !written.failureTold) {
                ++untold;
                ADD_FAILURE() << scenario.name << ", trial " << trial
                              << ": a failed folder sync went unheard";
            }
            const QString library = QDir(folder).filePath(Store::fileName.toString());
            const bool named = survivors.contains(library);

            // The library's folder alone: the upgrade's copy lies in a folder of its own.
            QTemporaryDir after;
            for (auto it = survivors.constBegin(); it != survivors.constEnd(); ++it) {
                if (QFileInfo(it.key()).absolutePath() == QFileInfo(library).absolutePath())
                    StoreFiles::writeAll(
                        QDir(after.path()).filePath(QFileInfo(it.key()).fileName()), *it);
            }
            try {
                Store reopened(
                    saving.model, Store::Location::directory(after.path()), openingOptions(saving));
                if (named && !written.identifier.isEmpty()
                    && reopened.identifier() != written.identifier) {
                    ++replaced;
                    ADD_FAILURE() << scenario.name << ", trial " << trial
                                  << ": the library's name held a file made anew";
                }
                const QString query
                    = QStringLiteral("SELECT %1 FROM %2")
                          .arg(QString::fromUtf16(saving.name), QString::fromLatin1(saving.entity));
                const QStringList kept
                    = StoreFiles::rowsBeside(reopened.filePath(), query.toUtf8().constData());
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
        EXPECT_EQ(untold, 0);
    }
}

} // namespace
