/*
 * Checks how the store's history becomes batches of what other writers inserted, updated and
 * deleted. Most tests write through the two sides of TwoWriters, run process() or start(), and
 * compare the batch returned or recorded. The position reached is kept in a token file in the data
 * directory, read when a RemoteChanges is made and moved on by a run that succeeds. Without a
 * usable file processing begins at the current end, so whether a write comes before or after
 * make() decides if it is reported.
 */
#include "core/sync/RemoteChanges.h"

#include "TwoWriters.h"
#include "core/values/JSON.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

#include <sys/stat.h>

namespace {

// The objects from make() point to the store in writers, and their callback captures the fixture.
// Tests hold them as locals, so they are gone before these members are.
class RemoteChangesTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString tokenFile() const
    {
        return writers.directory() + QStringLiteral("/Sync History.json");
    }
    // Empty both when there is no file and when its bytes aren't JSON, so a caller can't tell the
    // two apart.
    [[nodiscard]] std::optional<JSON> tokenJSON() const
    {
        QFile file(tokenFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return JSON::tryParsing(file.readAll());
    }
    // The position the token file holds, if it is this store's.
    [[nodiscard]] std::optional<qint64> filePosition()
    {
        const std::optional<JSON> json = tokenJSON();
        if (!json || (*json)[QStringLiteral("store")] != JSON(writers.mine().identifier()))
            return std::nullopt;
        // A missing token falls back to a default JSON value, so the payload can be asked for
        // without reading an empty optional.
        return (*json)[QStringLiteral("token")].value_or(JSON()).intPayload();
    }
    void writeTokenFile(const QByteArray &bytes) const
    {
        QFile file(tokenFile());
        // A fatal assertion ends only this helper, not the test that called it, though the test is
        // still marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Read anew on each call, so it moves with the saves of both writers; take a copy to remember
    // an earlier position.
    [[nodiscard]] qint64 end() { return writers.mine().currentHistoryToken().transactionNumber; }

    // Processing that records each batch handed on.
    std::unique_ptr<RemoteChanges> make(std::optional<QString> directory)
    {
        // Making the object already settles the position and, given a directory, writes the token
        // file. A test that wants its own file read must write it before this.
        auto made = std::make_unique<RemoteChanges>(&writers.mine(), directory);
        made->onChanges = [this](const RemoteChanges::Batch &batch) {
            received.push_back(batch);
        };
        return made;
    }
    std::unique_ptr<RemoteChanges> make() { return make(writers.directory()); }

    TwoWriters writers;
    std::vector<RemoteChanges::Batch> received;
};

TEST_F(RemoteChangesTest, the_apps_own_saves_only_move_the_position)
{
    auto changes = make();
    // Nothing has been processed yet: the file is there because making the object wrote it.
    ASSERT_EQ(filePosition(), end());
    writers.saveMine("Client", QStringLiteral("Acme"));
    writers.saveMine("Client", QStringLiteral("Brill"));
    // Taken after the two saves, so the difference below counts the statements of process() alone.
    const quint64 statements = writers.mine().statementCount();

    EXPECT_TRUE(changes->process().isEmpty());

    // One read of the transactions, none of their changes.
    EXPECT_EQ(writers.mine().statementCount() - statements, 1u);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(filePosition(), end());
    // The position in memory and the one in the file must move together, even when there is
    // nothing to hand on.
    EXPECT_EQ(changes->token()->transactionNumber, end());
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(tokenFile()).constData(), &status), 0);
    // The mask drops the file type bits from the mode. What remains must be read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RemoteChangesTest, other_writers_changes_are_merged_before_they_are_handed_on)
{
    // Both clients are saved before make(), so their inserts lie behind the starting position and
    // only the later update and deletion are reported.
    Record *kept = writers.saveMine("Client", QStringLiteral("Acme"));
    Record *gone = writers.saveMine("Client", QStringLiteral("Gone"));
    auto changes = make();
    Record *added = writers.insertOther("Client", QStringLiteral("New"));
    writers.theirs(kept)->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    writers.other()->deleteObject(writers.theirs(gone));
    writers.other()->save();
    // The app saves too, in between: only the others' changes count.
    writers.saveMine("Project", QStringLiteral("Mine"));

    // Filled in by the callback, because a look at the context after process() couldn't tell
    // whether the merge came before or after the batch was handed on.
    QString nameWhenHandedOn;
    bool goneWhenHandedOn = false;
    // Replaces the callback set by make(), so it has to record the batch itself.
    changes->onChanges = [&](const RemoteChanges::Batch &batch) {
        received.push_back(batch);
        nameWhenHandedOn = kept->value(QStringLiteral("name")).toString();
        goneWhenHandedOn = !writers.view()->registeredObject(writers.myID(gone));
    };
    const RemoteChanges::Batch batch = changes->process();

    // Inserts are grouped by entity, while updates and deletions are plain sets of IDs. The app's
    // own project is in none of them.
    const RemoteChanges::Batch expected {{{QStringLiteral("Client"), {writers.myID(added)}}},
        {kept->objectID()}, {gone->objectID()}};
    EXPECT_EQ(batch, expected);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front(), expected);
    EXPECT_EQ(nameWhenHandedOn, QStringLiteral("Acme Ltd"));
    EXPECT_TRUE(goneWhenHandedOn);
    EXPECT_EQ(filePosition(), end());
    // Nothing new: nothing handed on.
    EXPECT_TRUE(changes->process().isEmpty());
    EXPECT_EQ(received.size(), 1u);
}

