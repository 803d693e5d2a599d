/*
 * Drives a Context through inserting, linking, fetching, saving and undoing records, and checks
 * both what it holds in memory and what reaches the store. A root context, such as the store's
 * view context, saves to the store, while a child built on another context saves into that parent,
 * so an edit made in a child needs two saves to be stored. Fetches lay the pending changes of a
 * context and its parents over the stored rows unless the request turns that off. Other contexts
 * from the same store serve as independent readers or rival writers. Change signals and undo steps
 * are gathered per event loop turn, which is why many tests run the event loop by hand before they
 * look.
 */
#include "core/store/Context.h"

#include "core/store/RowReader.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/store/UndoManager.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"

#include <QCoreApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Table rows print as their name.
using ::PrintTo;

// GoogleTest builds a new fixture for each test, so each one starts with an empty in-memory store.
// Members are initialised in the order they are declared, so the store must stay above the view
// that is taken from it.
class ContextTest : public ::testing::Test
{
protected:
    Store store {TestModel::model(), Store::Location::inMemory()};
    Context *view = store.viewContext();

    // The record is pending in the context it is given and is not stored until that context, and
    // each parent above it, has saved. Clients and contacts are labelled by "name"; documents and
    // lines need "title" passed as the key.
    Record *insert(
        Context *context, const char *entity, const QString &name, const char *key = "name")
    {
        Record *record = context->insertNewObject(entity);
        record->setStringValue(QString::fromLatin1(key), name);
        return record;
    }

    // Keeps the order of the list, so comparing the result also checks the sort order of a fetch.
    static QStringList names(const QList<Record *> &records, const char *key = "name")
    {
        QStringList result;
        for (Record *record : records)
            result.append(record->stringValue(QString::fromLatin1(key)));
        return result;
    }

    // For lists whose order is not part of what a test checks, such as to-many ends or fetches
    // without a sort key.
    static QStringList sortedNames(const QList<Record *> &records, const char *key = "name")
    {
        QStringList result = names(records, key);
        result.sort();
        return result;
    }
};

// ---------------------------------------------------------------- delete rules

// The graph: client "C" with contact "P" and document "D" (client C), D with
// line "L1", L1 with sub-line "L2".
struct DeleteRow
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    // Key of the record to delete, as used in the hash that graph() returns.
    const char *deleted;
    QStringList gone; // records deleted with it
    QStringList clearedLinks; // "record.toOne" links that end up empty
};

class DeleteRules : public ContextTest, public ::testing::WithParamInterface<DeleteRow>
{
protected:
    // Sets links from either end on purpose: P and L2 through their to-one, D and L1 through the
    // to-many of their owner. L2 is linked to L1 but not to D, so deleting D can reach L2 only by
    // a cascade of two steps, D to L1 to L2.
    QHash<QString, Record *> graph(Context *context)
    {
        QHash<QString, Record *> records;
        records["C"] = insert(context, "Client", "C");
        records["P"] = insert(context, "ContactPerson", "P");
        records["D"] = insert(context, "Document", "D", "title");
        records["L1"] = insert(context, "LineItem", "L1", "title");
        records["L2"] = insert(context, "LineItem", "L2", "title");
        records["P"]->setToOne(u"client", records["C"]);
        records["C"]->addToMany(u"documents", records["D"]);
        records["D"]->addToMany(u"items", records["L1"]);
        records["L2"]->setToOne(u"parent", records["L1"]);
        return records;
    }

    // Documents and lines get no name from graph(), so an empty name means the key is in the
    // title. This maps fetched records back to the keys of the hash.
    static QString keyOf(Record *record)
    {
        const QString name = record->stringValue(u"name");
        return name.isEmpty() ? record->stringValue(u"title") : name;
    }
};

// Checks each rule twice: first on the records in memory, before anything is written, and then
// through a second context after the save. The records are saved before the deletion so that it
// acts on stored rows and not just on pending inserts.
TEST_P(DeleteRules, delete_cascades_and_nullifies_in_memory_and_in_the_file)
{
    const DeleteRow &row = GetParam();
    const QHash<QString, Record *> before = graph(view);
    view->save();
    const QStringList all {"C", "P", "D", "L1", "L2"};
    const QList<std::pair<QString, QString>> links {
        {"P", "client"}, {"D", "client"}, {"L1", "document"}, {"L2", "parent"}};

    view->deleteObject(before[row.deleted]);

    for (const QString &key : all) {
        const bool gone = key == row.deleted || row.gone.contains(key);
        EXPECT_EQ(before[key]->isDeleted(), gone) << key.toStdString();
    }
    // Links of deleted records are skipped; those of survivors must be empty exactly when the row
    // lists them. When C is deleted, P goes with it, D.client must be empty, and L1.document and
    // L2.parent must still be set.
    for (const auto &[key, link] : links) {
        if (before[key]->isDeleted())
            continue;
        const bool cleared = row.clearedLinks.contains(key + '.' + link);
        EXPECT_EQ(before[key]->toOne(link) == nullptr, cleared) << (key + '.' + link).toStdString();
    }

    view->save();
    // A new context from the store has none of the view's records in memory, so the survivors it
    // finds are what the save left in the store.
    std::unique_ptr<Context> other = store.newContext();
    QStringList survivors;
    for (const char *entity : {"Client", "ContactPerson", "Document", "LineItem"}) {
        for (Record *record : other->fetch({entity}))
            survivors.append(keyOf(record));
    }
    QStringList expected;
    for (const QString &key : all) {
        if (key != row.deleted && !row.gone.contains(key))
            expected.append(key);
    }
    survivors.sort();
    expected.sort();
    EXPECT_EQ(survivors, expected);
}

