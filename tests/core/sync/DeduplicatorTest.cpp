/*
 * Runs the clean-up of duplicate records and checks which record survives, what it takes over from
 * the others and what the report says. In the fixture tests a second context writes the rows and
 * saves them, run() works on the main context, and mine() finds that context's copy, because the
 * written pointers belong to the writer. Two kinds of match are covered: copies that share a uuid,
 * and records that agree on a key such as a tax rate's name and rate. Where a second run must find
 * nothing, the main context is saved before it.
 */
#include "core/sync/Deduplicator.h"

#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/Units.h"
#include "tests/core/model/FailingStore.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pads n with zeros to twelve decimal digits, so uuid(7) ends in 000000000007 and a larger n gives
// a later uuid text. The ranking tests rely on that order; n must not be negative.
QUuid uuid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Noon UTC in one fixed month, so a larger d is a later time whatever the local time zone. d must
// lie between 1 and 31 to give a valid date.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 1, d), QTime(12, 0), Qt::UTC);
}

// A library file whose duplicates are written by a second context and saved, as rows that
// arrived from elsewhere; the clean-up runs on the store's main context.
class DeduplicatorTest : public ::testing::Test
{
protected:
    DeduplicatorTest()
        : m_store(DataModel::model(), Store::Location::directory(m_dir.path()), options())
        , m_writer(m_store.newContext())
    { }

    // The record belongs to the writer and stays unsaved until save(), so a test can still set
    // links on it with setToOne() before the main context looks for it.
    Record *make(const char *entity, const QVariantMap &values)
    {
        Record *record = m_writer->insertNewObject(QString::fromLatin1(entity));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record->setValue(it.key(), it.value());
        return record;
    }

    // The main context's copy of a written record, after the writer saved.
    Record *mine(const Record *written) const
    {
        // Looked up by object ID, since a pointer from the writer can't stand for a record of
        // another context. A record that was merged away may come back as null, so check before
        // using it.
        return context()->existingObject(written->objectID());
    }

    void save() { m_writer->save(); }
    [[nodiscard]] Context *context() const { return m_store.viewContext(); }
    Deduplicator::Report run() { return Deduplicator::run(*context()); }

private:
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }

    // The order of these members matters: the store is built on the directory's path and the
    // writer on the store, and destruction runs the other way, so the directory is removed last.
    QTemporaryDir m_dir;
    Store m_store;
    std::unique_ptr<Context> m_writer;
};

TEST_F(DeduplicatorTest, NothingToDoLeavesTheContextUnchanged)
{
    // Each pair below is a near miss. A single business has nothing to merge with, and the one
    // default rate leaves no second flag to clear.
    make("Business", {{"name", "Acme"}});
    make("TaxRate", {{"name", "VAT"}, {"basisPoints", 1900}, {"isDefault", true}});
    // Same name as the rate above but 700 basis points instead of 1900, so the two keys differ.
    make("TaxRate", {{"name", "VAT"}, {"basisPoints", 700}});
    // Both words are blank once trimmed, yet they must not be merged as equal: a blank word is no
    // key.
    make("CustomUnit", {{"singular", ""}});
    make("CustomUnit", {{"singular", " "}});
    // A uuid shared by records of two different entities doesn't make them copies.
    make("Client", {{"uuid", uuid(1)}});
    make("Document", {{"uuid", uuid(1)}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report, Deduplicator::Report());
    EXPECT_EQ(report.total(), 0);
    EXPECT_FALSE(context()->hasChanges());
    // Entities outside the key pass are asked for duplicated uuids only.
    for (const Record *record : context()->registeredObjects())
        EXPECT_TRUE(record->entity().name != u"Client" && record->entity().name != u"Document");
}

// Both entities hold two rows that call for work, but the tax rates can't be read. The run must
// swallow that failure and still merge the projects.
TEST(DeduplicatorFailureTest, AFailingFetchFindsNothingAndTheRestGoesOn)
{
    FailingStore store;
    for (int i = 0; i < 2; ++i) {
        Record *project = store.context()->insertNewObject(QStringLiteral("Project"));
        project->setUuidValue(u"uuid", uuid(1));
        store.context()
            ->insertNewObject(QStringLiteral("TaxRate"))
            ->setBoolValue(u"isDefault", true);
    }
    store.context()->save();
    // Broken only after the save, so that the rows exist and it is the clean-up's own read that
    // fails.
    store.breakTable("TaxRate");

    Deduplicator::Report report;
    EXPECT_NO_THROW(report = Deduplicator::run(*store.context()));
    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"Project", 1}}));
}

