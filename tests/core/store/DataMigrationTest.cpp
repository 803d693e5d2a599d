/*
 * Builds real library files in a temporary folder, damages or interrupts them, and checks how
 * DataMigration recognises, upgrades, copies or refuses them. makeLibrary() writes a filled
 * library of a chosen model version and closes it. A test then upgrades it directly through
 * upgrade(), or lets Store do so through the options from upgrading(), and expectFilled() reads
 * the rows back. Clock and time zone are fixed, so the names of kept copies can be compared in
 * full. The crash cases kill a child process, or copy files from under an open connection.
 */
#include "core/store/DataMigration.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using ChildProcess::crash;
using ChildProcess::killedByCrash;
using ChildProcess::runInChild;
using StoreFiles::executeBeside;
using StoreFiles::modeOf;
using StoreFiles::readAll;
using StoreFiles::withZeroedIndexRoot;
using StoreFiles::writeAll;

Store::Options quiet()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// Fills a store of any version with a client, a document with one line, a
// catalog item and the business, in two saves.
void fillDataMigration(Store &store)
{
    Context *context = store.viewContext();
    Record *client = context->insertNewObject("Client");
    client->setStringValue(u"name", "Ada Lovelace");
    Record *document = context->insertNewObject("Document");
    document->setStringValue(u"number", "INV-2019-001");
    document->setToOne(u"client", client);
    // Each save becomes one history entry, and
    // keep_every_row_fill_new_defaults_and_leave_a_named_copy expects exactly two of them, so
    // adding or merging a save here changes that test.
    store.save();

    Record *line = context->insertNewObject("LineItem");
    line->setStringValue(u"title", "Consulting");
    line->setInt64Value(u"quantityThousandths", 2500);
    line->setToOne(u"document", document);
    Record *item = context->insertNewObject("CatalogItem");
    item->setStringValue(u"name", "Widget");
    item->setInt64Value(u"unitPriceMinorUnits", 1250);
    // The store may have been built from an older model, and not every version has to know this
    // attribute, so it is set only where the entity has it.
    if (item->entity().attribute(u"vatBasisPoints"))
        item->setInt32Value(u"vatBasisPoints", 700);
    context->insertNewObject("Business")->setStringValue(u"name", "Brell");
    store.save();
}

// Each test gets its own temporary folder, but the `data` folder inside it is not made here:
// makeLibrary() or the test itself creates it, which lets a test start with no library folder at
// all.
class DataMigrationTest : public ::testing::Test
{
protected:
    QTemporaryDir temporary;
    // Mid-March is still winter time, one hour ahead of UTC. The 08:30:15 UTC below therefore
    // shows up as 093015 in the names of copies.
    const QTimeZone berlin {QByteArrayLiteral("Europe/Berlin")};
    // 09:30:15 in Berlin: the copy's stamp is local time in the zone given.
    const QDateTime now {QDate(2025, 3, 14), QTime(8, 30, 15), QTimeZone::utc()};

    QString directory() const { return temporary.filePath("data"); }
    QString file() const { return QDir(directory()).filePath("Library.sqlite"); }
    QString inData(const QString &name) const { return QDir(directory()).filePath(name); }

    // A library as a release of `version` left it; returns its identifier.
    QString makeLibrary(int version)
    {
        const ObjectModel model = DataModel::model(version);
        // The store is local, so it is closed when this method returns. Tests that compare the
        // file's bytes, or open it by other means, count on that.
        Store store(model, Store::Location::directory(directory()), quiet());
        fillDataMigration(store);
        return store.identifier();
    }

    std::optional<int> versionOf(const QString &path) const
    {
        return DataMigration::version(path, DataModel::model(), DataModel::olderModels());
    }

    // Gives the path of the copy that was kept, or nullopt when there was nothing to upgrade;
    // failures arrive as exceptions. `step` is called with the name of each step reached, which
    // KilledUpgrades uses to stop at a chosen point.
    std::optional<QString> upgrade(const LibraryFiles::StepHook &step = {}) const
    {
        return DataMigration::upgradeIfNeeded(
            file(), now, DataModel::model(), DataModel::olderModels(), berlin, step);
    }

    // Options as the app opens its store: upgrading first.
    Store::Options upgrading() const
    {
        Store::Options options = quiet();
        // The hook captures the fixture for its clock and zone, so a store opened with these
        // options must not outlive the test.
        options.upgrade = [this](const QString &path) {
            return DataMigration::upgradeIfNeeded(
                path, now, DataModel::model(), DataModel::olderModels(), berlin);
        };
        return options;
    }