// For "D" the expected survivors are C and P: L1 goes with its document and L2 with its parent
// line. No link is listed as cleared there, since the records that held one to a deleted record
// are gone themselves.
INSTANTIATE_TEST_SUITE_P(Table, DeleteRules,
    ::testing::Values(
        DeleteRow {"client_takes_its_contacts_and_leaves_its_documents", "C", {"P"}, {"D.client"}},
        DeleteRow {"document_takes_its_lines_and_their_sublines", "D", {"L1", "L2"}, {}},
        DeleteRow {"line_takes_its_sublines_and_leaves_its_document", "L1", {"L2"}, {}},
        DeleteRow {"subline_leaves_its_parent", "L2", {}, {}},
        DeleteRow {"contact_leaves_its_client", "P", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContextTest, deleting_a_client_empties_the_documents_to_many_end_on_both_sides)
{
    Record *client = insert(view, "Client", "C");
    Record *document = insert(view, "Document", "D", "title");
    document->setToOne(u"client", client);
    view->save();

    view->deleteObject(client);

    EXPECT_EQ(document->toOne(u"client"), nullptr);
    // Clearing the link counts as a change to the document, although the test set nothing on it
    // after the save. Without that mark the next save would leave the old client link in its row.
    EXPECT_TRUE(document->isUpdated());
    view->save();
    // Once the deletion is saved, the record belongs to no context any more, but the object can
    // still be asked about it.
    EXPECT_EQ(client->managedObjectContext(), nullptr);
    EXPECT_TRUE(view->fetch({"Client"}).isEmpty());
}

// ---------------------------------------------------------------- relationships

TEST_F(ContextTest, relationship_changes_keep_both_ends_in_step)
{
    Record *a = insert(view, "Client", "A");
    Record *b = insert(view, "Client", "B");
    Record *document = insert(view, "Document", "D", "title");

    a->addToMany(u"documents", document);
    EXPECT_EQ(document->toOne(u"client"), a);
    EXPECT_EQ(a->toMany(u"documents"), QList<Record *> {document});

    // A to-one end has a single target, so pointing the document at b must also take it out of a's
    // list without a call on a.
    document->setToOne(u"client", b);
    EXPECT_TRUE(a->toMany(u"documents").isEmpty());
    EXPECT_EQ(b->toMany(u"documents"), QList<Record *> {document});

    b->removeFromMany(u"documents", document);
    EXPECT_EQ(document->toOne(u"client"), nullptr);
    EXPECT_TRUE(b->toMany(u"documents").isEmpty());
}

TEST_F(ContextTest, to_many_end_combines_stored_rows_with_pending_links)
{
    Record *document = insert(view, "Document", "D", "title");
    for (const char *title : {"L1", "L2", "L3"})
        insert(view, "LineItem", title, "title")->setToOne(u"document", document);
    view->save();
    // Makes the to-many end below start from the stored rows and not from the links that were just
    // set in memory.
    view->refreshAllObjects();

    QList<Record *> lines = document->toMany(u"items");
    ASSERT_EQ(lines.size(), 3);
    // The names expected below need this first line to be L1, so the test also relies on the
    // to-many end listing lines in the order they were inserted.
    lines[0]->setToOne(u"document", nullptr);
    insert(view, "LineItem", "L4", "title")->setToOne(u"document", document);

    // L1 is stored as linked but unlinked in memory, and L4 is linked in memory but not stored;
    // the answer needs both corrections. The outer parentheses keep the preprocessor from
    // splitting the braced list at its commas.
    EXPECT_EQ(sortedNames(document->toMany(u"items"), "title"), (QStringList {"L2", "L3", "L4"}));

    // The child has no changes of its own, so it must pick up the parent's unsaved links to give
    // the same three lines.
    Context child(view);
    Record *inChild = child.existingObject(document->objectID());
    ASSERT_NE(inChild, nullptr);
    EXPECT_EQ(sortedNames(inChild->toMany(u"items"), "title"), (QStringList {"L2", "L3", "L4"}));
}

TEST_F(ContextTest, object_ids_become_permanent_at_the_root_save_and_old_ids_still_resolve)
{
    Context child(view);
    Record *client = insert(&child, "Client", "C");
    const ObjectID temporary = client->objectID();
    EXPECT_TRUE(temporary.isTemporaryID());
    EXPECT_TRUE(temporary.uriRepresentation().contains("/Client/t"));

    // Saving the child hands the record to the parent but writes no row, so the id stays
    // temporary. The permanent id comes with the save of the view, which is the root here.
    child.save();
    EXPECT_TRUE(client->objectID().isTemporaryID());
    view->save();

    EXPECT_FALSE(client->objectID().isTemporaryID());
    // Code that kept the temporary id across the save can go on using it: in the view both ids
    // lead to the same record, and the child finds its own record by the old one.
    EXPECT_EQ(view->existingObject(temporary), view->existingObject(client->objectID()));
    EXPECT_EQ(child.existingObject(temporary), client);
    // The store is new and this is its first client, hence the 1 at the end of the permanent id.
    EXPECT_EQ(client->objectID().uriRepresentation(),
        "x-quillmoor://" + store.identifier() + "/Client/p1");
}

TEST_F(ContextTest, insert_new_makes_the_entity_class_and_stamps_uuid_and_creation_time)
{
    auto *client = view->insertNew<TestModel::Client>();
    Record *email = view->insertNewObject("EmailTemplate");

    client->setName("Ada");

    EXPECT_EQ(client->name(), "Ada");
    EXPECT_FALSE(client->uuidValue(u"uuid").isNull());
    EXPECT_TRUE(client->dateValue(u"createdAt").has_value());
    EXPECT_TRUE(email->dateValue(u"modifiedAt").has_value());
    // Nothing here sets this value, so -1 is what a new client starts with.
    EXPECT_EQ(client->int16Value(u"paymentTermsDays"), -1);
    // The fetch must give back the very object that was inserted, not a copy. value(0) yields a
    // null pointer for an empty list, so a missing record fails the comparison and does not crash
    // the test.
    EXPECT_EQ(view->fetchAs<TestModel::Client>({}).value(0), client);
}

TEST_F(ContextTest, a_context_without_record_hooks_writes_records_as_they_are_given)
{
    // Has to come before the insert, because the uuid and the creation time are stamped while the
    // record is being made.
    view->setRunsRecordHooks(false);
    Record *client = view->insertNewObject("Client");

    EXPECT_TRUE(client->uuidValue(u"uuid").isNull());
    EXPECT_FALSE(client->dateValue(u"createdAt").has_value());
    view->save();
    // Reads the record again from what was saved, which shows that saving did not add a creation
    // time either.
    view->refresh(client, false);
    EXPECT_FALSE(client->dateValue(u"createdAt").has_value());
}

// ---------------------------------------------------------------- fetching

TEST_F(ContextTest, fetch_and_count_see_pending_inserts_changes_and_deletions)
{
    for (const char *name : {"Berta", "Anna", "Carl"})
        insert(view, "Client", name);
    view->save();
    const QList<Record *> saved = view->fetch({"Client", {}, {{"name"}}});
    ASSERT_EQ(names(saved), (QStringList {"Anna", "Berta", "Carl"}));

    // The saved list is Anna, Berta, Carl. With Dora and Aaron added, Berta deleted and Carl
    // renamed to Bob, four names remain, and Aaron now sorts ahead of every stored row.
    insert(view, "Client", "Dora");
    insert(view, "Client", "Aaron");
    view->deleteObject(saved[1]);
    saved[2]->setStringValue(u"name", "Bob");
    const FetchRequest byName {"Client", {}, {{"name"}}};
    // The prefix is in lower case while the names start with a capital, so the match must ignore
    // case. It finds Aaron, which is pending, and Anna, which is stored.
    const FetchRequest startingWithA {"Client", Predicate::beginsWith("name", "a")};

    EXPECT_EQ(names(view->fetch(byName)), (QStringList {"Aaron", "Anna", "Bob", "Dora"}));
    EXPECT_EQ(view->count(byName), 4);
    EXPECT_EQ(view->count(startingWithA), 2);
    FetchRequest firstTwo = byName;
    // The limit has to count rows after the merge. Cutting the stored rows first and adding the
    // pending ones later could give the wrong two.
    firstTwo.fetchLimit = 2;
    EXPECT_EQ(names(view->fetch(firstTwo)), (QStringList {"Aaron", "Anna"}));
    FetchRequest storedOnly = byName;
    // Answers from the stored rows alone: Anna, Berta and Carl still count as three, despite the
    // deletion and the renaming.
    storedOnly.includesPendingChanges = false;
    EXPECT_EQ(view->count(storedOnly), 3);

    Context child(view);
    insert(&child, "Client", "Emil");
    EXPECT_EQ(names(child.fetch(byName)), (QStringList {"Aaron", "Anna", "Bob", "Dora", "Emil"}));
    EXPECT_EQ(child.count(startingWithA), 2);
    // The false sorts descending and the last value is the fetch limit, so one row comes back:
    // Emil, who exists only in the child but sorts last of all.
    FetchRequest descending {"Client", {}, {{"name", false}}, 1};
    EXPECT_EQ(names(child.fetch(descending)), QStringList {"Emil"});
}

// Grouped sums see stored rows in SQL and pending changes in memory, at any depth of the
// context chain, and stay exact far beyond 64 bits.
TEST_F(ContextTest, grouped_sums_with_pending_changes)
{
    // Close to the largest 64-bit value, so that adding just two of them would already overflow a
    // qint64. One below the maximum also shows up rounding, which a sum kept in a double could not
    // avoid.
    constexpr qint64 big = std::numeric_limits<qint64>::max() - 1;
    Record *acme = insert(view, "Client", "Acme");
    QList<Record *> stored;
    for (int kind : {0, 0, 0, 1}) {
        Record *document = insert(view, "Document", "", "title");
        document->setInt16Value(u"kindRaw", qint16(kind));
        document->setInt64Value(u"cachedTotalMinorUnits", big);
        document->setToOne(u"client", acme);
        stored.append(document);
    }
    view->save();
    const FetchRequest all {"Document"};
    const QStringList sums {"cachedTotalMinorUnits"};
    // Converts to the wide type before it multiplies; a product taken in qint64 would overflow
    // before it could be compared.
    const auto wide = [](qint64 value, int times) {
        return ExactSum(value) * times;
    };

    // Three documents have kind 0 and one has kind 1, all of the same client, which makes two
    // groups. A to-one used as a group key comes back as the object id of the linked record.
    QList<GroupSum> groups = view->groupedSum(all, {"kindRaw", "client"}, sums);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].values, (QVariantList {0, QVariant::fromValue(acme->objectID())}));
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_TRUE(groups[0].sums == std::vector<ExactSum> {wide(big, 3)});

    // Pending in the main context: one changed, one deleted; in a child: one new, and the
    // changed one changed again.
    stored[0]->setInt64Value(u"cachedTotalMinorUnits", -5);
    view->deleteObject(stored[1]);
    Context child(view);
    Record *fresh = insert(&child, "Document", "", "title");
    fresh->setInt16Value(u"kindRaw", 2);
    fresh->setInt64Value(u"cachedTotalMinorUnits", 7);
    // Moves the one document of kind 1 to kind 0, but in the child alone, so the view goes on
    // counting it under 1.
    child.existingObject(stored[3]->objectID())->setInt16Value(u"kindRaw", 0);

    // Kind 0 holds stored[0] with -5, stored[2] with big and stored[3], moved here by the child,
    // with big: three rows and twice big less 5. stored[1] is deleted, kind 1 is empty and so has
    // no group, and the new document forms kind 2.
    groups = child.groupedSum(all, {"kindRaw"}, sums);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].values, QVariantList {0});
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_TRUE(groups[0].sums == std::vector<ExactSum> {wide(big, 2) - 5});
    EXPECT_EQ(groups[1].values, QVariantList {2});
    EXPECT_EQ(groups[1].count, 1);

    const FetchRequest kindZero {"Document", Predicate::equal("kindRaw", 0)};
    // Seen from the view, kind 0 is just stored[0] with -5 and stored[2] with big, since the
    // child's move of stored[3] has not been saved into it. Without group keys all matching rows
    // fall into one group.
    groups = view->groupedSum(kindZero, {}, sums);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].count, 2);
    EXPECT_TRUE(groups[0].sums == std::vector<ExactSum> {ExactSum(big) - 5});
    FetchRequest storedOnly = kindZero;
    storedOnly.includesPendingChanges = false;
    // The file still has the first three documents under kind 0, as neither the changed total nor
    // the deletion has been saved.
    EXPECT_EQ(view->groupedSum(storedOnly, {}, {}).at(0).count, 3);
    // No match still gives the one group.
    groups = child.groupedSum({"Document", Predicate::equal("kindRaw", 9)}, {}, sums);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].count, 0);
    EXPECT_TRUE(groups[0].sums == std::vector<ExactSum> {0});

    // Grouping by a value of a linked record and summing a text are both refused with an error;
    // neither gives a wrong or empty result.
    EXPECT_THROW((void)view->groupedSum(all, {"client.name"}, {}), StoreError);
    EXPECT_THROW((void)view->groupedSum(all, {}, {"title"}), StoreError);
}