// Three copies give a count of two, since the report counts the records that went and not the
// survivor. The project with uuid 8 stands alone and must not appear.
TEST_F(DeduplicatorTest, SameUUIDCopiesBecomeTheOldestAndASecondRunFindsNothing)
{
    // Made in the order day 3, day 1, day 2, so neither the first nor the last row written is the
    // right survivor.
    Record *newer = make("Project", {{"uuid", uuid(7)}, {"createdAt", day(3)}});
    Record *oldest = make("Project", {{"uuid", uuid(7)}, {"createdAt", day(1)}});
    Record *middle = make("Project", {{"uuid", uuid(7)}, {"createdAt", day(2)}});
    make("Project", {{"uuid", uuid(8)}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"Project", 2}}));
    EXPECT_EQ(report.total(), 2);
    // Both losers point straight at the survivor, not at one another.
    EXPECT_EQ(report.replaced,
        (QHash<ObjectID, ObjectID> {
            {newer->objectID(), oldest->objectID()}, {middle->objectID(), oldest->objectID()}}));
    // Either outcome is accepted for a loser: no longer found, or found and marked as deleted.
    EXPECT_TRUE(mine(newer) == nullptr || mine(newer)->isDeleted());
    EXPECT_FALSE(mine(oldest)->isDeleted());

    context()->save();
    EXPECT_EQ(run(), Deduplicator::Report());
}

// Two records of one entity and which of them must rank first. Only the first can be mirrored; the
// second never is.
struct RankingCase
{
    const char *name;
    const char *entity;
    QVariantMap first;
    QVariantMap second;
    bool firstMirrored;
    bool firstWins;
};

// Tests the order by itself, without run(): the two records of a row are sorted directly, so rows
// left by earlier cases don't disturb later ones.
TEST_F(DeduplicatorTest, RankingPutsTheSurvivorFirst)
{
    // Several rows set a stronger rule against a weaker one. The named business is from day 9 and
    // the blank one from day 1, so age alone would pick the wrong one; the mirrored record has
    // uuid 9 against 1, and the row after it shows that without mirroring uuid 1 wins.
    const RankingCase cases[] = {
        {"a named business beats a blank one even when newer", "Business",
            {{"name", "Acme"}, {"createdAt", day(9)}}, {{"name", " \t"}, {"createdAt", day(1)}},
            false, true},
        {"a name of line breaks is not blank", "Business", {{"name", "\n"}, {"createdAt", day(9)}},
            {{"name", " "}, {"createdAt", day(1)}}, false, true},
        {"the older business wins", "Business", {{"name", "A"}, {"createdAt", day(5)}},
            {{"name", "B"}, {"createdAt", day(4)}}, false, false},
        {"a mirrored record beats one that is not", "Business",
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(9)}},
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(1)}}, true, true},
        {"equal times fall to the uuid text", "Business",
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(9)}},
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(1)}}, false, false},
        {"equal uuids fall to the object URI", "Business",
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(1)}},
            {{"name", "A"}, {"createdAt", day(1)}, {"uuid", uuid(1)}}, false, true},
        {"the most recently modified template wins", "EmailTemplate", {{"modifiedAt", day(1)}},
            {{"modifiedAt", day(2)}}, false, false},
        {"a template without a modification date loses", "EmailTemplate",
            {{"modifiedAt", QVariant()}}, {{"modifiedAt", day(1)}}, false, false},
        {"the smaller sort index wins", "TaxRate", {{"sortIndex", 3}, {"uuid", uuid(1)}},
            {{"sortIndex", 2}, {"uuid", uuid(2)}}, false, false},
    };
    for (const RankingCase &row : cases) {
        SCOPED_TRACE(row.name);
        Record *first = make(row.entity, row.first);
        Record *second = make(row.entity, row.second);
        save();
        const ObjectID mirrored = first->objectID();
        // Gives a record name for the first record's ID alone, which is what makes it count as
        // mirrored. The ID is captured by value.
        const Deduplicator::Ranking ranking([mirrored](const ObjectID &id) {
            return id == mirrored ? std::optional<QString>(QStringLiteral("record-1"))
                                  : std::nullopt;
        });
        // Built without a lookup, so no record counts as mirrored.
        const Deduplicator::Ranking plain;
        const auto &used = row.firstMirrored ? ranking : plain;
        // Listed loser first, so that a stable sort of equal keys would give the wrong answer.
        const QList<Record *> sorted = used.sorted(
            row.firstWins ? QList<Record *> {second, first} : QList<Record *> {first, second});
        EXPECT_EQ(sorted.first(), row.firstWins ? first : second);
    }
}