    QStringList entries(const QString &folder) const
    {
        // Hidden entries are listed too, because the support folders beside a library have names
        // that start with a dot.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// What fillDataMigration() put in, as a store of the current version reads it.
void expectFilled(Store &store)
{
    Context *context = store.viewContext();
    const QList<Record *> lines = context->fetch({"LineItem"});
    // A failing ASSERT leaves this function only, and the calling test goes on. The number of
    // clients is not checked here, so callers that care about it count them themselves.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->int64Value(u"quantityThousandths"), 2500);
    Record *document = lines[0]->toOne(u"document");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->stringValue(u"number"), "INV-2019-001");
    EXPECT_EQ(document->toOne(u"client")->stringValue(u"name"), "Ada Lovelace");
    EXPECT_EQ(context->count({"Business"}), 1);
}

// The indexes kept for frequent reads are no part of a version's layout: a library made
// before them reads as current and gets them when it opens; one with them reads as current.
TEST_F(DataMigrationTest, read_indexes_come_to_libraries_made_before_them)
{
    // An underscore matches any character in LIKE, so both are escaped to match literally. After
    // C++ has read the doubled backslashes, SQLite sees '%\_reads\_%' with '\' as the escape
    // character.
    const char *countIndexes
        = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%\\_reads\\_%' "
          "ESCAPE '\\'";
    const qint64 expected = DataModel::model().indexStatements().size();
    ASSERT_GT(expected, 0);
    makeLibrary(DataModel::currentVersion);
    EXPECT_EQ(StoreFiles::integerBeside(file(), countIndexes), expected);
    EXPECT_EQ(versionOf(file()), DataModel::currentVersion);

    for (const QString &statement : DataModel::model().indexStatements()) {
        // Takes the text between the first two double quotes: a statement beginning CREATE INDEX
        // "a_reads_b" would give a_reads_b. This relies on the index name being the first quoted
        // name in the statement.
        const QString name = statement.section(u'"', 1, 1);
        StoreFiles::executeBeside(file(), ("DROP INDEX \"" + name + "\"").toUtf8().constData());
    }
    EXPECT_EQ(StoreFiles::integerBeside(file(), countIndexes), 0);
    EXPECT_EQ(versionOf(file()), DataModel::currentVersion);
    EXPECT_EQ(upgrade(), std::nullopt);
    {
        // upgrade() has just reported nothing to do, so the indexes counted after this block can
        // only have come from opening the store. The block closes the store before that count.
        Store store(DataModel::model(), Store::Location::directory(directory()), upgrading());
        expectFilled(store);
    }
    EXPECT_EQ(StoreFiles::integerBeside(file(), countIndexes), expected);
}

class UpgradedVersions : public DataMigrationTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(UpgradedVersions, keep_every_row_fill_new_defaults_and_leave_a_named_copy)
{
    const int version = GetParam();
    const QString identifier = makeLibrary(version);
    const QByteArray before = readAll(file());

    const std::optional<QString> backup = upgrade();

    // For version 4 this gives "Library-v4-2025-03-14 093015.sqlite": the number is the version
    // the library had before the upgrade, and the time is Berlin time.
    const QString name = QStringLiteral("Library-v%1-2025-03-14 093015.sqlite").arg(version);
    ASSERT_EQ(backup, QDir(inData("Backups")).filePath(name));
    EXPECT_EQ(QDir(inData("Backups")).entryList(QDir::Files | QDir::Hidden), QStringList {name});
    EXPECT_EQ(readAll(*backup).size(), before.size());
    EXPECT_EQ(versionOf(*backup), version);
    EXPECT_EQ(versionOf(file()), DataModel::currentVersion);
    EXPECT_FALSE(QFile::exists(inData("Library-upgrading.sqlite")));

