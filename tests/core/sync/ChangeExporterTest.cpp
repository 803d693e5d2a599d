/*
 * Drives ChangeExporter from a store in one folder to change files in a shared one, and reads
 * those files back to compare. The first export enrols the library as a device and writes a
 * snapshot, later ones write what the history added. The harder tests break an export off, by
 * killing a child process or failing the log's sync, then run it again and require files numbered
 * without gaps that hold each record once. For this the store and the shared folder have to carry
 * all the progress, as each export uses a new exporter.
 */
#include "core/sync/ChangeExporter.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/store/SyncTables.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncKeys.h"
#include "tests/core/store/SyncGate.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kExportNoon = 1741953600000; // 2025-03-14 12:00 UTC

Store::Options quiet()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

class ChangeExporterTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString data() const { return m_root.filePath(QStringLiteral("data")); }
    [[nodiscard]] QString shared() const { return m_root.filePath(QStringLiteral("shared")); }

    std::unique_ptr<Store> open(const QString &directory = {}) const
    {
        return std::make_unique<Store>(DataModel::model(),
            Store::Location::directory(directory.isEmpty() ? data() : directory), quiet());
    }
    // The clock moves on by a millisecond each time it is asked, so later stamps can be told from
    // earlier ones without waiting. A step hook, if given, is called with the name of each step
    // the exporter reports.
    ChangeExporter::Result exportFrom(Store &store, const LibraryFiles::StepHook &step = {})
    {
        return ChangeExporter(
            store, SyncFolder(shared()), [this] { return ++m_time; }, step)
            .run();
    }
    // The records of every file of `device`, in order.
    [[nodiscard]] QList<SyncChangeSet> files(const QUuid &device) const
    {
        const SyncFolder folder(shared());
        QList<SyncChangeSet> found;
        for (const qint64 sequence : folder.sequences(device)) {
            found.append(SyncChangeSet::decoded(folder.read(device, sequence),
                SyncKeys::deviceText(device), SyncChangeSet::fileName(sequence)));
        }
        return found;
    }
    // The device's files numbered from 1 without gaps, holding `records` records once each.
    void expectEachRecordOnce(const QUuid &device, size_t records) const
    {
        // For 6,000 records in two files this wants the sequences 1 and 2 and 6,000 different
        // names, each counted once. A lost record shows in the number of names, a repeated one in
        // its count. The assertion in the loop stops at the first bad name instead of reporting
        // thousands.
        const QList<SyncChangeSet> written = files(device);
        std::map<QString, int> times;
        for (qsizetype i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].sequence, i + 1);
            for (const SyncChangeSet::Record &record : written[i].records)
                ++times[record.name];
        }
        EXPECT_EQ(times.size(), records);
        for (const auto &[name, count] : times)
            ASSERT_EQ(count, 1) << name.toStdString();
    }
    // The pointer leads into the given change set, which has to outlive it; null if no record has
    // the name.
    [[nodiscard]] static const SyncChangeSet::Record *named(
        const SyncChangeSet &changes, const QString &name)
    {
        for (const SyncChangeSet::Record &record : changes.records) {
            if (record.name == name)
                return &record;
        }
        return nullptr;
    }

    QTemporaryDir m_root;
    qint64 m_time = kExportNoon;
};