// The first pass joins the two rates with uuid 2, where sort index 1 beats 2. The second compares
// name and rate: "VAT " and "vat" are equal once trimmed and case is ignored, both at 1900, and
// sort index 0 beats 1. That makes two merges, while the rate at 700 stays.
TEST_F(DeduplicatorTest, TaxRatesMergeByNameAndRateAcrossBothPasses)
{
    Record *kept = make(
        "TaxRate", {{"uuid", uuid(1)}, {"name", "VAT "}, {"basisPoints", 1900}, {"sortIndex", 0}});
    // The only default among the four, so the flag found on the survivor later must have been
    // carried over from this loser.
    Record *lower = make("TaxRate",
        {{"uuid", uuid(2)}, {"name", "vat"}, {"basisPoints", 1900}, {"sortIndex", 1},
            {"isDefault", true}});
    Record *copy = make(
        "TaxRate", {{"uuid", uuid(2)}, {"name", "vat"}, {"basisPoints", 1900}, {"sortIndex", 2}});
    Record *reduced = make(
        "TaxRate", {{"uuid", uuid(3)}, {"name", "VAT"}, {"basisPoints", 700}, {"sortIndex", 3}});
    // The item names its rate by uuid value and not by a link, so the merge has to rewrite the
    // value from uuid 2 to uuid 1.
    Record *item = make("CatalogItem", {{"taxRateID", uuid(2)}});
    Record *other = make("CatalogItem", {{"taxRateID", uuid(3)}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"TaxRate", 2}}));
    // The first pass's survivor lost in the second; its own entry still names it.
    EXPECT_EQ(report.replaced,
        (QHash<ObjectID, ObjectID> {
            {copy->objectID(), lower->objectID()}, {lower->objectID(), kept->objectID()}}));
    EXPECT_TRUE(mine(kept)->boolValue(u"isDefault"));
    // Same word but another rate, so it survives, and the item that names it keeps its value.
    EXPECT_FALSE(mine(reduced)->isDeleted());
    EXPECT_EQ(mine(item)->uuidValue(u"taxRateID"), uuid(1));
    EXPECT_EQ(mine(other)->uuidValue(u"taxRateID"), uuid(3));
}

// " Hour" and "hOUR\n" both come down to "hour" when trimmed and compared without case. The two
// blank units are left alone, so the count is one and not two.
TEST_F(DeduplicatorTest, CustomUnitsMergeByWordAndTheirUsersFollow)
{
    Record *kept = make("CustomUnit", {{"uuid", uuid(1)}, {"singular", " Hour"}, {"sortIndex", 0}});
    Record *lost
        = make("CustomUnit", {{"uuid", uuid(2)}, {"singular", "hOUR\n"}, {"sortIndex", 1}});
    make("CustomUnit", {{"singular", ""}});
    make("CustomUnit", {{"singular", "  "}});
    // A custom unit is stored in its users as a text made from the unit's uuid, so catalog items
    // and line items both need that text replaced.
    Record *item = make("CatalogItem", {{"unit", Units::customUnitID(uuid(2))}});
    Record *line = make("LineItem", {{"unit", Units::customUnitID(uuid(2))}});
    // Equals the merged word but is not a custom unit's ID, so it must stay as it is.
    Record *untouched = make("LineItem", {{"unit", QStringLiteral("hour")}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"CustomUnit", 1}}));
    EXPECT_EQ(report.replaced.value(lost->objectID()), kept->objectID());
    EXPECT_EQ(mine(item)->stringValue(u"unit"), Units::customUnitID(uuid(1)));
    EXPECT_EQ(mine(line)->stringValue(u"unit"), Units::customUnitID(uuid(1)));
    EXPECT_EQ(mine(untouched)->stringValue(u"unit"), QStringLiteral("hour"));
}