// A fetch limit over pending changes still gives the first rows of the whole order.
TEST_F(ContextTest, fetch_limit_with_pending_changes)
{
    for (const char *name : {"Anna", "Bob", "Cleo", "Dora", "Emil"})
        insert(view, "Client", name);
    view->save();
    const FetchRequest byName {"Client", {}, {{"name"}}};
    QList<Record *> clients = view->fetch(byName);
    // The first two stored rows, Anna and Bob, are renamed and deleted here. Stopping after as
    // many stored rows as the limit allows would therefore leave the fetch short, and later rows
    // have to move up.
    clients[0]->setStringValue(u"name", "Zoe");
    view->deleteObject(clients[1]);
    Context child(view);
    insert(&child, "Client", "Ada");
    child.existingObject(clients[2]->objectID())->setStringValue(u"name", "Yves");

    FetchRequest firstTwo = byName;
    firstTwo.fetchLimit = 2;
    // The child's full order is Ada, Dora, Emil, Yves, Zoe. Its own renaming of Cleo to Yves moves
    // that row behind Dora, so Dora takes second place.
    EXPECT_EQ(names(child.fetch(firstTwo)), (QStringList {"Ada", "Dora"}));
    firstTwo.fetchLimit = 4;
    // The view does not see the child's edits: Ada is missing and Cleo keeps her name. Anna, now
    // Zoe, drops from first to last.
    EXPECT_EQ(names(view->fetch(firstTwo)), (QStringList {"Cleo", "Dora", "Emil", "Zoe"}));
}

TEST_F(ContextTest, fetch_values_groups_and_key_paths)
{
    Record *acme = insert(view, "Client", "Acme");
    for (const char *tags : {"a, b", "", "c", "a, b"}) {
        Record *document = insert(view, "Document", "", "title");
        document->setStringValue(u"tags", tags);
        document->setToOne(u"client", acme);
    }
    view->save();
    insert(view, "Document", "", "title")->setStringValue(u"tags", "pending");

    // The filter leaves out the document without tags. Values are not made unique, so "a, b"
    // appears once for each of its two documents, and the pending document is sorted in with the
    // stored ones.
    const QVariantList tags = view->fetchValues(
        {"Document", Predicate::notEqual("tags", QString()), {{"tags"}}}, "tags");
    const QList<GroupCount> groups = view->groupedCount({"Document"}, "tags", 1);
    // One filter follows the link to the client's name and the other compares the link with the
    // record itself. The pending document has no client, so both give 4 of the 5 documents.
    const qint64 ofAcme = view->count({"Document", Predicate::equal("client.name", "Acme")});
    const qint64 ofRecord = view->count({"Document", Predicate::equal("client", acme)});

    EXPECT_EQ(tags, (QVariantList {"a, b", "a, b", "c", "pending"}));
    ASSERT_EQ(groups.size(), 1); // the pending document is not in the file yet
    EXPECT_EQ(groups[0], (GroupCount {QVariant("a, b"), 2}));
    EXPECT_EQ(ofAcme, 4);
    EXPECT_EQ(ofRecord, 4);
}

