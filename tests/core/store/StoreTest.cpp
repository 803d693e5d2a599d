/*
 * Runs a SQLite-backed record store through creation, saving, refusal, damage and sharing, with
 * real files in a temporary folder except where a test asks for memory only. Records are changed
 * through a Context and saved, and the outcome is read back from the store, through a second
 * SQLite connection, or as raw bytes, so what is on disk can be told apart from what the store
 * holds in memory. Faults are planted from outside with SQL, triggers, overwritten bytes or killed
 * child processes. Scope matters throughout: a block that ends closes its store, and that decides
 * whether a log file still exists beside the library.
 */
#include "core/store/Store.h"

#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using ChildProcess::crash;
using ChildProcess::killedByCrash;
using ChildProcess::runInChild;
using StoreFiles::executeBeside;
using StoreFiles::integerBeside;
using StoreFiles::modeOf;
using StoreFiles::readAll;
using StoreFiles::rowsBeside;
using StoreFiles::withZeroedIndexRoot;
using StoreFiles::writeAll;

// GoogleTest builds a new fixture for each test, so tests share no library. The nested folder does
// not exist at the start: either the store makes it, or the test calls mkpath() first to plant
// files there.
class StoreTest : public ::testing::Test
{
protected:
    QTemporaryDir temporary;
    QString directory() const { return temporary.filePath("data/nested"); }
    QString file() const { return QDir(directory()).filePath("Library.sqlite"); }
    // Hidden entries are included so that any side file left next to the library shows up in a
    // comparison. Only names are returned, and a missing folder gives an empty list.
    QStringList entries() const
    {
        return QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // With this interval the two-store tests still receive remoteChange from a processEvents()
    // call, so none of them has to wait for time to pass.
    Store::Options quiet() const
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return options;
    }
};

TEST_F(StoreTest, opening_creates_the_folder_and_a_library_that_keeps_its_data)
{
    QString identifier;
    {
        // The block closes this store before the second one opens, so the values checked below can
        // only have come from the file.
        Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
        EXPECT_TRUE(QFile::exists(file()));
        EXPECT_FALSE(store.upgradeBackup().has_value());
        EXPECT_EQ(store.viewContext()->name(), "view");
        EXPECT_EQ(store.viewContext()->transactionAuthor(), "app");
        Record *client = store.viewContext()->insertNewObject("Client");
        client->setStringValue(u"name", "Kept");
        // The record is not saved yet and has only a temporary ID, and such a record has no record
        // name.
        EXPECT_FALSE(store.recordName(client->objectID()).has_value());
        store.save();
        identifier = store.identifier();
    }

    Store again(TestModel::model(), Store::Location::directory(directory()), quiet());

    EXPECT_EQ(again.identifier(), identifier);
    const QList<Record *> clients = again.viewContext()->fetch({"Client"});
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0]->stringValue(u"name"), "Kept");
}

TEST_F(StoreTest, save_without_changes_writes_nothing)
{
    Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
    // File and log are compared together because a commit in WAL mode may reach only the -wal file
    // at first. A missing log reads as empty bytes, so the sum works with or without one.
    const QByteArray before = readAll(file()) + readAll(file() + "-wal");

    store.save();

    EXPECT_EQ(readAll(file()) + readAll(file() + "-wal"), before);
    // A default token means that no history has been written, so the empty save did not record a
    // transaction either.
    EXPECT_EQ(store.currentHistoryToken(), HistoryToken {});
}

TEST_F(StoreTest, in_memory_store_starts_empty_and_writes_no_file)
{
    // A memory store has no folder of its own, so a file written by mistake under a bare name
    // would land in the current directory.
    const QString before = QDir::currentPath();
    {
        Store first(TestModel::model(), Store::Location::inMemory());
        first.viewContext()->insertNewObject("Client");
        first.save();
    }
    Store second(TestModel::model(), Store::Location::inMemory());

    EXPECT_EQ(second.viewContext()->count({"Client"}), 0);
    EXPECT_TRUE(second.filePath().isEmpty());
    EXPECT_FALSE(second.upgradeBackup().has_value());
    EXPECT_FALSE(QFile::exists(QDir(before).filePath("Library.sqlite")));
}