// Businesses are merged although neither uuid nor name agrees. The named one survives despite
// being newer, day 9 against day 1.
TEST_F(DeduplicatorTest, BusinessesWithDifferentUUIDsBecomeOneThatFillsItsGaps)
{
    Record *kept = make("Business",
        {{"uuid", uuid(5)}, {"name", "Acme"}, {"createdAt", day(9)}, {"email", "me@acme.test"}});
    Record *lost = make("Business",
        {{"uuid", uuid(1)}, {"name", ""}, {"createdAt", day(1)}, {"phone", "+49 30 1"},
            {"email", "old@acme.test"}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"Business", 1}}));
    EXPECT_EQ(report.replaced.value(lost->objectID()), kept->objectID());
    Record *business = mine(kept);
    // The phone was missing on the survivor and is taken from the loser. The email was set on
    // both, so the survivor's own value stays, as do its uuid and creation date.
    EXPECT_EQ(business->stringValue(u"phone"), QStringLiteral("+49 30 1"));
    EXPECT_EQ(business->stringValue(u"email"), QStringLiteral("me@acme.test"));
    EXPECT_EQ(business->uuidValue(u"uuid"), uuid(5));
    EXPECT_EQ(business->dateValue(u"createdAt"), day(9));
}

// The survivor is chosen by uuid but the value by size: 41 and 57 give 57 whichever side holds the
// larger one, and a negative value on the loser doesn't lower a 3.
TEST_F(DeduplicatorTest, NumberSequencesKeepTheLargerLastValue)
{
    const struct
    {
        qint64 kept;
        qint64 lost;
        qint64 expected;
    } cases[] = {{41, 57, 57}, {57, 41, 57}, {0, 0, 0}, {3, -5, 3}};
    int n = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.kept);
        // A new key for each row keeps its pair apart from the survivors of earlier rows, which
        // are still in the store.
        const QString key = QStringLiteral("invoice-%1").arg(++n);
        // The smaller uuid text survives a sequence: sequences have no time.
        Record *kept = make(
            "NumberSequence", {{"uuid", uuid(10 * n)}, {"key", key}, {"lastValue", row.kept}});
        // "INVOICE-1 " has to match "invoice-1", so case and outer spaces don't count in a
        // sequence's key. Its uuid, 11 against 10 in the first row, makes it the loser.
        make("NumberSequence",
            {{"uuid", uuid(10 * n + 1)}, {"key", key.toUpper() + u' '}, {"lastValue", row.lost}});
        save();
        // The test doesn't save the main context between rows, so a count of 1 also shows that
        // losers of earlier rows aren't counted again.
        EXPECT_EQ(run().merged.value(QStringLiteral("NumberSequence")), 1);
        EXPECT_EQ(mine(kept)->int64Value(u"lastValue"), row.expected);
    }
}

// The names differ, so nothing merges, but only one default may remain. Sort index 0 rules out the
// first record in spite of its smallest uuid, and between the other two uuid 2 comes before 3.
TEST_F(DeduplicatorTest, ThreeDefaultRatesLeaveOneWithoutCountingIt)
{
    Record *last = make(
        "TaxRate", {{"uuid", uuid(1)}, {"name", "A"}, {"isDefault", true}, {"sortIndex", 2}});
    Record *later = make(
        "TaxRate", {{"uuid", uuid(3)}, {"name", "B"}, {"isDefault", true}, {"sortIndex", 0}});
    Record *first = make(
        "TaxRate", {{"uuid", uuid(2)}, {"name", "C"}, {"isDefault", true}, {"sortIndex", 0}});
    save();

    const Deduplicator::Report report = run();

    EXPECT_EQ(report.total(), 0);
    EXPECT_TRUE(mine(first)->boolValue(u"isDefault"));
    EXPECT_FALSE(mine(later)->boolValue(u"isDefault"));
    EXPECT_FALSE(mine(last)->boolValue(u"isDefault"));
    // Clearing two flags changed the context although the report is empty. Saving here lets the
    // last check show that the second run itself changes nothing.
    context()->save();
    EXPECT_EQ(run(), Deduplicator::Report());
    EXPECT_FALSE(context()->hasChanges());
}