TEST_F(ContextTest, row_snapshots_carry_plain_values_and_pending_changes)
{
    Record *acme = insert(view, "Client", "Acme");
    Record *saved = insert(view, "Document", "Saved", "title");
    saved->setToOne(u"client", acme);
    view->save();
    Record *pending = insert(view, "Document", "Pending", "title");
    saved->setStringValue(u"number", "7");

    // Titles sort descending, which puts "Saved" ahead of "Pending". The first row joins an
    // unsaved number with a stored link.
    const QList<RowSnapshot> rows = view->fetchRows(
        {"Document", {}, {{"title", false}}}, {"number", "client.name", "client"});

    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
        (RowSnapshot {saved->objectID(), {"7", "Acme", QVariant::fromValue(acme->objectID())}}));
    // Without a client both the key path and the link are null values, while a number that was not
    // set reads as an empty string.
    EXPECT_EQ(rows[1], (RowSnapshot {pending->objectID(), {"", QVariant(), QVariant()}}));
}

// With nothing pending a row's values are decoded straight from the statement, else from the
// SQL form as pending changes are merged in: both must read every type, link and stored
// oddity alike.
TEST(ContextRows, stored_rows_read_alike_with_and_without_pending_changes)
{
    // Uses a store in a real folder, because the test later edits the database file directly. The
    // folder is declared before the store, so it is destroyed after it and the file is not removed
    // under an open store.
    QTemporaryDir folder;
    Store::Options quiet;
    quiet.remoteChangePollIntervalMs = 0;
    Store store(TestModel::model(), Store::Location::directory(folder.path()), quiet);
    Context *view = store.viewContext();
    Record *acme = view->insertNewObject("Client");
    acme->setStringValue(u"name", "Acme");
    // Each round covers other cases: the first has no number, client or data, the second a number
    // beyond ASCII, the third a true flag. The totals near the 64-bit limit would lose digits in a
    // double, and -70000 and -140000 do not fit in 16 bits.
    for (int i = 0; i < 3; ++i) {
        Record *document = view->insertNewObject("Document");
        document->setStringValue(u"number", i == 1 ? QStringLiteral("Ünïcode") : QString());
        document->setValue(u"uuid", QUuid::createUuid());
        document->setValue(u"kindRaw", i);
        document->setDateValue(
            u"issueDate", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123 + i, Qt::UTC));
        document->setInt64Value(u"cachedTotalMinorUnits", std::numeric_limits<qint64>::max() - i);
        document->setBoolValue(u"taxExempt", i == 2);
        if (i != 0)
            document->setToOne(u"client", acme);
        Record *sample = view->insertNewObject("Sample");
        sample->setValue(u"medium", -70'000 * i);
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        sample->setValue(u"data", i == 0 ? QByteArray() : QByteArray("\0bytes", 6));
    }
    store.save();
    // Puts values of the wrong type into one sample row, such as text in number columns, a number
    // in the text column and a uuid of one byte. SQLite accepts these in ordinary tables, and both
    // ways of reading must turn them into the same result. The rows have to be saved first, or
    // there would be nothing to update.
    StoreFiles::executeBeside(QDir(folder.path()).filePath("Library.sqlite"),
        "UPDATE Sample SET small = '12abc', date = 'soon', flag = 2.5, data = 'text', "
        "uuid = x'00', text = 7 WHERE pk = 2");
    const QList<std::pair<FetchRequest, QStringList>> reads {
        {{"Document", Predicate::notEqual("title", "pending")},
            {"number", "uuid", "kindRaw", "issueDate", "cachedTotalMinorUnits", "taxExempt",
                "client", "client.name"}},
        {{"Sample", Predicate::notEqual("text", "pending")},
            {"uuid", "date", "text", "small", "medium", "large", "flag", "data"}},
    };
    for (const auto &[request, keys] : reads) {
        SCOPED_TRACE(request.entityName.toStdString());
        // Must run while nothing is pending, so that the values come straight from the statement.
        const QList<RowSnapshot> stored = view->fetchRows(request, keys);
        // A pending record the request leaves out: the rows are merged with pending changes.
        view->insertNewObject(request.entityName)
            ->setStringValue(request.entityName == u"Document" ? u"title" : u"text", "pending");

        // The pending record switches the fetch to merging, yet the filter leaves it out, so the
        // rows must be equal value by value.
        EXPECT_EQ(stored, view->fetchRows(request, keys));
        EXPECT_EQ(stored.size(), 3);
        // Drops the pending record, so that the first fetch of the next entity again runs without
        // pending changes.
        view->rollback();
    }
}