TEST_F(StoreTest, object_ids_come_back_from_their_uri_text_of_this_store_only)
{
    Store store(TestModel::model(), Store::Location::inMemory());
    Store other(TestModel::model(), Store::Location::inMemory());
    Record *pending = store.viewContext()->insertNewObject("Client");
    // Copied before the save, because afterwards the record answers with its permanent ID. The old
    // ID must stay usable: its text still parses, and canonical() leads from it to the permanent
    // one.
    const ObjectID temporary = pending->objectID();
    store.save();
    const ObjectID permanent = pending->objectID();
    const QString text = permanent.uriRepresentation();

    EXPECT_EQ(store.managedObjectID(text), permanent);
    EXPECT_EQ(store.canonical(*store.managedObjectID(temporary.uriRepresentation())), permanent);
    // The same pointer comes back, not an equal copy: a context keeps one Record for an object
    // across the save that changes its ID.
    EXPECT_EQ(store.viewContext()->existingObject(*store.managedObjectID(text)), pending);
    EXPECT_FALSE(other.managedObjectID(text)) << "another store's object";
    // For a text ending in "/p1" the prefix ends at the slash, so the cases below become "/p",
    // "/p-1", "/q1" and so on, each wrong in its last part only.
    const QString prefix = text.left(text.lastIndexOf(u'/') + 1);
    // "p-1", "p+1" and "p 1" matter because a plain conversion such as QString::toLongLong accepts
    // a sign and surrounding spaces. The parser must insist on digits alone, or several texts
    // would name one object.
    for (const QString &bad : {QString(), prefix + "p", prefix + "p-1", prefix + "p+1",
             prefix + "q1", prefix + "p 1", QString(text).replace("Client", "Nothing"),
             text + "/extra"})
        EXPECT_FALSE(store.managedObjectID(bad)) << qPrintable(bad);
}

// One way for a file to be unusable. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct RefusedRow
{
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture. It may create files at
    // the path while it works, but what counts is the bytes it returns.
    QByteArray (*make)(const QString &path);
    // A part of the expected message, not the whole, since the full text also names the file.
    const char *message;
};

class RefusedFiles : public StoreTest, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(RefusedFiles, are_refused_with_a_clear_error_and_left_untouched)
{
    // Some rows open SQLite on the path directly, and SQLite does not create missing folders.
    QDir().mkpath(directory());
    const QByteArray bytes = GetParam().make(file());
    // Truncates whatever make() left at the path, so the file holds exactly the bytes that are
    // compared after the refusal.
    writeAll(file(), bytes);

    try {
        Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
        FAIL() << "opened";
    } catch (const StoreError &error) {
        EXPECT_TRUE(error.message().contains(GetParam().message)) << error.message().toStdString();
    }

    // Refusal must be free of side effects: the same bytes, and no log, journal or half-made
    // library beside them.
    EXPECT_EQ(readAll(file()), bytes);
    EXPECT_EQ(entries(), QStringList {"Library.sqlite"});
}

// Makes a library with one client and returns it as a single self-contained file, which also stays
// at the path. The store chooses the file name itself, so the path must end in Library.sqlite.
QByteArray validLibrary(const QString &path)
{
    {
        Store store(TestModel::model(), Store::Location::directory(QFileInfo(path).path()));
        store.viewContext()->insertNewObject("Client");
        store.save();
    }
    // Leaving WAL mode moves the log into the main file and deletes it, so the returned bytes hold
    // everything. SQLite allows the switch only when no other connection is open, which is why the
    // store is closed first.
    executeBeside(path, "PRAGMA journal_mode = DELETE");
    return readAll(path);
}