    Store store(DataModel::model(), Store::Location::directory(directory()), quiet());
    Context *context = store.viewContext();
    EXPECT_EQ(store.identifier(), identifier);
    // The two saves of fillDataMigration() are still there, and the upgrade has added no entry of
    // its own.
    EXPECT_EQ(store.fetchHistory({}).size(), 2);
    expectFilled(store);
    Record *document = context->fetch({"Document"}).value(0);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->int16Value(u"recurrenceEndCount"), 12);
    EXPECT_EQ(document->stringValue(u"madeBy"), "");
    const QList<Record *> businesses = context->fetch({"Business"});
    ASSERT_EQ(businesses.size(), 1);
    EXPECT_EQ(businesses[0]->stringValue(u"name"), "Brell");
    EXPECT_EQ(businesses[0]->stringValue(u"templateID"), "classic");
    EXPECT_EQ(businesses[0]->int16Value(u"reminderPaymentDays"), 7);
    EXPECT_EQ(businesses[0]->int16Value(u"lateFeeFromLevel"), 2);
    const QList<Record *> items = context->fetch({"CatalogItem"});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->int64Value(u"unitPriceMinorUnits"), 1250);
    // createdAt and taxRateID are not filled in for a version 1 item: after the upgrade they read
    // as no value and as a null UUID, unlike the attributes above that receive defaults.
    if (version == 1) {
        EXPECT_FALSE(items[0]->dateValue(u"createdAt").has_value());
        EXPECT_TRUE(items[0]->uuidValue(u"taxRateID").isNull());
    }

    // The upgraded library takes records of entities its old version lacked.
    Record *payment = context->insertNewObject("Payment");
    payment->setToOne(u"document", document);
    Record *client = context->insertNewObject("Client");
    store.save();
    // The new client must get an identity of its own. If the upgrade lost track of the ids already
    // in use, a new record could take that of the client carried over.
    EXPECT_NE(client->objectID(), document->toOne(u"client")->objectID());
    EXPECT_EQ(context->count({"Payment"}), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, UpgradedVersions, ::testing::Values(1, 4, 7),
    [](const auto &info) { return "v" + std::to_string(info.param); });

TEST_F(DataMigrationTest, nothing_to_do_without_a_file_for_an_empty_one_or_a_current_library)
{
    EXPECT_EQ(versionOf(file()), std::nullopt);
    EXPECT_EQ(upgrade(), std::nullopt);
    // Asking for the version and trying to upgrade must both leave the disk alone, so even the
    // folder may not appear.
    EXPECT_FALSE(QFile::exists(directory()));

    QDir().mkpath(directory());
    // A file of zero bytes counts as no library yet, whereas the text file among the refused
    // libraries has content and is rejected.
    writeAll(file(), QByteArray());
    EXPECT_EQ(upgrade(), std::nullopt);

    QFile::remove(file());
    makeLibrary(DataModel::currentVersion);
    const QByteArray before = readAll(file());
    EXPECT_EQ(versionOf(file()), DataModel::currentVersion);
    EXPECT_EQ(upgrade(), std::nullopt);
    EXPECT_EQ(readAll(file()), before);
    EXPECT_FALSE(QFile::exists(inData("Backups")));
}

// Each row damages a library in one of two ways: `sql` changes it in place, or `bytes` builds the
// content that replaces it. A row without `sql` must therefore set `bytes`, since the test calls
// it without checking.
struct RefusedLibraryRow
{
    const char *name;
    int version;
    const char *sql; // run on the library; null: the file is replaced by `bytes`
    // Selects the exception expected: DataMigration::Failure with exactly `message` when true, or
    // a StoreError whose text contains `message` when false.
    bool unknownVersion;
    const char *message;
    // Receives the path of the intact library, so the new content can be derived from the old. It
    // runs before the file is overwritten, because arguments are evaluated before writeAll() is
    // entered.
    QByteArray (*bytes)(const QString &path) = nullptr;
};

class RefusedLibraries : public DataMigrationTest,
                         public ::testing::WithParamInterface<RefusedLibraryRow>
{
};

TEST_P(RefusedLibraries, are_refused_and_left_byte_for_byte_as_they_were)
{
    const RefusedLibraryRow &row = GetParam();
    makeLibrary(row.version);
    if (row.sql)
        executeBeside(file(), row.sql);
    else
        writeAll(file(), row.bytes(file()));
    // Read after the damage is done: what must survive the refusal is the library as the upgrade
    // found it, not as makeLibrary() wrote it.
    const QByteArray before = readAll(file());

    try {
        upgrade();
        FAIL() << "upgraded";
    } catch (const DataMigration::Failure &failure) {
        EXPECT_TRUE(row.unknownVersion);
        EXPECT_EQ(failure.kind(), DataMigration::Failure::Kind::unknownVersion);
        EXPECT_EQ(failure.message(), row.message);
    } catch (const StoreError &error) {
        EXPECT_FALSE(row.unknownVersion);
        EXPECT_TRUE(error.message().contains(row.message)) << error.message().toStdString();
    }

    EXPECT_EQ(readAll(file()), before);
    // The library must be the folder's one entry, so a refusal may leave no Backups folder, log,
    // journal or half-made upgrade behind.
    EXPECT_EQ(QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"Library.sqlite"});
}

