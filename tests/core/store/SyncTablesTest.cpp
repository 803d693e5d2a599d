/*
 * Runs SyncTables against real stores in a temporary directory and checks what stays in them.
 * Values, peer sequences and record names go in through write() or from a save participant and are
 * read back through the same store. The refused cases matter as much: an exception has to take
 * back what was written before it. The tests close the store before they change the library's
 * tables with plain SQL.
 */
#include "core/store/SyncTables.h"

#include "StoreFiles.h"
#include "core/store/Context.h"
#include "core/store/DataMigration.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/TestModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Store::Options quietOptions()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

class SyncTablesTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString file() const { return QDir(m_dir.path()).filePath("Library.sqlite"); }
    [[nodiscard]] std::unique_ptr<Store> open() const
    {
        return std::make_unique<Store>(
            TestModel::model(), Store::Location::directory(m_dir.path()), quietOptions());
    }

    QTemporaryDir m_dir;
};

TEST_F(SyncTablesTest, keep_names_values_and_peers_and_name_saved_records)
{
    auto store = open();
    Record *client = store->viewContext()->insertNewObject("Client");
    // No name before the save and none after it: saving alone names no record, only the entry
    // written below does.
    EXPECT_FALSE(store->recordName(client->objectID()));
    store->save();
    EXPECT_FALSE(store->recordName(client->objectID()));
    SyncTables tables(*store);
    // Built after the save, since the entry needs the primary key of the permanent ID.
    const SyncTables::Entry entry {QStringLiteral("Client"), client->objectID().primaryKey(),
        QStringLiteral("N-1"), QStringLiteral("stamp"), false, true};

    tables.write([&] {
        tables.setEntry(entry);
        tables.setValue(QStringLiteral("device"), QStringLiteral("D"));
        tables.setLastSequence(QStringLiteral("P"), 4);
    });

    EXPECT_EQ(store->recordName(client->objectID()), QStringLiteral("N-1"));
    EXPECT_EQ(tables.entryNamed(QStringLiteral("N-1")), entry);
    EXPECT_EQ(tables.value(QStringLiteral("device")), QStringLiteral("D"));
    EXPECT_EQ(tables.lastSequence(QStringLiteral("P")), 4);
    EXPECT_FALSE(tables.value(QStringLiteral("other")));
    // Nothing of this is history: other writers hear of no change.
    EXPECT_TRUE(store->fetchHistory(HistoryToken {1}).isEmpty());

    // A name is one row's only.
    SyncTables::Entry twin = entry;
    // The twin claims N-1 for another row. The value "E" is set before the entry fails, so finding
    // "D" afterwards shows that the whole write was rolled back, not just its last step.
    twin.pk += 1;
    EXPECT_THROW(tables.write([&] {
        tables.setValue(QStringLiteral("device"), QStringLiteral("E"));
        tables.setEntry(twin);
    }),
        StoreError);
    EXPECT_EQ(tables.value(QStringLiteral("device")), QStringLiteral("D"));
}

TEST_F(SyncTablesTest, an_older_library_gets_them_at_opening_and_keeps_its_version)
{
    // Opening makes the library with its sync tables, and the reset closes it again before the SQL
    // drops them.
    open().reset();
    StoreFiles::executeBeside(
        file(), "DROP TABLE SyncRecord; DROP TABLE SyncPeer; DROP TABLE SyncState;");
    EXPECT_EQ(StoreFiles::integerBeside(
                  file(), "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'Sync%'"),
        0);

    auto store = open();
    // Two SyncTables objects take part here: the write one of them began also covers a value set
    // through the other on the same store.
    SyncTables(*store).write(
        [&] { SyncTables(*store).setValue(QStringLiteral("k"), QStringLiteral("v")); });
    store.reset();

    EXPECT_EQ(DataMigration::version(file(), TestModel::model(), {}), TestModel::model().version());
    // Tables of another shape are no sync tables of ours: the layout fits no model.
    StoreFiles::executeBeside(
        file(), "DROP TABLE SyncState; CREATE TABLE SyncState (key TEXT, value TEXT, more);");
    EXPECT_THROW((void)DataMigration::version(file(), TestModel::model(), {}), StoreError);
}

TEST_F(SyncTablesTest, a_save_participant_writes_in_the_save_and_can_refuse_it)
{
    auto store = open();
    SyncTables tables(*store);
    QList<ObjectID> seen;
    std::optional<ObjectID> resolved;
    bool refuse = true;
    // Declared ahead of the participant, which captures it by reference and reads it only during a
    // save, when it points to the inserted record.
    Record *client = nullptr;
    store->setSaveParticipant([&](const QString &author, const ChangeSet &saved) {
        EXPECT_EQ(author, QStringLiteral("app"));
        seen = saved.inserted;
        // The new record's permanent ID is known inside the save already.
        resolved = store->canonical(client->objectID());
        // Needs no write() of its own: it goes in with the save, and is gone again when the save
        // is refused.
        tables.setValue(QStringLiteral("saved"), QString::number(saved.inserted.size()));
        if (refuse)
            throw StoreError(QStringLiteral("refused"));
    });
    client = store->viewContext()->insertNewObject("Client");

    EXPECT_THROW(store->save(), StoreError);
    // A refused save leaves all as it was: the ID is temporary, the change still pending, the
    // value unwritten and the history empty. That is why the same save can simply be tried again
    // below.
    EXPECT_TRUE(client->objectID().isTemporaryID());
    EXPECT_TRUE(store->canonical(client->objectID()).isTemporaryID());
    EXPECT_TRUE(store->viewContext()->hasChanges());
    EXPECT_FALSE(tables.value(QStringLiteral("saved")));
    EXPECT_EQ(store->currentHistoryToken().transactionNumber, 0);

    refuse = false;
    store->save();
    EXPECT_EQ(seen, QList<ObjectID>({client->objectID()}));
    EXPECT_EQ(resolved, client->objectID());
    EXPECT_FALSE(client->objectID().isTemporaryID());
    EXPECT_EQ(tables.value(QStringLiteral("saved")), QStringLiteral("1"));
}

} // namespace