// Each record is in a batch under its last state only. One record is inserted and then deleted,
// the other updated and then deleted, so both appear as deletions and nowhere else.
TEST_F(RemoteChangesTest, a_deletion_outweighs_an_earlier_insert_or_update)
{
    Record *updated = writers.saveMine("Client", QStringLiteral("Acme"));
    auto changes = make();
    Record *brief = writers.insertOther("Project", QStringLiteral("Brief"));
    writers.theirs(updated)->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    // Saved apart from the deletions, so that the history holds the insert and the update before
    // the deletions that outweigh them.
    writers.other()->save();
    writers.other()->deleteObject(brief);
    writers.other()->deleteObject(writers.theirs(updated));
    writers.other()->save();

    const RemoteChanges::Batch batch = changes->process();

    EXPECT_TRUE(batch.inserted.isEmpty());
    EXPECT_TRUE(batch.updated.isEmpty());
    EXPECT_EQ(batch.deleted, QSet<ObjectID>({writers.myID(brief), updated->objectID()}));
}

// Only the app's own author is passed over. A transaction without one can't be known as the app's,
// so it must be reported.
TEST(RemoteChangesAuthor, a_save_without_author_counts_as_another_writers)
{
    TwoWriters writers {QString()};
    RemoteChanges changes(&writers.mine(), std::nullopt);
    Record *added = writers.insertOther("Client", QStringLiteral("Anonymous"));
    writers.other()->save();

    EXPECT_EQ(changes.process().inserted.value(QStringLiteral("Client")),
        QSet<ObjectID>({writers.myID(added)}));
}

TEST_F(RemoteChangesTest, start_processes_once_and_then_follows_the_other_writers_saves)
{
    auto changes = make();
    writers.insertOther("Client", QStringLiteral("Before"));
    writers.other()->save();

    changes->start();
    // The second call must not process again or hand on another batch: one is expected after both.
    changes->start();
    ASSERT_EQ(received.size(), 1u);
    writers.insertOther("Client", QStringLiteral("After"));
    writers.other()->save();
    // The save is answered through the event loop, so events must run before the second batch can
    // be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2u);

    changes->stop();
    writers.insertOther("Client", QStringLiteral("Unheard"));
    writers.other()->save();
    // Events run here as well, so that a notice still being followed after stop() would show up as
    // a third batch.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2u);
}

// Followed through the store's notices, a history larger than a turn's part is read a part per
// turn and merged once it is all read, as one merge would; what another writer saves while
// the parts are read is merged next, never lost.
TEST_F(RemoteChangesTest, a_large_history_is_read_in_parts_and_what_is_saved_meanwhile_follows)
{
    Record *kept = writers.saveMine("Client", QStringLiteral("Acme"));
    Record *gone = writers.saveMine("Client", QStringLiteral("Gone"));
    auto changes = make();
    // The first save of the other writer holds ten inserts, an update and a deletion, twelve
    // changes in all, so at three a turn the reading spans several turns.
    changes->setChangesPerTurn(3);
    changes->start();
    writers.saveMine("Project", QStringLiteral("Mine"));
    QList<Record *> firstRecords;
    for (int i = 0; i < 10; ++i)
        firstRecords.append(writers.insertOther("Client", QStringLiteral("First %1").arg(i)));
    writers.theirs(kept)->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    writers.other()->deleteObject(writers.theirs(gone));
    writers.other()->save();
    QSet<ObjectID> first;
    for (const Record *record : std::as_const(firstRecords))
        first.insert(writers.myID(record));

    QSet<ObjectID> second;
    bool savedWhileReading = false;
    QElapsedTimer waited;
    waited.start();
    // Turns the event loop until both batches are in. The limit of ten seconds makes a lost batch
    // fail the checks below instead of hanging the test.
    while (received.size() < 2 && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents();
        // Steps in once, between two parts. At this moment nothing may be handed on or merged yet,
        // so the client still has its old name.
        if (changes->isReading() && !savedWhileReading) {
            savedWhileReading = true;
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(kept->value(QStringLiteral("name")), QStringLiteral("Acme"));
            QList<Record *> secondRecords;
            for (int i = 0; i < 5; ++i)
                secondRecords.append(writers.insertOther("Project", QStringLiteral("Second %1").arg(i)));
            // Lands in the history after reading has begun, so it must come as a batch of its own
            // and not be mixed into the first or skipped.
            writers.other()->save();
            for (const Record *record : std::as_const(secondRecords))
                second.insert(writers.myID(record));
        }
    }

    // Without this the test could pass on a history read in a single turn, never having saved in
    // the middle.
    ASSERT_TRUE(savedWhileReading);
    ASSERT_EQ(received.size(), 2u);
    // One batch for all the parts, with the ten inserts, the update and the deletion together.
    EXPECT_EQ(received[0],
        RemoteChanges::Batch({{QStringLiteral("Client"), first}}, {kept->objectID()},
            {writers.myID(gone)}));
    EXPECT_EQ(received[1], RemoteChanges::Batch({{QStringLiteral("Project"), second}}, {}, {}));
    EXPECT_EQ(kept->value(QStringLiteral("name")), QStringLiteral("Acme Ltd"));
    EXPECT_EQ(writers.view()->registeredObject(writers.myID(gone)), nullptr);
    EXPECT_FALSE(changes->isReading());
    EXPECT_EQ(filePosition(), end());
}