// readRows decodes straight from the statement, and from records where any context of the
// chain has pending changes: it must give fetchRows' rows, in fetchRows' order.
TEST_F(ContextTest, read_rows_agree_with_row_snapshots_through_pending_changes_and_children)
{
    // The numbers passed to the row reader below are positions in this list, from 0 for "uuid" to
    // 7 for "taxExempt". Moving or inserting a key means changing them as well.
    const QStringList keys {"uuid", "number", "title", "client.name", "client", "issueDate",
        "cachedTotalMinorUnits", "taxExempt"};
    // Rebuilds a snapshot from the reader's typed values so that it can be compared with
    // fetchRows. The types must match too: a missing client or date becomes a null value, and the
    // integer behind "taxExempt" becomes a bool.
    const auto read = [&keys](Context *context, const FetchRequest &request) {
        QList<RowSnapshot> rows;
        context->readRows(request, keys, [&rows](const ObjectID &id, const RowReader &values) {
            const std::optional<QDateTime> issued = values.date(5);
            const ObjectID client = values.object(4);
            // Starts with leftover text, so a row whose title was not assigned would show up as
            // "stale".
            QString title = QStringLiteral("stale");
            values.assignText(2, title);
            rows.append({id,
                {values.uuid(0), values.text(1), title,
                    values.isNull(3) ? QVariant() : QVariant(values.text(3)),
                    client.isNull() ? QVariant() : QVariant::fromValue(client),
                    issued ? QVariant(*issued) : QVariant(), QVariant(values.integer(6)),
                    QVariant(values.integer(7) != 0)}});
        });
        return rows;
    };
    Record *acme = insert(view, "Client", "Acme");
    QList<Record *> saved;
    for (const char *title : {"Kept", "Renamed", "Deleted", "Moved out", "Child edit"}) {
        saved.append(insert(view, "Document", title, "title"));
        saved.last()->setToOne(u"client", acme);
        saved.last()->setDateValue(
            u"issueDate", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
        saved.last()->setInt64Value(u"cachedTotalMinorUnits", 4200);
    }
    view->save();
    // From here each document meets the fate its title names. In the view "Renamed" gets a new
    // title, "Deleted" goes, "Moved out" leaves kind 0, and "Child edit" gets a number that the
    // child overrides. The child also deletes "Kept", so each level of the chain has changes to
    // merge.
    saved[1]->setStringValue(u"title", "Renamed now");
    view->deleteObject(saved[2]);
    saved[3]->setValue(u"kindRaw", QVariant(qlonglong(1)));
    saved[4]->setStringValue(u"number", "parent");
    insert(view, "Document", "Pending", "title")->setBoolValue(u"taxExempt", true);
    Context child(view);
    child.existingObject(saved[4]->objectID())->setStringValue(u"number", "child");
    child.deleteObject(child.existingObject(saved[0]->objectID()));
    insert(&child, "Document", "Child new", "title");
    const FetchRequest invoices {"Document", Predicate::equal("kindRaw", qlonglong(0))};

    const QList<RowSnapshot> inView = read(view, invoices);
    const QList<RowSnapshot> inChild = read(&child, invoices);
    // The last two values are no limit and no pending changes, so this reads the five stored
    // documents as they were saved, whatever their kind is now.
    const QList<RowSnapshot> unchanged = read(view, {"Document", {}, {}, 0, false});

    EXPECT_EQ(inView, view->fetchRows(invoices, keys));
    EXPECT_EQ(inChild, child.fetchRows(invoices, keys));
    EXPECT_EQ(unchanged, view->fetchRows({"Document", {}, {}, 0, false}, keys));
    const auto titles = [](const QList<RowSnapshot> &rows) {
        QStringList result;
        for (const RowSnapshot &row : rows)
            result.append(row.values.at(2).toString() + u'/' + row.values.at(1).toString());
        return result;
    };
    EXPECT_EQ(
        titles(inView), (QStringList {"Kept/", "Renamed now/", "Child edit/parent", "Pending/"}));
    // The child drops "Kept", shows its own number in place of the parent's, and adds its new
    // document. Stored rows come first, then the parent's pending one, then the child's.
    EXPECT_EQ(titles(inChild),
        (QStringList {"Renamed now/", "Child edit/child", "Pending/", "Child new/"}));
    EXPECT_EQ(unchanged.size(), 5);
    // Reading rows this way does not take a sort order: the request is refused, so callers that
    // need one have to use fetchRows.
    EXPECT_THROW(read(view, {"Document", {}, {{"title"}}}), StoreError);
}

// Rows read related values through joins on the file: a linked record's pending changes must
// still show, also on rows that are themselves unchanged.
TEST_F(ContextTest, read_rows_show_pending_changes_of_linked_records)
{
    Record *acme = insert(view, "Client", "Acme");
    Record *beta = insert(view, "Client", "Beta");
    // The cast gives the list a single element type; with a bare nullptr in it the compiler could
    // not deduce one. The last document is left without a client.
    for (Record *client : {acme, acme, beta, static_cast<Record *>(nullptr)})
        insert(view, "Document", "", "title")->setToOne(u"client", client);
    view->save();
    // From here on only clients change. The documents stay clean, so a check for changes on the
    // fetched records alone would miss these names.
    acme->setStringValue(u"name", "Acme Ltd");
    Context child(view);
    child.existingObject(beta->objectID())->setStringValue(u"name", "Beta Child");
    const auto names = [](Context *context, bool pending) {
        QStringList result;
        const FetchRequest documents {"Document", {}, {}, 0, pending};
        context->readRows(documents, {"client.name", "client"},
            [&result](const ObjectID &, const RowReader &values) {
                result.append(values.isNull(0) ? QStringLiteral("-") : values.text(0));
                // Name and link must be missing together, so a row cannot show a name without an
                // id or the other way round.
                EXPECT_EQ(values.isNull(0), values.object(1).isNull());
            });
        return result;
    };

    EXPECT_EQ(names(view, true), (QStringList {"Acme Ltd", "Acme Ltd", "Beta", "-"}));
    // The child joins both levels: "Acme Ltd" comes from the view's pending change and "Beta
    // Child" from its own, which the view must not see. With pending changes left out, the names
    // are the saved ones.
    EXPECT_EQ(names(&child, true), (QStringList {"Acme Ltd", "Acme Ltd", "Beta Child", "-"}));
    EXPECT_EQ(names(view, false), (QStringList {"Acme", "Acme", "Beta", "-"}));
}

// ---------------------------------------------------------------- change tracking

TEST_F(ContextTest, objects_did_change_names_the_keys_set_in_the_turn)
{
    Record *client = insert(view, "Client", "Acme");
    Record *document = insert(view, "Document", "D", "title");
    view->save();
    // Lets the signal for the inserts go out before the spy listens, so that it does not count
    // towards the first turn.
    QCoreApplication::processEvents();
    QSignalSpy spy(view, &Context::objectsDidChange);
    // Ends a turn without the event loop and takes its signal out of the spy, so the next call
    // sees just what came later. A turn without a signal gives an empty set of changes.
    const auto turn = [&] {
        view->processPendingChanges();
        return spy.isEmpty() ? ObjectChanges() : spy.takeFirst().at(0).value<ObjectChanges>();
    };

    client->setStringValue(u"number", "7");
    document->setToOne(u"client", client);
    const ObjectChanges linked = turn();
    Context child(view);
    child.existingObject(client->objectID())->setStringValue(u"name", "Acme Ltd");
    child.save();
    const ObjectChanges renamedInChild = turn();
    view->rollback();
    const ObjectChanges rolledBack = turn();

    // The client had just its number set, but linking the document also changed its to-many end,
    // so "documents" is reported too.
    EXPECT_EQ(linked.updatedKeys.value(client), (QSet<QString> {"number", "documents"}));
    EXPECT_EQ(linked.updatedKeys.value(document), QSet<QString> {"client"});
    EXPECT_FALSE(linked.mayHaveChanged(client, {"name"}));
    // One changed key among those asked for is enough: "client" was set, "title" was not.
    EXPECT_TRUE(linked.mayHaveChanged(document, {"client", "title"}));
    EXPECT_EQ(renamedInChild.updatedKeys.value(client), QSet<QString> {"name"});
    EXPECT_TRUE(rolledBack.refreshed.contains(client));
    // A rollback reports the record as refreshed without naming keys, so any key has to be taken
    // as possibly changed.
    EXPECT_TRUE(rolledBack.mayHaveChanged(client, {"name"}));
}

TEST_F(ContextTest, setting_an_equal_value_leaves_the_record_clean)
{
    Record *document = insert(view, "Document", "D", "title");
    document->setDateValue(
        u"issueDate", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
    document->setInt64Value(u"cachedTotalMinorUnits", 4200);
    view->save();
    // Drops the values held in memory, so the setters below compare with what was stored.
    view->refreshAllObjects();

    document->setStringValue(u"title", "D");
    document->setDateValue(
        u"issueDate", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
    document->setInt64Value(u"cachedTotalMinorUnits", 4200);
    document->setUuidValue(u"uuid", document->uuidValue(u"uuid"));
    // The flag, the kind and the client were not set before, so these three calls repeat the
    // values a new document starts with.
    document->setBoolValue(u"taxExempt", false);
    // Passes a 64-bit integer for the kind, so the comparison must go by value and not by the type
    // inside the variant.
    document->setValue(u"kindRaw", QVariant(qlonglong(0)));
    document->setToOne(u"client", nullptr);

    EXPECT_FALSE(document->hasChanges());
    EXPECT_FALSE(view->hasChanges());
}

TEST_F(ContextTest, objects_did_change_reports_each_turn_once)
{
    Record *kept = insert(view, "Client", "Kept");
    Record *gone = insert(view, "Client", "Gone");
    view->save();
    QCoreApplication::processEvents();
    QSignalSpy spy(view, &Context::objectsDidChange);

    kept->setStringValue(u"name", "Changed");
    view->deleteObject(gone);
    Record *added = insert(view, "Client", "New");
    // The signal is sent when the event loop runs, not by the setters. The three edits above
    // therefore arrive as one signal, with each record in a single list.
    QCoreApplication::processEvents();

    ASSERT_EQ(spy.count(), 1);
    const auto changes = spy.at(0).at(0).value<ObjectChanges>();
    EXPECT_EQ(changes.inserted, QList<Record *> {added});
    EXPECT_EQ(changes.updated, QList<Record *> {kept});
    EXPECT_EQ(changes.deleted, QList<Record *> {gone});
}

TEST_F(ContextTest, rollback_drops_inserts_and_restores_changes_and_deletions)
{
    Record *changed = insert(view, "Client", "Changed");
    Record *deleted = insert(view, "Client", "Deleted");
    view->save();

    Record *added = insert(view, "Client", "Added");
    changed->setStringValue(u"name", "Other");
    view->deleteObject(deleted);
    view->rollback();

    EXPECT_FALSE(view->hasChanges());
    // A rolled back insert was not stored, so there is nothing to return to: the record leaves the
    // context, while the pointer stays usable for this check.
    EXPECT_EQ(added->managedObjectContext(), nullptr);
    EXPECT_EQ(changed->stringValue(u"name"), "Changed");
    EXPECT_FALSE(deleted->isDeleted());
    EXPECT_EQ(sortedNames(view->fetch({"Client"})), (QStringList {"Changed", "Deleted"}));
}

TEST_F(ContextTest, rollback_of_some_records_keeps_the_changes_of_the_others)
{
    Record *client = insert(view, "Client", "C");
    Record *document = insert(view, "Document", "D", "title");
    Record *line = insert(view, "LineItem", "L", "title");
    client->addToMany(u"documents", document);
    document->addToMany(u"items", line);
    view->save();
    client->setStringValue(u"name", "Kept");

    view->deleteObject(document);
    Record *added = insert(view, "Client", "Added");
    added->addToMany(u"contacts", insert(view, "ContactPerson", "P"));
    // Holds both inserts and both deletions: the added client and its contact, the document and
    // the line that went with it. The client whose name changed is left out, so its edit must
    // survive.
    QList<Record *> undone = view->insertedObjects() + view->deletedObjects();
    view->rollback(undone);

    EXPECT_EQ(added->managedObjectContext(), nullptr);
    EXPECT_FALSE(document->isDeleted());
    EXPECT_FALSE(line->isDeleted());
    EXPECT_EQ(document->toOne(u"client"), client);
    EXPECT_EQ(client->toMany(u"documents"), QList<Record *> {document});
    EXPECT_EQ(document->toMany(u"items"), QList<Record *> {line});
    // Bringing the document back also restores the client's list of documents, but must leave no
    // change on the document or the line. The one remaining update is the client's new name.
    EXPECT_EQ(view->updatedObjects(), QList<Record *> {client});
    EXPECT_EQ(client->stringValue(u"name"), "Kept");
    EXPECT_TRUE(view->fetch({"ContactPerson"}).isEmpty());
}

// ---------------------------------------------------------------- history

TEST_F(ContextTest, each_non_empty_root_save_writes_one_history_transaction)
{
    const HistoryToken start = store.currentHistoryToken();
    Record *client = insert(view, "Client", "A");
    view->save();
    view->save(); // nothing to write
    // Setting the same name again leaves nothing to save, so neither this save nor the repeated
    // one above adds a transaction. The insert and the later deletion make the two expected below.
    client->setStringValue(u"name", "A"); // equal value
    view->save();
    std::unique_ptr<Context> tool = store.newContext();
    // Name and author are copied into the history. The view sets neither in this test, so "view"
    // and "app" are what it starts with.
    tool->setName("tool");
    tool->setTransactionAuthor("assistant");
    tool->deleteObject(tool->existingObject(client->objectID()));
    tool->save();

    const QList<HistoryTransaction> all = store.fetchHistory(start, {true, {}});
    // Asks for transactions without their changes and leaves out those by "app", so just the
    // tool's deletion remains and its list of changes is empty.
    const QList<HistoryTransaction> others = store.fetchHistory(start, {false, "app"});

    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].author, "app");
    EXPECT_EQ(all[0].contextName, "view");
    ASSERT_EQ(all[0].changes.size(), 1);
    EXPECT_EQ(all[0].changes[0].changeType, HistoryChangeType::insert);
    EXPECT_EQ(all[0].changes[0].changedObjectID, client->objectID());
    EXPECT_EQ(all[1].author, "assistant");
    EXPECT_EQ(all[1].contextName, "tool");
    ASSERT_EQ(all[1].changes.size(), 1);
    EXPECT_EQ(all[1].changes[0].changeType, HistoryChangeType::remove);
    // The row is gone after the deletion, so the history entry itself has to carry the uuid that
    // tells which record it was.
    EXPECT_EQ(all[1].changes[0].tombstoneUUID, client->uuidValue(u"uuid"));
    ASSERT_EQ(others.size(), 1);
    EXPECT_TRUE(others[0].changes.isEmpty());
    EXPECT_EQ(store.currentHistoryToken(), all[1].token);
    // The token marks the last transaction already seen, and a fetch starts after it, so the
    // newest token gives an empty list.
    EXPECT_TRUE(store.fetchHistory(all[1].token).isEmpty());
}

// ---------------------------------------------------------------- child contexts

TEST_F(ContextTest, child_save_reaches_the_file_only_when_the_parent_saves)
{
    // A second root context shares no pending changes with the view, so its counts show what has
    // really been saved.
    std::unique_ptr<Context> reader = store.newContext();
    Context child(view);
    insert(&child, "Client", "From child");

    child.save();

    // The child is clean after its save even though nothing is stored yet; the unsaved insert now
    // belongs to the view.
    EXPECT_FALSE(child.hasChanges());
    EXPECT_TRUE(view->hasChanges());
    EXPECT_EQ(view->count({"Client"}), 1);
    EXPECT_EQ(reader->count({"Client"}), 0);
    view->save();
    EXPECT_EQ(names(reader->fetch({"Client"})), QStringList {"From child"});
}

TEST_F(ContextTest, parent_change_reaches_a_child_record_only_on_refresh_which_keeps_local_edits)
{
    Record *document = insert(view, "Document", "Old title", "title");
    document->setStringValue(u"number", "1");
    view->save();
    Context child(view);
    Record *local = child.existingObject(document->objectID());
    local->setStringValue(u"number", "Local");

    document->setStringValue(u"title", "New title");
    document->setStringValue(u"number", "Parent");
    view->save();
    // Even a saved change in the parent does not show in a child record that is already loaded.
    EXPECT_EQ(local->stringValue(u"title"), "Old title");

    // With true, the parent's values are taken in and local edits are put back on top, so the
    // record still counts as changed. With false, as below, the local edits are lost.
    child.refresh(local, true);
    EXPECT_EQ(local->stringValue(u"title"), "New title");
    EXPECT_EQ(local->stringValue(u"number"), "Local");
    EXPECT_TRUE(local->hasChanges());

    child.refresh(local, false);
    EXPECT_EQ(local->stringValue(u"number"), "Parent");
    EXPECT_FALSE(child.hasChanges());
}

TEST_F(ContextTest, saves_of_another_root_context_merge_into_the_view_property_by_property)
{
    Record *document = insert(view, "Document", "Title", "title");
    view->save();
    std::unique_ptr<Context> background = store.newContext();
    Record *there = background->existingObject(document->objectID());
    // Left unsaved on purpose: the other context saves the same property while this edit is still
    // pending.
    document->setStringValue(u"number", "Mine");

    there->setStringValue(u"title", "Theirs");
    there->setStringValue(u"number", "Theirs");
    background->save();

    // The view takes over the title, which it had not touched, and keeps its own pending number.
    // Merging whole records would lose one of the two.
    EXPECT_EQ(document->stringValue(u"title"), "Theirs");
    EXPECT_EQ(document->stringValue(u"number"), "Mine");
    view->save();
    // Reads the record again, to show that the view's save stored its number without putting the
    // old title back.
    background->refresh(there, false);
    EXPECT_EQ(there->stringValue(u"title"), "Theirs");
    EXPECT_EQ(there->stringValue(u"number"), "Mine");
}

TEST_F(ContextTest, a_child_save_merges_into_merging_siblings_only)
{
    Record *client = insert(view, "Client", "Old");
    view->save();
    Context editor(view);
    Context merging(view);
    // Has to be set before the editor saves. The other child is left as it was created, and so
    // keeps the old name.
    merging.setAutomaticallyMergesChangesFromParent(true);
    Context isolated(view);
    Record *inMerging = merging.existingObject(client->objectID());
    Record *inIsolated = isolated.existingObject(client->objectID());

    editor.existingObject(client->objectID())->setStringValue(u"name", "New");
    editor.save();

    EXPECT_EQ(client->stringValue(u"name"), "New");
    EXPECT_EQ(inMerging->stringValue(u"name"), "New");
    EXPECT_EQ(inIsolated->stringValue(u"name"), "Old");
}

// A saved client "C" and "B", document "D" of C; a child edits while the parent deletes.
struct DanglingRow
{
    const char *name;
    // Gets the parent's records and looks up the child's own ones by object id, since a record
    // belongs to one context and edits on the given pointers would land in the parent.
    std::function<void(Context &child, Record *c, Record *b, Record *d)> edit;
    // Key of the record the parent deletes after the child's edit and before the child's save.
    const char *deletedInParent;
    // Whether the child's save must throw because it depends on the deleted record.
    bool refused;
};

// The last row is the counterexample: deleting C clears the client of D in the parent, but the
// child changed just the title, so its outdated link is no change of its own and the save goes
// through. In the other rows the child edits the deleted record or links to it.
const DanglingRow kDanglingRows[] = {
    {"new_document_of_a_deleted_client",
        [](Context &child, Record *c, Record *, Record *) {
            Record *document = child.insertNewObject("Document");
            document->setToOne(u"client", child.existingObject(c->objectID()));
        },
        "C", true},
    {"changes_to_a_deleted_document",
        [](Context &child, Record *, Record *, Record *d) {
            child.existingObject(d->objectID())->setStringValue(u"title", "Edited");
        },
        "D", true},
    {"new_line_of_a_deleted_document",
        [](Context &child, Record *, Record *, Record *d) {
            Record *line = child.insertNewObject("LineItem");
            line->setToOne(u"document", child.existingObject(d->objectID()));
        },
        "D", true},
    {"document_moved_to_a_deleted_client",
        [](Context &child, Record *, Record *b, Record *d) {
            // The parent still has D at client C, so when it deletes B it finds no document to
            // unlink. Only the child's pending move leads to B.
            child.existingObject(d->objectID())
                ->setToOne(u"client", child.existingObject(b->objectID()));
        },
        "B", true},
    {"edit_beside_a_link_the_parent_cleared",
        [](Context &child, Record *, Record *, Record *d) {
            child.existingObject(d->objectID())->setStringValue(u"title", "Edited");
        },
        "C", false},
};

class DanglingChildSaves : public ContextTest, public ::testing::WithParamInterface<DanglingRow>
{
};

TEST_P(DanglingChildSaves, are_refused_without_changing_anything)
{
    const DanglingRow &row = GetParam();
    QHash<QString, Record *> saved {{"C", insert(view, "Client", "C")},
        {"B", insert(view, "Client", "B")}, {"D", insert(view, "Document", "D", "title")}};
    saved["D"]->setToOne(u"client", saved["C"]);
    view->save();
    Context child(view);
    row.edit(child, saved["C"], saved["B"], saved["D"]);
    child.processPendingChanges();
    // Deleting D is left out because a refusal there need not come from a link: one of those rows
    // merely edits the title. For B and C the save is refused exactly when the child has a pending
    // link to the record.
    if (QString::fromLatin1(row.deletedInParent) != u"D") {
        EXPECT_EQ(view->hasPendingLinksBelow(saved[row.deletedInParent]->objectID()), row.refused)
            << "the child's pending link is seen from the parent";
    }

    view->deleteObject(saved[row.deletedInParent]);
    const int parentChanges = int(view->insertedObjects().size() + view->updatedObjects().size()
        + view->deletedObjects().size());

    if (row.refused) {
        EXPECT_THROW(child.save(), StoreError);
        EXPECT_TRUE(child.hasChanges());
        // A refused save must be all or nothing. The parent has as many changes as before and no
        // inserted record, and the child keeps its edits.
        EXPECT_EQ(int(view->insertedObjects().size() + view->updatedObjects().size()
                      + view->deletedObjects().size()),
            parentChanges);
        EXPECT_TRUE(view->insertedObjects().isEmpty());
    } else {
        child.save();
        EXPECT_EQ(saved["D"]->stringValue(u"title"), "Edited");
        EXPECT_EQ(saved["D"]->toOne(u"client"), nullptr);
    }
    // The parent must still be able to save afterwards, also when the child was refused.
    view->save();
}

INSTANTIATE_TEST_SUITE_P(Table, DanglingChildSaves, ::testing::ValuesIn(kDanglingRows),
    [](const auto &info) { return info.param.name; });

TEST_F(ContextTest, discarding_a_child_leaves_the_parent_as_it_was)
{
    Record *client = insert(view, "Client", "Kept");
    view->save();
    Context session(view);
    Record *document = insert(&session, "Document", "Draft", "title");
    Record *line = insert(&session, "LineItem", "Line", "title");
    line->setToOne(u"document", document);
    Record *local = session.existingObject(client->objectID());
    local->addToMany(u"documents", document);
    local->setStringValue(u"name", "Changed");

    // The session was not saved, so its changes exist in the child alone, and dropping them there
    // is enough to leave the view untouched.
    session.rollback();

    EXPECT_FALSE(session.hasChanges());
    EXPECT_FALSE(view->hasChanges());
    EXPECT_EQ(document->managedObjectContext(), nullptr);
    EXPECT_EQ(local->stringValue(u"name"), "Kept");
    EXPECT_TRUE(local->toMany(u"documents").isEmpty());
    EXPECT_EQ(session.count({"Document"}), 0);
}

TEST_F(ContextTest, merged_deletions_take_records_out_of_the_context)
{
    Record *client = insert(view, "Client", "Gone elsewhere");
    view->save();
    std::unique_ptr<Context> other = store.newContext();
    other->deleteObject(other->existingObject(client->objectID()));
    // Connected before the other context saves, so that the deletion that gets merged into the
    // view is recorded.
    QSignalSpy spy(view, &Context::objectsDidChange);

    other->save(); // the view merges automatically
    QCoreApplication::processEvents();

    EXPECT_EQ(client->managedObjectContext(), nullptr);
    // A screen still holding it gets an error for a store call through it, not a crash.
    EXPECT_THROW((void)client->requireContext().fetch({"Client"}), StoreError);
    EXPECT_EQ(view->existingObject(client->objectID()), nullptr);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ObjectChanges>().deleted, QList<Record *> {client});
}