// The older document survives, and everything that hung on the newer one must move over without
// doubling the shared line.
TEST_F(DeduplicatorTest, InvoiceCopiesJoinTheirLinesAndPayments)
{
    Record *kept = make("Document",
        {{"uuid", uuid(1)}, {"createdAt", day(1)}, {"statusRaw", rawValue(DocumentStatus::sent)}});
    Record *lost = make("Document",
        {{"uuid", uuid(1)}, {"createdAt", day(2)}, {"statusRaw", rawValue(DocumentStatus::sent)}});
    Record *client = make("Client", {{"uuid", uuid(50)}});
    // Only the losing copy has a client, so the survivor's empty link is filled from it.
    lost->setToOne(u"client", client);
    const QVariantMap lineValues {{"uuid", uuid(2)}, {"unitPriceMinorUnits", 10000}};
    Record *line = make("LineItem", lineValues);
    line->setToOne(u"document", kept);
    Record *lineCopy = make("LineItem", lineValues);
    lineCopy->setToOne(u"document", lost);
    // Hangs on the line copy that will go, so both its document and its parent must be changed to
    // the survivors.
    Record *subLine = make("LineItem", {{"uuid", uuid(3)}, {"unitPriceMinorUnits", 500}});
    subLine->setToOne(u"document", lost);
    subLine->setToOne(u"parent", lineCopy);
    Record *payment = make("Payment", {{"amountMinorUnits", 10500}, {"date", day(4)}});
    payment->setToOne(u"document", lost);
    save();

    const Deduplicator::Report report = run();

    // The joined line copy isn't reported; only the document counts.
    EXPECT_EQ(report.merged, (QHash<QString, int64_t> {{"Document", 1}}));
    auto *document = static_cast<Document *>(mine(kept));
    QList<Record *> items = document->toMany(u"items");
    EXPECT_EQ(items.size(), 2);
    EXPECT_TRUE(items.contains(mine(line)));
    EXPECT_EQ(mine(subLine)->toOne(u"parent"), mine(line));
    EXPECT_EQ(document->toMany(u"payments"), QList<Record *> {mine(payment)});
    EXPECT_EQ(document->toOne(u"client"), mine(client));
    // The lines left are 10000 and 500, which gives 10500; a line copy left behind would add
    // another 10000. The payment of 10500 covers that total, so the status goes from sent to paid.
    EXPECT_EQ(document->cachedTotalMinorUnits(), 10500);
    EXPECT_EQ(document->cachedPaidMinorUnits(), 10500);
    EXPECT_EQ(document->status(), DocumentStatus::paid);

    context()->save();
    // Counted in the store after the save, to show that the third line is deleted and not just cut
    // off from the document.
    EXPECT_EQ(context()->count(FetchRequest {QStringLiteral("LineItem")}), 2);
}

// The contact with uuid 2 exists on both copies and must end up once, while the contact with uuid
// 3, the document and the time entry are on the loser alone and must move.
TEST_F(DeduplicatorTest, ClientCopiesGatherContactsDocumentsAndTimeEntries)
{
    Record *kept = make("Client", {{"uuid", uuid(1)}, {"createdAt", day(1)}});
    Record *lost = make("Client", {{"uuid", uuid(1)}, {"createdAt", day(2)}});
    Record *shared = make("ContactPerson", {{"uuid", uuid(2)}});
    shared->setToOne(u"client", kept);
    make("ContactPerson", {{"uuid", uuid(2)}})->setToOne(u"client", lost);
    Record *onlyLost = make("ContactPerson", {{"uuid", uuid(3)}});
    onlyLost->setToOne(u"client", lost);
    Record *document = make("Document", {{"uuid", uuid(4)}});
    document->setToOne(u"client", lost);
    Record *entry = make("TimeEntry", {{"uuid", uuid(5)}});
    entry->setToOne(u"client", lost);
    save();

    run();
    context()->save();

    Record *client = mine(kept);
    const QList<Record *> contacts = client->toMany(u"contacts");
    EXPECT_EQ(contacts.size(), 2);
    EXPECT_TRUE(contacts.contains(mine(shared)) && contacts.contains(mine(onlyLost)));
    EXPECT_EQ(client->toMany(u"documents"), QList<Record *> {mine(document)});
    EXPECT_EQ(client->toMany(u"timeEntries"), QList<Record *> {mine(entry)});
    // Three contacts were written, so the loser's copy of the shared one is gone from the store
    // too.
    EXPECT_EQ(context()->count(FetchRequest {QStringLiteral("ContactPerson")}), 2);
}

} // namespace