TEST_F(ChangeExporterTest, a_snapshot_first_then_what_the_history_holds)
{
    auto store = open();
    QDir().mkpath(shared());
    Context *context = store->viewContext();
    Record *business = context->insertNewObject(u"Business");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    // The six bytes 89 50 4E 47 00 01 are the Base64 text iVBORwAB expected below.
    business->setValue(QStringLiteral("logoData"), QByteArray("\x89PNG\0\1", 6));
    Record *client = context->insertNewObject(u"Client");
    client->setValue(QStringLiteral("name"), QStringLiteral("Acme"));
    Record *document = context->insertNewObject(u"Document");
    // The 123 milliseconds show that the written date keeps its fraction of a second.
    document->setValue(QStringLiteral("issueDate"),
        QDateTime::fromMSecsSinceEpoch(kExportNoon + 123, QTimeZone::utc()));
    document->setToOne(u"client", client);
    Record *group = context->insertNewObject(u"LineItem");
    Record *line = context->insertNewObject(u"LineItem");
    group->setToOne(u"document", document);
    line->setToOne(u"document", document);
    line->setToOne(u"parent", group);
    store->save();

    const ChangeExporter::Result first = exportFrom(*store);

    ASSERT_TRUE(first.enrolled);
    EXPECT_EQ(first.firstSequence, 1);
    EXPECT_EQ(first.records, 5);
    const QList<SyncChangeSet> snapshot = files(first.device);
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot[0].store, store->identifier());
    // Usable only after an export, which gives the records their names; value() throws for a
    // record without one.
    const auto nameOf = [&](const Record *record) {
        return store->recordName(record->objectID()).value();
    };
    const SyncChangeSet::Record *writtenLine = named(snapshot[0], nameOf(line));
    ASSERT_TRUE(writtenLine);
    EXPECT_EQ(writtenLine->links.value(QStringLiteral("document")), nameOf(document));
    EXPECT_EQ(writtenLine->links.value(QStringLiteral("parent")), nameOf(group));
    const SyncChangeSet::Record *writtenDocument = named(snapshot[0], nameOf(document));
    EXPECT_EQ(writtenDocument->links.value(QStringLiteral("client")), nameOf(client));
    EXPECT_EQ(writtenDocument->values.value(QStringLiteral("issueDate")),
        JSON(QStringLiteral("2025-03-14T12:00:00.123Z")));
    EXPECT_EQ(named(snapshot[0], nameOf(business))->values.value(QStringLiteral("logoData")),
        JSON(QStringLiteral("iVBORwAB")));
    EXPECT_EQ(named(snapshot[0], nameOf(client))->values.value(QStringLiteral("name")),
        JSON(QStringLiteral("Acme")));

    // Later: an update, a record made and removed, a deletion, and what the import wrote.
    const QString clientName = nameOf(client);
    client->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    store->save();
    // Made in one save and deleted in the next, so the history holds both, yet there is nothing
    // left to tell other devices.
    Record *brief = context->insertNewObject(u"Project");
    store->save();
    context->deleteObject(brief);
    context->deleteObject(group);
    store->save();
    // The author "sync" marks this save as the import's. Its change to the document must not be
    // exported, or devices would send each other's changes back and forth.
    std::unique_ptr<Context> import = store->newContext();
    import->setTransactionAuthor(QStringLiteral("sync"));
    import->existingObject(document->objectID())
        ->setValue(QStringLiteral("number"), QStringLiteral("7"));
    import->save();

    const ChangeExporter::Result second = exportFrom(*store);

    EXPECT_FALSE(second.enrolled);
    EXPECT_EQ(second.device, first.device);
    EXPECT_EQ(second.firstSequence, 2);
    const SyncChangeSet later = files(first.device).value(1);
    QStringList written;
    for (const SyncChangeSet::Record &record : later.records)
        written.append(record.entity + (record.deleted ? QStringLiteral(" deleted") : QString()));
    // Sorted because the order of the records within a file is not what is tested here.
    written.sort();
    // The group went, and its child line with it (cascade); the document only changed through
    // the import, the project never reached a file.
    EXPECT_EQ(written, QStringList({"Client", "LineItem deleted", "LineItem deleted"}));
    EXPECT_EQ(named(later, clientName)->values.value(QStringLiteral("name")),
        JSON(QStringLiteral("Acme Ltd")));
    EXPECT_GT(named(later, clientName)->stamp, named(snapshot[0], clientName)->stamp);

    // Nothing new: no file.
    EXPECT_EQ(exportFrom(*store).firstSequence, 0);
    EXPECT_EQ(files(first.device).size(), 2);
}

// Where to die: at the given occurrence of the named step, so {"pending", 2} lets the first
// "pending" pass and crashes at the second.
struct CrashRow
{
    const char *name;
    const char *step;
    int occurrence;
};

class ExportKilled : public ChangeExporterTest, public ::testing::WithParamInterface<CrashRow>
{
};