// ---------------------------------------------------------------- undo

TEST_F(ContextTest, undo_takes_back_one_event_loop_turn_at_a_time)
{
    UndoManager undo;
    view->setUndoManager(&undo);
    Record *client = insert(view, "Client", "First");
    Record *document = insert(view, "Document", "D", "title");
    // Each run of the event loop closes one undo step. There are three here: both inserts, the
    // renaming together with the link, and the deletion.
    QCoreApplication::processEvents();
    client->setStringValue(u"name", "Second");
    document->setToOne(u"client", client);
    QCoreApplication::processEvents();
    view->deleteObject(client);
    QCoreApplication::processEvents();

    // Takes back the deletion with its side effects, so the document gets its link to the client
    // again as well.
    undo.undo();
    EXPECT_FALSE(client->isDeleted());
    EXPECT_EQ(document->toOne(u"client"), client);
    undo.undo();
    EXPECT_EQ(client->stringValue(u"name"), "First");
    EXPECT_EQ(document->toOne(u"client"), nullptr);
    undo.redo();
    EXPECT_EQ(client->stringValue(u"name"), "Second");
    EXPECT_EQ(document->toOne(u"client"), client);
    // The redo put the second step back, so two undos are needed to reach the state before the
    // inserts, where nothing is pending.
    undo.undo();
    undo.undo();
    EXPECT_EQ(client->managedObjectContext(), nullptr);
    EXPECT_FALSE(view->hasChanges());
    EXPECT_FALSE(undo.canUndo());

    // The manager is a local of this test while the view lives on in the fixture, so it is
    // detached before it is destroyed. The insert below shows that later changes are no longer
    // recorded.
    view->setUndoManager(nullptr);
    insert(view, "Client", "Untracked");
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo.canUndo());
}