// The rows run from a file that is no database to a sound database with the wrong layout, so each
// needs a different check to catch it.
INSTANTIATE_TEST_SUITE_P(Table, RefusedFiles,
    ::testing::Values(RefusedRow {"text_file",
                          [](const QString &) {
                              // 29 bytes repeated 64 times give 1856, well beyond SQLite's
                              // 100-byte header, so the refusal rests on the content and not on a
                              // short read.
                              return QByteArray("Invoices 2024\nnot a database\n").repeated(64);
                          },
                          "is not a Quillmoor library"},
        RefusedRow {"other_sqlite_database",
            [](const QString &path) {
                // SQLite itself opens this file without complaint, so the store has to recognise
                // by its content that it is not one of its own.
                executeBeside(
                    path, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')");
                return readAll(path);
            },
            "is not a Quillmoor library"},
        RefusedRow {"damaged_library",
            [](const QString &path) {
                // Bytes 0 to 99 stay intact, so the file still passes as SQLite and must be
                // reported as damaged, not as something foreign. Bytes 100 to 399 cover the start
                // of the schema's b-tree page.
                QByteArray bytes = validLibrary(path);
                // Scribble over the schema page after the file header.
                for (int i = 100; i < 400; ++i)
                    bytes[i] = char(0xA5);
                return bytes;
            },
            "is damaged"},
        RefusedRow {"index_root_page_zeroed",
            [](const QString &path) {
                {
                    // The store must be closed before the bytes are taken: closing the last
                    // connection moves the log into the main file, and only that file is read.
                    Store store(
                        TestModel::model(), Store::Location::directory(QFileInfo(path).path()));
                    for (int i = 0; i < 50; ++i)
                        store.viewContext()->insertNewObject("Client");
                    store.save();
                }
                // Reading the table alone would never touch this page, so opening has to examine
                // indexes as well. Pages count from 1: a root page of 5 with 4096-byte pages would
                // blank bytes 16384 to 20479.
                return withZeroedIndexRoot(path, "Client");
            },
            "is damaged"},
        RefusedRow {"library_missing_a_column",
            [](const QString &path) {
                // Called for the file it leaves at the path; the returned bytes would predate the
                // dropped column.
                validLibrary(path);
                // The result is still a sound database with the right tables, so only a comparison
                // of the columns finds the difference.
                executeBeside(path, "ALTER TABLE Client DROP COLUMN number");
                return readAll(path);
            },
            "does not have the expected layout"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, pipes_and_folders_at_the_library_path_are_refused_at_once)
{
    for (const char *kind : {"pipe", "folder"}) {
        // Clears the previous round's pipe before the folder is made. In the first round there is
        // nothing to remove, which does no harm.
        QDir(directory()).removeRecursively();
        QDir().mkpath(directory());
        // Compared as std::string because == on two char pointers would compare addresses.
        if (kind == std::string("pipe"))
            ASSERT_EQ(::mkfifo(file().toUtf8().constData(), 0600), 0);
        else
            QDir().mkpath(file());

        // A child, so that a store blocking on the pipe fails the test instead of hanging it.
        const int status = runInChild([this, kind] {
            // The exit code tells the outcomes apart: 0 for the exact message, 2 for another
            // message, 3 if the store opened. ::_exit runs no destructors, so the child does not
            // delete the fixture's temporary folder, which the parent still uses.
            try {
                Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
            } catch (const StoreError &error) {
                const QString expected
                    = QStringLiteral("“%1” is %2, not a library file.")
                          .arg(file(),
                              kind == std::string("pipe") ? QStringLiteral("a named pipe")
                                                          : QStringLiteral("a folder"));
                ::_exit(error.message() == expected ? 0 : 2);
            }
            ::_exit(3);
        });

        EXPECT_TRUE(ChildProcess::exitedNormally(status)) << kind << " " << status;
    }
}

TEST_F(StoreTest, a_library_killed_at_any_step_of_its_making_opens_at_the_next_start)
{
    // A first, undisturbed creation collects the names of its steps. The loop below then kills one
    // creation at each of them, so a newly added step is covered without changing this test.
    QStringList steps;
    {
        Store::Options options = quiet();
        options.creationStep = [&steps](QStringView step) {
            steps.append(step.toString());
        };
        Store store(TestModel::model(), Store::Location::directory(directory()), options);
    }
    // Keeps the test from passing with an empty or nearly empty loop if the steps were no longer
    // reported.
    ASSERT_GE(steps.size(), 4);

    for (const QString &step : std::as_const(steps)) {
        SCOPED_TRACE(step.toStdString());
        // Each round starts without a library, since the steps are reported while one is being
        // made.
        QDir(directory()).removeRecursively();
        const int status = runInChild([&] {
            Store::Options options = quiet();
            options.creationStep = [&step](QStringView reached) {
                if (reached == step)
                    crash();
            };
            Store store(TestModel::model(), Store::Location::directory(directory()), options);
        });
        // Also proves that the step was reached again: a child that never met it would end
        // normally and fail here.
        ASSERT_TRUE(killedByCrash(status)) << status;

        Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
        store.viewContext()->insertNewObject("Client");
        store.save();

        // Exactly the row just inserted: the interrupted creation contributed no rows, and the
        // recovered library accepts a save.
        EXPECT_EQ(store.viewContext()->count({"Client"}), 1);
        EXPECT_FALSE(entries().join(' ').contains("creating")) << entries().join(' ').toStdString();
    }
}

TEST_F(StoreTest, leftovers_of_an_unfinished_library_are_removed_and_a_new_one_is_made)
{
    QDir().mkpath(directory());
    // A header page with the journal of a switch to WAL that never finished.
    writeAll(QDir(directory()).filePath("Library-creating.sqlite"), QByteArray(4096, 'x'));
    writeAll(QDir(directory()).filePath("Library-creating.sqlite-journal"), QByteArray(512, 'j'));
    writeAll(QDir(directory()).filePath("Library-creating.sqlite-wal"), QByteArray(32, 'w'));
    // What older releases began a library with.
    writeAll(file(), QByteArray());

    {
        // The empty file at the library's own path counts as a library not yet begun, unlike the
        // text file that RefusedFiles expects to be rejected.
        Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
        store.viewContext()->insertNewObject("Client");
        store.save();
    }

    // Checked after the store has closed, when its own -wal and -shm files are gone too, so any
    // further name would be a leftover.
    EXPECT_EQ(entries(), QStringList {"Library.sqlite"});
    EXPECT_EQ(integerBeside(file(), "SELECT COUNT(*) FROM Client"), 1);
}

TEST_F(StoreTest, a_new_library_and_its_log_are_private_to_their_owner)
{
    // Under this mask a file created with the usual mode 0666 would become 0644, so the 0600
    // expected below has to come from the store. The mask belongs to the whole process and is
    // therefore put back.
    const mode_t before = ::umask(022);

    // Stays open until the end of the test because the -wal and -shm files vanish when the last
    // connection closes. modeOf() returns -1 for a missing file, so the checks also require that
    // both exist.
    Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
    store.viewContext()->insertNewObject("Client");
    store.save();

    ::umask(before);
    EXPECT_EQ(modeOf(file()), 0600);
    EXPECT_EQ(modeOf(file() + "-wal"), 0600);
    EXPECT_EQ(modeOf(file() + "-shm"), 0600);
}

TEST_F(StoreTest, a_session_that_met_a_damaged_file_saves_nothing_more)
{
    Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
    store.viewContext()->insertNewObject("Client");
    store.save();
    // Another program points the client table at its own index page.
    const qint64 version = integerBeside(file(), "PRAGMA schema_version");
    // The table's entry now leads to an index page, whose type does not fit a table, so SQLite
    // reports corruption on reading it. Raising schema_version, say from 12 to 13, makes
    // connections that are already open reload the schema; otherwise they would go on using the
    // old root page.
    const QByteArray damage
        = "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM "
          "sqlite_master WHERE type = 'index' AND tbl_name = 'Client' ORDER BY name LIMIT 1) "
          "WHERE type = 'table' AND name = 'Client'; PRAGMA writable_schema = OFF; "
          "PRAGMA schema_version = "
        + QByteArray::number(version + 1);
    executeBeside(file(), damage.constData());
    // A context other than the view meets the damage, so the view's refused save below shows that
    // the state belongs to the whole store.
    std::unique_ptr<Context> reader = store.newContext();
    EXPECT_THROW(reader->fetch({"Client"}), StoreError);
    // Released before the bytes are recorded, so that closing it cannot alter the files between
    // the two readings.
    reader.reset();
    const QByteArray before = readAll(file()) + readAll(file() + "-wal");

    // A Document, whose table was not touched: the save is refused because damage was met earlier,
    // not because it runs into the bad page itself.
    store.viewContext()->insertNewObject("Document");
    try {
        store.save();
        FAIL() << "saved";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The library file “%1” is damaged and cannot be opened.").arg(file()));
    }

    EXPECT_EQ(readAll(file()) + readAll(file() + "-wal"), before);
    // The refused changes are not thrown away; they stay pending in the context.
    EXPECT_TRUE(store.viewContext()->hasChanges());
}

// Once damage was met, or the check refused saves, closing folds nothing into the file: the
// commits its log holds stay there.
TEST_F(StoreTest, a_store_that_met_damage_closes_without_writing_into_the_file)
{
    // The two routes into the refusing state. Both must end in the same behaviour on closing, so
    // they share the checks.
    struct Way
    {
        const char *name;
        bool statementMetDamage;
    };
    for (const Way &way :
        {Way {"a statement met a damaged page", true}, Way {"the check refused saves", false}}) {
        SCOPED_TRACE(way.name);
        QDir(directory()).removeRecursively();
        QByteArray before;
        {
            Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
            store.viewContext()->insertNewObject("Client");
            store.save();
            if (way.statementMetDamage) {
                // Another program points the client table at a page of its index.
                const QByteArray damage
                    = "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT "
                      "rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Client' "
                      "ORDER BY name LIMIT 1) WHERE type = 'table' AND name = 'Client'; PRAGMA "
                      "writable_schema = OFF; PRAGMA schema_version = "
                    + QByteArray::number(integerBeside(file(), "PRAGMA schema_version") + 1);
                executeBeside(file(), damage.constData());
                // The temporary context is destroyed at the end of this statement, before the file
                // is read.
                EXPECT_THROW(store.newContext()->fetch({"Client"}), StoreError);
            } else {
                store.refuseWrites();
            }
            ASSERT_TRUE(store.refusesWrites());
            // Read while the store is open and its commits are still in the log. The store closes
            // at the end of this block, which is where SQLite would normally copy the log into the
            // file and delete it.
            before = readAll(file());
        }

        // Only the main file is compared; the log is checked for existence, since keeping it is
        // what preserves the commits.
        EXPECT_EQ(readAll(file()), before);
        EXPECT_TRUE(QFile::exists(file() + "-wal")) << "the log is kept";
    }
}

TEST_F(StoreTest, upgrade_runs_before_opening_an_existing_file)
{
    {
        // Created and closed at once, just so that the next opening finds an existing file.
        Store create(TestModel::model(), Store::Location::directory(directory()), quiet());
    }
    QString seen;
    Store::Options options = quiet();
    // The callback receives the full path of the library. The path it returns names no real file
    // here: the store only hands it on through upgradeBackup().
    options.upgrade = [&seen](const QString &path) -> std::optional<QString> {
        seen = path;
        return QStringLiteral("/backups/Library-v2.sqlite");
    };

    Store store(TestModel::model(), Store::Location::directory(directory()), options);

    EXPECT_EQ(seen, file());
    EXPECT_EQ(store.upgradeBackup(), QStringLiteral("/backups/Library-v2.sqlite"));
}

TEST_F(StoreTest, failed_save_throws_and_keeps_the_changes_pending)
{
    Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
    Context *view = store.viewContext();
    Record *client = view->insertNewObject("Client");
    client->setStringValue(u"name", "Pending");
    // A trigger lives in the file, so it also fires for the store's connection. ABORT makes the
    // insert fail in the middle of the save, after the store has begun to write.
    executeBeside(file(),
        "CREATE TRIGGER full BEFORE INSERT ON Client "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

    EXPECT_THROW(store.save(), StoreError);

    EXPECT_TRUE(view->hasChanges());
    // A permanent ID may be given out only once the row is committed; otherwise callers could hold
    // an ID for a row that does not exist.
    EXPECT_TRUE(client->objectID().isTemporaryID());
    EXPECT_EQ(store.currentHistoryToken(), HistoryToken {});
    executeBeside(file(), "DROP TRIGGER full");
    // Nothing is set again before the retry, so this save succeeds with the changes kept from the
    // failed one.
    store.save();
    EXPECT_FALSE(view->hasChanges());
    EXPECT_FALSE(client->objectID().isTemporaryID());
}

// A Meta row set in a context is written by its next save, in the same transaction as its
// records: a save that fails writes neither and keeps both pending, a save with nothing else
// writes it alone, and a rollback forgets it.
TEST_F(StoreTest, a_meta_value_is_saved_with_the_records_of_the_same_save_or_not_at_all)
{
    Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
    Context *view = store.viewContext();
    const QString key = QStringLiteral("work");
    view->insertNewObject("Client")->setStringValue(u"name", QStringLiteral("Pending"));
    view->setMetaValue(key, QStringLiteral("one client"));
    // The trigger blocks only Client rows. The Meta row could be written by itself, so its absence
    // afterwards shows that both share one transaction.
    executeBeside(file(),
        "CREATE TRIGGER full BEFORE INSERT ON Client "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

    EXPECT_THROW(store.save(), StoreError);

    EXPECT_EQ(store.metaValue(key), std::nullopt);
    EXPECT_EQ(integerBeside(file(), "SELECT COUNT(*) FROM Meta WHERE key = 'work'"), 0);
    executeBeside(file(), "DROP TRIGGER full");
    store.save();
    EXPECT_EQ(store.metaValue(key), QStringLiteral("one client"));
    EXPECT_EQ(integerBeside(file(), "SELECT COUNT(*) FROM Client"), 1);

    view->setMetaValue(key, QStringLiteral("changed"));
    // Two values set for one key before a save: the later one wins.
    view->setMetaValue(key, QStringLiteral("changed again"));
    EXPECT_FALSE(view->hasChanges()) << "a Meta value is no change of a record";
    store.save();
    EXPECT_EQ(store.metaValue(key), QStringLiteral("changed again"));

    // nullopt stands for removing the row. The rollback drops that pending removal, so the save
    // after it leaves the old value; the same call further down, without a rollback, does remove
    // it.
    view->setMetaValue(key, std::nullopt);
    view->rollback();
    store.save();
    EXPECT_EQ(store.metaValue(key), QStringLiteral("changed again"));

    view->setMetaValue(key, std::nullopt);
    store.save();
    EXPECT_EQ(store.metaValue(key), std::nullopt);
    // The one transaction is from the save that wrote the client; the later saves added none.
    EXPECT_EQ(integerBeside(file(), "SELECT COUNT(*) FROM HistoryTransaction"), 1)
        << "a save of Meta values alone wrote history";
}

// A save of many new records makes the tables' indexes anew from all rows at once.
TEST_F(StoreTest, a_save_of_many_new_records_leaves_the_rows_indexes_and_history_of_small_saves)
{
    // Builds the same library with a chosen number of documents per save. The store is closed when
    // the lambda returns, so the path it gives leads to a finished file.
    const auto fill = [this](const QString &name, int perSave) {
        const QString folder = temporary.filePath(name);
        Store store(TestModel::model(), Store::Location::directory(folder), quiet());
        Context *view = store.viewContext();
        // An entity that already has rows has its keys' maximum read before the bulk insert.
        view->insertNewObject("Document")->setStringValue(u"number", QStringLiteral("First"));
        store.save();
        Record *client = nullptr;
        for (int i = 0; i < 1500; ++i) {
            // Makes a client at i = 0, 100, up to 1400, so 15 clients with 100 documents each. Key
            // 3 is the one made at i = 200, and it owns the documents 200 to 299.
            if (i % 100 == 0) {
                client = view->insertNewObject("Client");
                client->setStringValue(u"name", QStringLiteral("Client %1").arg(i));
            }
            Record *document = view->insertNewObject("Document");
            // The numbers fall while the keys rise, from N-1500 down to N-1, so sorting by number
            // and sorting by key give different orders.
            document->setStringValue(u"number", QStringLiteral("N-%1").arg(1500 - i));
            document->setToOne(u"client", client);
            // With 1500 this is true once, at i = 1499; with 100 it is true 15 times, first at i =
            // 99.
            if ((i + 1) % perSave == 0)
                store.save();
        }
        // Both sizes divide 1500, so nothing is pending here and the call adds no transaction;
        // another size would have its remainder saved by it.
        store.save();
        return QDir(folder).filePath("Library.sqlite");
    };
    const QString bulk = fill(QStringLiteral("bulk"), 1500);
    const QString small = fill(QStringLiteral("small"), 100);

    // The schema query shows that rebuilt indexes have the same names and SQL, and INDEXED BY
    // makes SQLite read through the index instead of the table. The history query leaves out the
    // transaction, because the number of saves differs by design.
    for (const char *sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
             "SELECT pk, name FROM Client ORDER BY pk",
             "SELECT pk, number, client_pk FROM Document ORDER BY pk",
             "SELECT pk, number FROM Document INDEXED BY Document_client_pk "
             "WHERE client_pk = 3 ORDER BY pk",
             "SELECT entity, entityPk, changeType, updatedProperties FROM HistoryChange "
             "ORDER BY entity, entityPk"}) {
        EXPECT_EQ(rowsBeside(bulk, sql), rowsBeside(small, sql)) << sql;
    }
    EXPECT_EQ(
        rowsBeside(bulk, "SELECT COUNT(*) FROM Document WHERE client_pk = 3"), QStringList {"100"});
    // integrity_check also verifies that the index entries match the table rows, which comparing
    // query results alone would not fully show.
    EXPECT_EQ(rowsBeside(bulk, "PRAGMA integrity_check"), QStringList {"ok"});
    // One transaction for the first document and one for all the rest.
    EXPECT_EQ(rowsBeside(bulk, "SELECT COUNT(*) FROM HistoryTransaction"), QStringList {"2"});
}

// A save of many new records that fails before, while or after their tables' indexes are made
// anew, or that its participant refuses, leaves the file as it was, indexes included, and
// keeps its changes for the next save.
TEST_F(StoreTest, a_failed_save_of_many_new_records_leaves_the_file_as_it_was)
{
    struct Case
    {
        // Also names the case's folder, so every case works on a library of its own.
        const char *name;
        // A trigger that fails the save, or none for a participant that refuses it.
        const char *trigger;
    };
    // One document exists already, so the new ones get keys 2 to 1501. In key order the first
    // trigger fires at 1401, after 1399 new rows went in. The second lets the rows through and
    // stops at their history.
    const Case cases[] = {
        {"while_the_rows_are_written",
            "CREATE TRIGGER fault BEFORE INSERT ON Document WHEN NEW.pk > 1400 "
            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"},
        {"while_the_history_is_written",
            "CREATE TRIGGER fault BEFORE INSERT ON HistoryChange WHEN NEW.entity = 'Document' "
            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"},
        {"refused_by_the_participant", nullptr},
    };
    // Everything a failed save could leave behind: schema and indexes, rows, stored key maxima and
    // history. The maxima are included because keys taken for rows that were undone must not stay
    // used up in the file.
    const char *const state[] = {
        "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
        "SELECT pk, number, client_pk FROM Document ORDER BY pk",
        "SELECT pk, name FROM Client ORDER BY pk",
        "SELECT entity, maximum FROM PrimaryKey ORDER BY entity",
        "SELECT COUNT(*) FROM HistoryTransaction",
        "SELECT entity, entityPk, changeType FROM HistoryChange ORDER BY pk",
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = temporary.filePath(QString::fromLatin1(c.name));
        const QString path = QDir(folder).filePath("Library.sqlite");
        Store store(TestModel::model(), Store::Location::directory(folder), quiet());
        Context *view = store.viewContext();
        // Rows already there: the bulk insert starts after a stored key maximum.
        Record *client = view->insertNewObject("Client");
        client->setStringValue(u"name", QStringLiteral("Kept"));
        view->insertNewObject("Document")->setToOne(u"client", client);
        store.save();
        for (int i = 0; i < 1500; ++i) {
            Record *document = view->insertNewObject("Document");
            document->setStringValue(u"number", QStringLiteral("N-%1").arg(i));
            document->setToOne(u"client", client);
        }
        if (c.trigger)
            executeBeside(path, c.trigger);
        else
            store.setSaveParticipant([](const QString &, const ChangeSet &) {
                // A participant refuses a save by throwing, and the error reaches the caller of
                // save().
                throw StoreError(QStringLiteral("The disk is full."));
            });
        // Taken after the trigger is created, since the trigger is itself listed in sqlite_master.
        QList<QStringList> before;
        for (const char *sql : state)
            before.append(rowsBeside(path, sql));

        EXPECT_THROW(store.save(), StoreError);

        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(rowsBeside(path, state[i]), before[i]) << state[i];
        EXPECT_TRUE(view->hasChanges());

        if (c.trigger)
            executeBeside(path, "DROP TRIGGER fault");
        // Clears the refusing participant; in the trigger cases none was set and this changes
        // nothing.
        store.setSaveParticipant(nullptr);
        store.save();
        EXPECT_EQ(rowsBeside(path, "PRAGMA integrity_check"), QStringList {"ok"});
        // The 1500 new documents plus the one saved before, counted through the index, so an index
        // left incomplete would give a smaller number.
        EXPECT_EQ(integerBeside(path,
                      "SELECT COUNT(*) FROM Document INDEXED BY Document_client_pk "
                      "WHERE client_pk = 1"),
            1501);
        // One client, its first document and 1500 more. The failed attempt left no entries, and
        // pointing documents at the client records no change of the client.
        EXPECT_EQ(integerBeside(path, "SELECT COUNT(*) FROM HistoryChange"), 1502);
    }
}

TEST_F(StoreTest, two_stores_on_one_file_see_each_others_saves_as_remote_changes)
{
    Store mine(TestModel::model(), Store::Location::directory(directory()), quiet());
    Store other(TestModel::model(), Store::Location::directory(directory()), quiet());
    QSignalSpy mineSpy(&mine, &Store::remoteChange);
    QSignalSpy otherSpy(&other, &Store::remoteChange);
    const HistoryToken start = mine.currentHistoryToken();

    std::unique_ptr<Context> writer = other.newContext();
    // The default author is "app", as for the other store. A different name is needed for this
    // change to get past the filter on "app" below.
    writer->setTransactionAuthor("other computer");
    writer->insertNewObject("Client")->setStringValue(u"name", "From elsewhere");
    writer->save();

    // A fetch reads the file, so the row is visible before any notification has been handled or
    // merged.
    const QList<Record *> seen = mine.viewContext()->fetch({"Client"});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0]->stringValue(u"name"), "From elsewhere");
    // The signal is delivered from the event loop, so the spies are read only after it has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(mineSpy.count(), 1);
    // A store does not announce its own saves as remote.
    EXPECT_EQ(otherSpy.count(), 0);

    // The name in the filter is the author to leave out, so a store can skip what it wrote itself.
    // Other tests pass "nobody", an author no save uses, to get every transaction.
    const QList<HistoryTransaction> history = mine.fetchHistory(start, {true, "app"});
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].author, "other computer");
    ASSERT_EQ(history[0].changes.size(), 1);
    EXPECT_EQ(history[0].changes[0].changedObjectID.uriRepresentation(),
        seen[0]->objectID().uriRepresentation());

    seen[0]->setStringValue(u"name", "Edited here");
    mine.save();
    QCoreApplication::processEvents();
    EXPECT_EQ(otherSpy.count(), 1);
}

TEST_F(StoreTest, a_save_here_before_the_check_runs_keeps_the_other_writers_change_noticed)
{
    Store mine(TestModel::model(), Store::Location::directory(directory()), quiet());
    Store other(TestModel::model(), Store::Location::directory(directory()), quiet());
    QSignalSpy mineSpy(&mine, &Store::remoteChange);

    std::unique_ptr<Context> writer = other.newContext();
    writer->insertNewObject("Client")->setStringValue(u"name", "From elsewhere");
    writer->save();
    // Saved here while the check the other writer asked for still waits in the queue.
    mine.viewContext()->insertNewObject("Client")->setStringValue(u"name", "Here");
    mine.save();
    QCoreApplication::processEvents();

    // Exactly one: the save made here must not mark the other writer's change as already seen, nor
    // count as a remote change itself.
    EXPECT_EQ(mineSpy.count(), 1);
}

TEST_F(StoreTest, remote_changes_merge_into_the_main_context_keeping_local_edits)
{
    Store mine(TestModel::model(), Store::Location::directory(directory()), quiet());
    Record *document = mine.viewContext()->insertNewObject("Document");
    // Saved before the other store opens, so that its fetch below finds the document.
    mine.save();
    Store other(TestModel::model(), Store::Location::directory(directory()), quiet());
    // value(0) gives a null pointer for an empty list, which the assertion then reports instead of
    // a crash.
    Record *there = other.viewContext()->fetch({"Document"}).value(0);
    ASSERT_NE(there, nullptr);
    // Taken after the document was created, so the history read from here holds only the other
    // store's edit.
    const HistoryToken start = mine.currentHistoryToken();
    document->setStringValue(u"number", "Mine");

    there->setStringValue(u"title", "Theirs");
    there->setStringValue(u"number", "Theirs");
    other.save();
    ChangeSet changes;
    // Both stores write as "app", so filtering on that name would hide the very change that is to
    // be merged.
    for (const HistoryTransaction &transaction : mine.fetchHistory(start, {true, "nobody"})) {
        for (const HistoryChange &change : transaction.changes)
            changes.updated.append(change.changedObjectID);
    }
    mine.viewContext()->mergeChanges(changes);

    // Merging works per property: the title was not edited here and takes the stored value, while
    // the number has an unsaved edit and keeps it.
    EXPECT_EQ(document->stringValue(u"title"), "Theirs");
    EXPECT_EQ(document->stringValue(u"number"), "Mine");
}


// Lists and indexes read rows without loading records: they hear of other writers' inserts,
// and of changes to records this context never loaded, only through the merged IDs.
TEST_F(StoreTest, a_merge_announces_every_id_it_brings_loaded_or_not)
{
    Store mine(TestModel::model(), Store::Location::directory(directory()), quiet());
    Store other(TestModel::model(), Store::Location::directory(directory()), quiet());
    Record *kept = other.viewContext()->insertNewObject("Document");
    Record *removed = other.viewContext()->insertNewObject("Document");
    other.save();
    // The two inserts before this point stay out of the history read below, leaving one insert,
    // one update and one removal. This context never loads any of the records.
    const HistoryToken start = mine.currentHistoryToken();
    kept->setStringValue(u"number", "Changed");
    other.viewContext()->deleteObject(removed);
    Record *made = other.viewContext()->insertNewObject("Document");
    other.save();
    ChangeSet changes;
    for (const HistoryTransaction &transaction : mine.fetchHistory(start, {true, "nobody"})) {
        for (const HistoryChange &change : transaction.changes) {
            (change.changeType == HistoryChangeType::insert   ? changes.inserted
                    : change.changeType == HistoryChangeType::remove ? changes.deleted
                                                                     : changes.updated)
                .append(change.changedObjectID);
        }
    }
    QList<ObjectChanges> heard;
    QObject::connect(mine.viewContext(), &Context::objectsDidChange,
        [&](const ObjectChanges &announced) { heard.append(announced); });

    mine.viewContext()->mergeChanges(changes);
    // The merge only gathers the IDs; this call delivers them at once, in a single announcement
    // for all three kinds.
    mine.viewContext()->processPendingChanges();

    ASSERT_EQ(heard.size(), 1);
    const ChangeSet &merged = heard[0].merged;
    ASSERT_EQ(merged.inserted.size(), 1);
    // The IDs come from two different stores, so the primary keys are compared.
    EXPECT_EQ(merged.inserted[0].primaryKey(), made->objectID().primaryKey());
    ASSERT_EQ(merged.updated.size(), 1);
    EXPECT_EQ(merged.updated[0].primaryKey(), kept->objectID().primaryKey());
    EXPECT_EQ(merged.deleted.size(), 1);
    // The merged IDs alone are enough to name an entity as touched, even though no record was
    // loaded.
    EXPECT_TRUE(touchesEntities(heard[0], {"Document"}));
    EXPECT_FALSE(touchesEntities(heard[0], {"Client"}));
    // Announced once.
    mine.viewContext()->processPendingChanges();
    // A second pass finds nothing new, so the merged IDs were cleared once announced.
    EXPECT_EQ(heard.size(), 1);
}

} // namespace