// 6,000 records take two files.
TEST_P(ExportKilled, at_any_step_leaves_whole_files_and_each_record_once_after_a_restart)
{
    QDir().mkpath(shared());
    {
        // The block closes this store before the child opens the library, so that the child alone
        // has it open when it is killed.
        auto store = open();
        for (int n = 0; n < 6000; ++n)
            store->viewContext()->insertNewObject(u"Client")->setValue(
                QStringLiteral("name"), QStringLiteral("Client %1").arg(n));
        store->save();
    }
    const CrashRow row = GetParam();
    const int status = ChildProcess::runInChild(
        [&] {
            auto store = open();
            int seen = 0;
            (void)exportFrom(*store, [&](QStringView step) {
                if (step == QLatin1String(row.step) && ++seen == row.occurrence)
                    ChildProcess::crash();
            });
        },
        60000);
    // Had the step never come, the child would have ended normally and the restart below would
    // prove nothing.
    ASSERT_TRUE(ChildProcess::killedByCrash(status)) << status;

    auto store = open();
    const ChangeExporter::Result resumed = exportFrom(*store);

    // Even the earliest crash comes after the enrolment is stored, so the restart goes on as the
    // same device instead of beginning a second snapshot.
    EXPECT_FALSE(resumed.enrolled);
    expectEachRecordOnce(resumed.device, 6000);
    // No file with a leading dot may be left over in the device's folder. Such names count as
    // hidden, so the filter has to ask for them.
    EXPECT_TRUE(QDir(SyncFolder(shared()).deviceFolder(resumed.device))
                    .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// The rows with occurrence 2 need a second file to be in progress, which is why the test saves
// more records than one file takes.
const CrashRow kCrashRows[] = {
    {"after_naming", "pending", 1},
    {"written_not_claimed", "written", 1},
    {"claimed_not_committed", "claimed", 1},
    {"after_the_first_file", "committed", 1},
    {"naming_the_second", "pending", 2},
    {"second_claimed", "claimed", 2},
};
INSTANTIATE_TEST_SUITE_P(Table, ExportKilled, ::testing::ValuesIn(kCrashRows),
    [](const auto &info) { return std::string(info.param.name); });

// Killed at random moments while writing a large snapshot, then run to the end.
TEST_F(ChangeExporterTest, a_snapshot_killed_at_random_ends_whole_after_a_restart)
{
    QDir().mkpath(shared());
    {
        auto store = open();
        for (int n = 0; n < 20000; ++n)
            store->viewContext()->insertNewObject(u"Client")->setValue(
                QStringLiteral("name"), QStringLiteral("Client %1").arg(n));
        store->save();
    }
    std::mt19937 random(std::random_device {}());
    // Each attempt takes up the library as the last kill left it. The wait reaps the child before
    // the next one starts, so no two work on it at once. A child may be killed before it has
    // enrolled or after it has finished, so the test makes no claim about enrolment, only about
    // the final files.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t child = ChildProcess::startChild([&] {
            auto store = open();
            (void)exportFrom(*store);
        });
        ::usleep(std::uniform_int_distribution<useconds_t>(20000, 1500000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    auto store = open();
    const ChangeExporter::Result resumed = exportFrom(*store);

    expectEachRecordOnce(resumed.device, 20000);
}

TEST_F(ChangeExporterTest, a_copy_of_the_library_enrols_as_a_new_device)
{
    QDir().mkpath(shared());
    auto store = open();
    store->viewContext()->insertNewObject(u"Client");
    store->save();
    const QUuid device = exportFrom(*store).device;
    // Only the database file is copied, so the store is closed first: what still stood in a log
    // beside it would be missing from the copy.
    store.reset();
    const QString copy = m_root.filePath(QStringLiteral("copy"));
    QDir().mkpath(copy);
    ASSERT_TRUE(QFile::copy(
        data() + QStringLiteral("/Library.sqlite"), copy + QStringLiteral("/Library.sqlite")));

    // The original exports first and takes sequence 2. The copy holds the same sync state from
    // before that, so going on as the same device would have it use that number for other records.
    store = open();
    store->viewContext()->insertNewObject(u"Client");
    store->save();
    EXPECT_EQ(exportFrom(*store).device, device);
    auto copied = open(copy);
    copied->viewContext()->insertNewObject(u"Project");
    copied->save();
    const ChangeExporter::Result second = exportFrom(*copied);

    EXPECT_TRUE(second.enrolled);
    EXPECT_NE(second.device, device);
    // The snapshot of the new device holds the whole copy, the client from before the copying and
    // the new project, not just what was added since.
    EXPECT_EQ(second.records, 2);
    EXPECT_EQ(files(device).size(), 2);
}

TEST_F(ChangeExporterTest, writes_no_file_before_its_records_are_on_the_disk)
{
    QDir().mkpath(shared());
    // Declared before the store, and so destroyed after it: the seam holds a pointer to the gate,
    // and the store may still sync while it closes.
    SyncGate gate;
    Store::Options options = quiet();
    options.syncLog = gate.seam();
    auto store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(data()), options);
    store->viewContext()->insertNewObject(u"Client");
    store->save();
    // Set only after the save, so that the client itself is saved and the failure meets the
    // export.
    gate.failWith(QStringLiteral("The disk is full."));

    EXPECT_THROW(exportFrom(*store), StoreError);
    QStringList written;
    for (QDirIterator it(shared(), {QStringLiteral("*.json")}, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();) {
        // Folder.json holds no records, so it may exist by now; any other JSON file would have
        // gone out too early.
        if (const QString file = it.next(); !file.endsWith(u"/Folder.json"))
            written.append(file);
    }
    EXPECT_EQ(written, QStringList()) << "a file went out for records the disk refused";

    // The failed commit stays failed; the next one, once on the disk after the log was made
    // whole again, takes the file out.
    gate.failWith(std::nullopt);
    store->viewContext()->insertNewObject(u"Client");
    ASSERT_TRUE(SyncGate::saveOnceWhole(*store));
    // Both clients, the one from before the failure and the one just saved, have to arrive once
    // each in files numbered from 1: the failed export may leave neither a gap nor a repeat.
    const ChangeExporter::Result again = exportFrom(*store);
    expectEachRecordOnce(again.device, 2);
}

} // namespace