// Another program on the same library is heard through the store's polling alone.
TEST(RemoteChangesProcess, another_processs_save_arrives_merged)
{
    QTemporaryDir directory;
    Store::Options polling;
    polling.remoteChangePollIntervalMs = 20;
    Store store(DataModel::model(), Store::Location::directory(directory.path()), polling);
    RemoteChanges changes(&store, directory.path());
    std::vector<RemoteChanges::Batch> received;
    changes.onChanges = [&](const RemoteChanges::Batch &batch) {
        received.push_back(batch);
    };
    // Started before the child writes, so the child's save lies after the position and has to be
    // noticed by polling.
    changes.start();

    // The child opens a store of its own on the same directory and shares no context with this
    // one. It only writes, so its own polling is set to 0.
    const int status = ChildProcess::runInChild([&directory] {
        Store::Options quiet;
        quiet.remoteChangePollIntervalMs = 0;
        Store other(DataModel::model(), Store::Location::directory(directory.path()), quiet);
        std::unique_ptr<Context> writer = other.newContext();
        writer->setTransactionAuthor(QStringLiteral("sync"));
        writer->insertNewObject(u"Client")->setValue(QStringLiteral("name"), QStringLiteral("Far"));
        writer->save();
    });
    // Stops here if the child failed, since the wait below would then run its full five seconds
    // for nothing.
    ASSERT_EQ(status, 0);
    QElapsedTimer waited;
    waited.start();
    // Sleeps until an event arrives, but no longer than 50 ms at a time, so the time limit is
    // checked even when nothing happens.
    while (received.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    ASSERT_EQ(received.size(), 1u);
    const QSet<ObjectID> inserted = received.front().inserted.value(QStringLiteral("Client"));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(store.viewContext()->existingObject(*inserted.begin())->value(u"name"),
        QStringLiteral("Far"));
}

struct TokenFileRow
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    // "%1" is the store's identifier; null for no file.
    const char *contents;
};

class UnusableTokenFile : public RemoteChangesTest,
                          public ::testing::WithParamInterface<TokenFileRow>
{
};

// Older history was there when the file was written: a usable file would report it.
TEST_P(UnusableTokenFile, is_replaced_by_the_current_position_and_older_history_stays_unreported)
{
    // Saved before make(). If the file were accepted with its token of 0, this client would be
    // reported and the checks below would fail.
    writers.insertOther("Client", QStringLiteral("Older"));
    writers.other()->save();
    if (const char *contents = GetParam().contents)
        writeTokenFile(QString::fromUtf8(contents)
                           .replace(QStringLiteral("%1"), writers.mine().identifier())
                           .toUtf8());

    auto changes = make();

    EXPECT_EQ(filePosition(), end());
    EXPECT_TRUE(changes->process().isEmpty());
    EXPECT_TRUE(received.empty());
}