// A deletion saved to the file is taken back as a new object with the old values and links,
// which the next save writes; an insert saved since is taken back as a deletion.
TEST_F(ContextTest, undo_reaches_past_saves_of_a_child_and_its_parent)
{
    std::unique_ptr<Context> reader = store.newContext();
    Context child(view);
    Record *document = insert(&child, "Document", "D", "title");
    Record *line = insert(&child, "LineItem", "L1", "title");
    Record *subLine = insert(&child, "LineItem", "L2", "title");
    document->addToMany(u"items", line);
    subLine->setToOne(u"parent", line);
    child.save();
    view->save();
    // Attached after the first saves, so the records made above are not part of any undo step.
    UndoManager undo;
    child.setUndoManager(&undo);
    auto saveAll = [&] {
        child.save();
        view->save();
    };
    // Describes each stored line as its title and its owner, such as "L2<L1" for a line below L1
    // or "L1<D" for one directly in D; a parent line takes precedence over the document. The
    // reader is refreshed first, so it does not answer from records it loaded earlier.
    auto stored = [&] {
        reader->refreshAllObjects();
        QStringList result;
        for (Record *item : reader->fetch({"LineItem"})) {
            Record *parent = item->toOne(u"parent");
            Record *owner = item->toOne(u"document");
            result.append(item->stringValue(u"title") + "<"
                + (parent       ? parent->stringValue(u"title")
                        : owner ? owner->stringValue(u"title")
                                : "-"));
        }
        result.sort();
        return result;
    };
    const QStringList whole {"L1<D", "L2<L1"};

    // Deletes L2 as well through the cascade, so one undo has to bring back two lines and the link
    // between them.
    child.deleteObject(line);
    // Saves both levels before the turn ends, so the undo step has to work although the rows are
    // already gone.
    saveAll();
    QCoreApplication::processEvents();
    ASSERT_TRUE(stored().isEmpty());

    undo.undo();
    EXPECT_FALSE(line->isDeleted());
    // The restored line uses the same object as before, so pointers held by the document, by L2 or
    // by a caller stay valid.
    EXPECT_EQ(line->managedObjectContext(), &child);
    EXPECT_EQ(subLine->toOne(u"parent"), line);
    EXPECT_EQ(names(document->toMany(u"items"), "title"), QStringList {"L1"});
    // The undo changes the child only, so the lines are stored again only after another save of
    // both levels.
    EXPECT_TRUE(child.hasChanges());
    saveAll();
    EXPECT_EQ(stored(), whole);

    undo.redo();
    EXPECT_TRUE(line->isDeleted());
    EXPECT_TRUE(subLine->isDeleted());
    saveAll();
    EXPECT_TRUE(stored().isEmpty());

    undo.undo();
    saveAll();
    EXPECT_EQ(stored(), whole) << "a record comes back as often as it is undone";

    Record *added = insert(&child, "LineItem", "L3", "title");
    document->addToMany(u"items", added);
    saveAll();
    QCoreApplication::processEvents();
    // The line was inserted and saved in the same turn, so taking it back means deleting a stored
    // row, and the save that follows removes it.
    undo.undo();
    saveAll();
    EXPECT_EQ(stored(), whole);
    undo.redo();
    saveAll();
    EXPECT_EQ(stored(), QStringList({"L1<D", "L2<L1", "L3<D"}));
    // The manager is declared after the child and so is destroyed first; detaching it keeps the
    // child from holding a pointer to it.
    child.setUndoManager(nullptr);
}

} // namespace