constexpr const char *newer = "This data was saved by a newer version of the app. Please update "
                              "the app to open it; your data hasn't been changed.";

constexpr const char *damaged = "is damaged and cannot be opened";

// The rows that record version 11 need the current version to stay below 11. Two rows show that
// the recorded number is judged before the layout: an extra column alone counts as damage, but the
// same column with version 11 is reported as newer data. In the same way, a version 4 layout
// marked 11 is reported as newer, while a version 7 layout marked 4 is damaged.
INSTANTIATE_TEST_SUITE_P(Table, RefusedLibraries,
    ::testing::Values(RefusedLibraryRow {"extra_column", 10,
                          "ALTER TABLE Client ADD COLUMN extra TEXT", false, damaged},
        RefusedLibraryRow {
            "extra_table", 4, "CREATE TABLE Extra (pk INTEGER PRIMARY KEY)", false, damaged},
        RefusedLibraryRow {"trigger", 4,
            "CREATE TRIGGER spy AFTER INSERT ON Client BEGIN DELETE FROM Document; END", false,
            damaged},
        RefusedLibraryRow {
            "view", 7, "CREATE VIEW Everything AS SELECT * FROM Client", false, damaged},
        RefusedLibraryRow {"recorded_version_older_than_layout", 7,
            "UPDATE Meta SET value = '4' WHERE key = 'modelVersion'", false, damaged},
        RefusedLibraryRow {"newer_version_with_a_new_column", 10,
            "ALTER TABLE Client ADD COLUMN extra TEXT; "
            "UPDATE Meta SET value = '11' WHERE key = 'modelVersion'",
            true, newer},
        RefusedLibraryRow {"recorded_version_newer", 4,
            "UPDATE Meta SET value = '11' WHERE key = 'modelVersion'", true, newer},
        RefusedLibraryRow {"another_application", 4,
            "UPDATE Meta SET value = 'Other' WHERE key = 'application'", false,
            "is not a Quillmoor library"},
        RefusedLibraryRow {"text_file", 4, nullptr, false, "is not a Quillmoor library",
            [](const QString &) {
                // 29 bytes repeated 64 times make 1856, well past the 100 bytes of an SQLite
                // header, so the file is refused for its content and not for being short.
                return QByteArray("Invoices 2024\nnot a database\n").repeated(64);
            }},
        RefusedLibraryRow {"index_root_page_zeroed", 4, nullptr, false, damaged,
            [](const QString &path) {
                return withZeroedIndexRoot(path, "Client");
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DataMigrationTest, a_leftover_upgrading_file_is_removed_first)
{
    makeLibrary(4);
    writeAll(inData("Library-upgrading.sqlite"), "half-written");
    writeAll(inData("Library-upgrading.sqlite-wal"), "log");
    QDir().mkpath(inData(".Library-upgrading_SUPPORT/external"));
    writeAll(inData(".Library-upgrading_SUPPORT/external/blob"), "data");

    // With the leftovers in place the upgrade must still succeed. The listing below includes
    // hidden entries, so the old support folder has to be gone as well as the file and its log.
    ASSERT_TRUE(upgrade().has_value());

    EXPECT_EQ(versionOf(file()), DataModel::currentVersion);
    const QStringList left
        = QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList({"Backups", "Library.sqlite"}));
}

TEST_F(DataMigrationTest, log_of_a_library_that_was_not_closed_is_carried_over)
{
    makeLibrary(4);
    const QString crashed = temporary.filePath("crashed");
    QDir().mkpath(crashed);
    {
        const ObjectModel model = DataModel::model(4);
        // Reopens the finished library and adds one more client. The files are copied while this
        // store is open, because the last connection to close normally moves the log into the file
        // and deletes it.
        Store store(model, Store::Location::directory(directory()), quiet());
        store.viewContext()->insertNewObject("Client")->setStringValue(u"name", "In the log");
        store.save();
        // What a crash leaves: the file and its log, never checkpointed.
        ASSERT_TRUE(QFile::copy(file(), QDir(crashed).filePath("Library.sqlite")));
        ASSERT_TRUE(QFile::copy(file() + "-wal", QDir(crashed).filePath("Library.sqlite-wal")));
    }
    const QString crashedFile = QDir(crashed).filePath("Library.sqlite");

    ASSERT_TRUE(DataMigration::upgradeIfNeeded(
        crashedFile, now, DataModel::model(), DataModel::olderModels(), berlin)
                    .has_value());

    EXPECT_FALSE(QFile::exists(crashedFile + "-wal"));
    Store store(DataModel::model(), Store::Location::directory(crashed), quiet());
    // One client comes from fillDataMigration() and one from the log. A count of 1 would mean that
    // the upgrade converted the main file without its log.
    EXPECT_EQ(store.viewContext()->count({"Client"}), 2);
}

struct FailureRow
{
    const char *name;
    const char *inTheWay; // a folder or file that blocks one step
    bool folder;
    // Tells whether the step that fails comes after the copy has been made: the copy is then
    // expected to stay, although the upgrade did not go through.
    bool copyKept;
    const char *message;
};

class FailuresMidWay : public DataMigrationTest, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(FailuresMidWay, leave_the_library_as_it_was)
{
    const FailureRow &row = GetParam();
    makeLibrary(4);
    const QByteArray before = readAll(file());
    // Each row puts the wrong kind of entry at a path the upgrade needs: a plain file where the
    // Backups folder belongs, or a folder where the converted library is to be written.
    if (row.folder)
        QDir().mkpath(inData(row.inTheWay));
    else
        writeAll(inData(row.inTheWay), "in the way");

    try {
        upgrade();
        FAIL() << "upgraded";
    } catch (const StoreError &error) {
        EXPECT_TRUE(error.message().startsWith(row.message)) << error.message().toStdString();
    }

    EXPECT_EQ(readAll(file()), before);
    EXPECT_EQ(versionOf(file()), 4);
    EXPECT_EQ(QFile::exists(inData("Backups/Library-v4-2025-03-14 093015.sqlite")), row.copyKept);
    EXPECT_FALSE(QFile::exists(inData("Library-upgrading.sqlite-wal")));
}

INSTANTIATE_TEST_SUITE_P(Table, FailuresMidWay,
    ::testing::Values(
        FailureRow {"backups_folder_cannot_be_made", "Backups", false, false, "The folder"},
        FailureRow {"conversion_fails", "Library-upgrading.sqlite", true, true,
            "Updating your data to this version failed, and nothing was changed. ("}),
    [](const auto &info) { return std::string(info.param.name); });

class KilledUpgrades : public DataMigrationTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(KilledUpgrades, leave_a_library_that_opens_whole_at_the_next_start)
{
    QStringList steps;
    makeLibrary(GetParam());
    // A first run without a crash collects the names of the steps; the loop then makes a fresh
    // library for each name and dies there. Steps added to the upgrade are covered without a
    // change here.
    upgrade([&steps](QStringView step) { steps.append(step.toString()); });
    // Guards the loop below, which would pass without testing anything if the hook were no longer
    // called.
    ASSERT_GE(steps.size(), 6);
    bool partialSeen = false;

    for (const QString &step : std::as_const(steps)) {
        SCOPED_TRACE(step.toStdString());
        QDir(directory()).removeRecursively();
        makeLibrary(GetParam());
        // The upgrade runs in a child, so the crash ends that process and leaves its files on disk
        // for this one to open.
        const int status = runInChild([&] {
            upgrade([&step](QStringView reached) {
                // Steps are matched by name, so a name reported twice would crash at its first
                // occurrence in both rounds, and the later point would go untested.
                if (reached == step)
                    crash();
            });
        });
        ASSERT_TRUE(killedByCrash(status)) << status;
        // This has to look before the store is opened: opening is expected to clear away partial
        // copies, as the check of the names in Backups shows.
        partialSeen = partialSeen || entries(inData("Backups")).join(' ').contains(".partial");

        Store store(DataModel::model(), Store::Location::directory(directory()), upgrading());

        expectFilled(store);
        EXPECT_EQ(versionOf(file()), DataModel::currentVersion);
        for (const QString &name : entries(inData("Backups")))
            EXPECT_TRUE(name.startsWith("Library-v") && name.endsWith(".sqlite"))
                << name.toStdString();
        EXPECT_FALSE(entries(directory()).join(' ').contains("upgrading"));
    }
    // At least one round must have died with a partial copy on disk; otherwise the checks that
    // such copies are cleaned up would have had nothing to find.
    EXPECT_TRUE(partialSeen);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledUpgrades, ::testing::Values(4, 7),
    [](const auto &info) { return "v" + std::to_string(info.param); });

class LeftByACrash : public DataMigrationTest, public ::testing::WithParamInterface<int>
{
protected:
    // Copies the library while a connection holds a large write transaction whose
    // pages already went into the file: the copy has a hot journal. Returns the
    // copy's folder.
    QString copyWithHotJournal(const QString &name)
    {
        // Leaves write-ahead logging, so that the transaction below writes its changes into the
        // main file and keeps the old pages in a -journal file.
        executeBeside(file(), "PRAGMA journal_mode = DELETE");
        const QString folder = temporary.filePath(name);
        QDir().mkpath(folder);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file().toUtf8().constData(), &db), SQLITE_OK);
        // The query inserts 401 rows, pk 1000 to 1400, each with a name of 2000 characters. That
        // is about 800 kB against a cache of 10 pages, so SQLite has to write changed pages to the
        // file before any commit. The transaction is left open on purpose.
        EXPECT_EQ(
            sqlite3_exec(db,
                "PRAGMA cache_size = 10; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 1400) INSERT INTO Client (pk, name) SELECT i, "
                "printf('%.2000c', 'x') FROM n;",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        EXPECT_TRUE(QFile::exists(file() + "-journal"));
        // Both files are copied while the transaction is open, since closing the connection undoes
        // it and removes the journal.
        for (const char *suffix : {"", "-journal"})
            EXPECT_TRUE(
                QFile::copy(file() + suffix, QDir(folder).filePath("Library.sqlite") + suffix));
        sqlite3_close(db); // rolls back
        // The path handed back is that of the copied library file, which the test passes on to
        // version() and readAll().
        return QDir(folder).filePath("Library.sqlite");
    }
};

TEST_P(LeftByACrash, a_hot_journal_is_rolled_back_and_nothing_else_changes)
{
    makeLibrary(GetParam());
    const QString checked = copyWithHotJournal("checked");
    // Two copies can be made in a row because each call rolls its transaction back before it
    // returns. One is given to version(), and the other to SQLite alone for comparison.
    const QString reference = copyWithHotJournal("reference");
    ASSERT_TRUE(QFile::exists(checked + "-journal"));
    // What SQLite itself makes of the crash: the journal rolled back.
    executeBeside(reference, "SELECT COUNT(*) FROM Client");
    ASSERT_FALSE(QFile::exists(reference + "-journal"));

    EXPECT_EQ(
        DataMigration::version(checked, DataModel::model(), DataModel::olderModels()), GetParam());

    EXPECT_EQ(readAll(checked), readAll(reference));
    EXPECT_EQ(entries(QFileInfo(checked).path()), QStringList {"Library.sqlite"});
    Store store(
        DataModel::model(), Store::Location::directory(QFileInfo(checked).path()), upgrading());
    expectFilled(store);
    // Only the client from fillDataMigration() is left; any of the 401 uncommitted rows would
    // raise the count.
    EXPECT_EQ(store.viewContext()->count({"Client"}), 1);
}

TEST_P(LeftByACrash, a_log_is_read_and_left_as_it_was)
{
    const QString crashed = temporary.filePath("crashed");
    QDir().mkpath(crashed);
    {
        const ObjectModel model = DataModel::model(GetParam());
        Store store(model, Store::Location::directory(directory()), quiet());
        // Filled here and not through makeLibrary(), because the store must still be open when its
        // file and log are copied.
        fillDataMigration(store);
        // What a crash leaves: the file and its log, never checkpointed.
        ASSERT_TRUE(QFile::copy(file(), QDir(crashed).filePath("Library.sqlite")));
        ASSERT_TRUE(QFile::copy(file() + "-wal", QDir(crashed).filePath("Library.sqlite-wal")));
    }
    const QString crashedFile = QDir(crashed).filePath("Library.sqlite");
    const QByteArray before = readAll(crashedFile);
    const QByteArray log = readAll(crashedFile + "-wal");
    ASSERT_FALSE(log.isEmpty());

    EXPECT_EQ(DataMigration::version(crashedFile, DataModel::model(), DataModel::olderModels()),
        GetParam());

    EXPECT_EQ(readAll(crashedFile), before);
    // Finding the version must not move the log into the file or shorten it. The rows are then
    // expected when a store opens the same folder, with an upgrade for version 4 and without one
    // for the current version.
    EXPECT_EQ(readAll(crashedFile + "-wal"), log);
    Store store(DataModel::model(), Store::Location::directory(crashed), upgrading());
    expectFilled(store);
}

INSTANTIATE_TEST_SUITE_P(Table, LeftByACrash, ::testing::Values(4, DataModel::currentVersion),
    [](const auto &info) { return "v" + std::to_string(info.param); });

TEST_F(DataMigrationTest, the_upgraded_library_and_its_copy_are_private_to_their_owner)
{
    makeLibrary(4);
    ASSERT_TRUE(QFile::setPermissions(
        file(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // The library now has mode 0644, and a umask of 022 would let an ordinary new file have 0644
    // too. Mode 0600 can thus come neither from copying permissions nor from the umask. The old
    // umask is put back before the first ASSERT, which could leave the test early.
    const mode_t before = ::umask(022);

    const std::optional<QString> backup = upgrade();

    ::umask(before);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(modeOf(*backup), 0600);
    EXPECT_EQ(modeOf(file()), 0600);
}

TEST_F(DataMigrationTest, a_pipe_at_the_library_path_is_refused_at_once)
{
    QDir().mkpath(directory());
    ASSERT_EQ(::mkfifo(file().toUtf8().constData(), 0600), 0);

    // A child, so that blocking on the pipe fails the test instead of hanging it.
    const int status = runInChild([this] {
        // The exit code carries the result to the parent: 0 for the expected message, 2 for
        // another StoreError, 3 if the store opened. _exit() skips destructors, so the child does
        // not delete the temporary folder it shares with the parent.
        try {
            Store store(DataModel::model(), Store::Location::directory(directory()), upgrading());
        } catch (const StoreError &error) {
            ::_exit(error.message().endsWith("is a named pipe, not a library file.") ? 0 : 2);
        }
        ::_exit(3);
    });

    EXPECT_TRUE(ChildProcess::exitedNormally(status)) << status;
}

TEST_F(DataMigrationTest, copies_made_in_the_same_second_keep_distinct_names)
{
    makeLibrary(4);
    const std::optional<QString> first = upgrade();
    // Clears the old library so that makeLibrary() starts afresh, while the first copy stays in
    // Backups. As `now` is fixed, the second upgrade arrives at the same name and has to add " 2"
    // to it.
    DataMigration::removeStoreFiles(file());
    makeLibrary(4);

    const std::optional<QString> second = upgrade();

    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->endsWith("/Library-v4-2025-03-14 093015 2.sqlite"))
        << second->toStdString();
    // The first copy must still be readable as version 4, so the second may not have replaced it.
    EXPECT_EQ(versionOf(*first), 4);
    EXPECT_EQ(versionOf(*second), 4);
}

TEST_F(DataMigrationTest, remove_store_files_deletes_the_companions_and_ignores_what_is_missing)
{
    QDir().mkpath(inData(".Library_SUPPORT"));
    for (const char *name : {"Library.sqlite", "Library.sqlite-wal", "Library.sqlite-shm",
             "Library.sqlite-journal", ".Library_SUPPORT/blob", "Other.sqlite"})
        writeAll(inData(name), "x");

    DataMigration::removeStoreFiles(file());
    // The second call finds nothing left to delete and must return without throwing. Other.sqlite
    // stays through both calls, as it does not belong to the library named.
    DataMigration::removeStoreFiles(file());

    EXPECT_EQ(QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"Other.sqlite"}));
}

TEST_F(DataMigrationTest, a_store_opened_with_the_upgrade_hook_works_on_an_older_library)
{
    makeLibrary(4);

    Store store(DataModel::model(), Store::Location::directory(directory()), upgrading());

    // The path returned by the upgrade hook is available from the store afterwards, so whoever
    // opens the store can tell that an upgrade took place and where the copy lies.
    ASSERT_TRUE(store.upgradeBackup().has_value());
    EXPECT_TRUE(QFile::exists(*store.upgradeBackup()));
    EXPECT_EQ(store.viewContext()->count({"Client"}), 1);
    store.viewContext()->insertNewObject("TimeEntry");
    store.save();
    EXPECT_EQ(store.viewContext()->count({"TimeEntry"}), 1);
}

} // namespace