// The rows with a wrong store or form mostly carry a token of 0, so accepting one by mistake would
// show. The range is checked on both sides: -1 lies before the start, and 99 lies beyond the few
// transactions the test writes.
const TokenFileRow kTokenFileRows[] = {
    {"missing", nullptr},
    {"another_store", R"({"store": "0B9E0C4D-0000-4000-8000-000000000000", "token": 0})"},
    {"not_json", "token 0"},
    {"not_an_object", "[0]"},
    {"store_not_text", R"({"store": 7, "token": 0})"},
    {"token_not_a_number", R"({"store": "%1", "token": "0"})"},
    {"token_a_fraction", R"({"store": "%1", "token": 0.5})"},
    {"token_missing", R"({"store": "%1"})"},
    {"token_negative", R"({"store": "%1", "token": -1})"},
    {"token_past_the_end", R"({"store": "%1", "token": 99})"},
};
INSTANTIATE_TEST_SUITE_P(Table, UnusableTokenFile, ::testing::ValuesIn(kTokenFileRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteChangesTest, a_usable_token_file_is_where_processing_goes_on)
{
    writers.saveMine("Client", QStringLiteral("Mine"));
    // A token of 0 lies before the first transaction, so the whole history is still unread. The
    // app's own client is passed over and only the other writer's is reported.
    writeTokenFile(
        QStringLiteral(R"({"store": "%1", "token": 0})").arg(writers.mine().identifier()).toUtf8());
    Record *missed = writers.insertOther("Client", QStringLiteral("While closed"));
    writers.other()->save();

    auto changes = make();

    EXPECT_EQ(changes->process().inserted.value(QStringLiteral("Client")),
        QSet<ObjectID>({writers.myID(missed)}));
}

TEST_F(RemoteChangesTest, after_an_upgrade_at_opening_the_token_file_is_ignored)
{
    // The same contents are accepted in the test above, so here it is the upgrade alone that makes
    // the file count for nothing.
    writeTokenFile(
        QStringLiteral(R"({"store": "%1", "token": 0})").arg(writers.mine().identifier()).toUtf8());
    writers.insertOther("Client", QStringLiteral("Before the upgrade"));
    writers.other()->save();
    Store::Options upgraded;
    upgraded.remoteChangePollIntervalMs = 0;
    // Changes nothing in the library. Returning a backup path is enough for the store to report
    // that it was upgraded.
    upgraded.upgrade = [this](const QString &) -> std::optional<QString> {
        return writers.directory() + QStringLiteral("/Backups/Library-v9.sqlite");
    };
    Store store(DataModel::model(), Store::Location::directory(writers.directory()), upgraded);
    // The rest of the test means nothing unless the store took the upgrade as done.
    ASSERT_TRUE(store.upgradeBackup());

    RemoteChanges changes(&store, writers.directory());

    EXPECT_EQ(filePosition(), end());
    EXPECT_TRUE(changes.process().isEmpty());
}

// With no directory there is no file to read or write, yet the position still has to move on in
// memory.
TEST_F(RemoteChangesTest, without_a_data_directory_the_position_lives_in_memory)
{
    auto changes = make(std::nullopt);
    Record *added = writers.insertOther("Client", QStringLiteral("New"));
    writers.other()->save();

    EXPECT_EQ(changes->process().inserted.value(QStringLiteral("Client")),
        QSet<ObjectID>({writers.myID(added)}));
    EXPECT_FALSE(QFileInfo::exists(tokenFile()));
    EXPECT_EQ(changes->token()->transactionNumber, end());
}

// If a run fails, it must hand on nothing and leave the position alone, so that the next run finds
// the same changes again. Moving on first would lose them.
TEST_F(RemoteChangesTest, a_failing_history_read_keeps_the_position_for_the_next_run)
{
    auto changes = make();
    // The first read (transactions) and the second (their changes).
    for (const char *table : {"HistoryTransaction", "HistoryChange"}) {
        SCOPED_TRACE(table);
        // The same object serves both tables, so the batch from the first round has to be cleared
        // before the second is counted.
        received.clear();
        // Taken before the other writer saves: this is where the failed run must leave the
        // position.
        const qint64 start = end();
        Record *added = writers.insertOther("Client", QStringLiteral("New"));
        writers.other()->save();
        // Renaming the table makes the read of it fail while its rows are kept, so that renaming
        // it back is all the next run needs.
        writers.execute(QByteArray("ALTER TABLE ") + table + " RENAME TO Away");

        EXPECT_TRUE(changes->process().isEmpty());
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(changes->token()->transactionNumber, start);
        EXPECT_EQ(filePosition(), start);

        writers.execute(QByteArray("ALTER TABLE Away RENAME TO ") + table);
        EXPECT_EQ(changes->process().inserted.value(QStringLiteral("Client")),
            QSet<ObjectID>({writers.myID(added)}));
        // Handed on once: the failed attempt left no batch of its own.
        EXPECT_EQ(received.size(), 1u);
        EXPECT_EQ(filePosition(), end());
    }
}

} // namespace
