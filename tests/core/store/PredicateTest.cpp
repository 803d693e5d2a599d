/*
 * Runs predicates over four documents and two clients, held in one store that has saved them and
 * in another that has not, and compares the titles that come back. `fill` makes the records,
 * `titles` runs a fetch in title order, and each row of the table supplies a predicate and the
 * titles it should find. The tests after the table take on what a row can't show: a list of
 * thousands of values, a record compared by its own id, and key paths that must throw.
 */
#include "core/store/Predicate.h"

#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/TestModel.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Each predicate runs twice: once in SQL over saved rows, once in memory over
// the same records while they are still unsaved. Both must give the expected
// titles.
struct PredicateRow
{
    const char *name;
    // Builds the predicate for one context at a time, because a row about a relationship needs the
    // client of the store being queried and the two stores hold different ones. A plain function
    // pointer, so a row's lambda can't capture.
    Predicate (*make)(Record *acme);
    // In title order as `titles` sorts, since the lists are compared element by element.
    QStringList expected;
};

// The issue date of "Résumé review". The others are ten days later, one day earlier and absent, so
// a bound of `march.addDays(5)` separates the dated ones two to one.
const QDateTime march = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);

// The expected lists and the count of the long-list test rest on exactly these records, so a
// document added here can change many rows at once.
void fill(Context *context)
{
    Record *acme = context->insertNewObject("Client");
    acme->setStringValue(u"name", "Acme Café");
    Record *zeta = context->insertNewObject("Client");
    zeta->setStringValue(u"name", "Zeta");
    struct Document
    {
        const char *title;
        int kind;
        qint64 total;
        std::optional<QDateTime> issued;
        Record *client;
    };
    // Each document brings its own edge: accents against plain letters in the titles, a negative
    // and a zero total, one beyond 32 bits, and "Consulting" with neither date nor client.
    const QList<Document> documents {
        {"Résumé review", 0, 1500, march, acme},
        {"resume printing", 1, -20, march.addDays(10), zeta},
        {"Consulting", 0, 0, std::nullopt, nullptr},
        {"Café supplies", 2, 99'999'999'999, march.addDays(-1), acme},
    };
    for (const Document &document : documents) {
        Record *record = context->insertNewObject("Document");
        record->setStringValue(u"title", QString::fromUtf8(document.title));
        record->setInt16Value(u"kindRaw", qint16(document.kind));
        record->setInt64Value(u"cachedTotalMinorUnits", document.total);
        record->setDateValue(u"issueDate", document.issued);
        record->setToOne(u"client", document.client);
    }
}

// Fetched through the context it is given, so the record belongs to the store the predicate then
// runs in. Without a match the result is null rather than a failed index.
Record *acmeIn(Context *context)
{
    return context->fetch({"Client", Predicate::equal("name", QString::fromUtf8("Acme Café"))})
        .value(0);
}

// The sort makes the order comparable between SQL and memory. It has to distinguish case: "Résumé
// review" comes before "resume printing" because "R" sorts before "r", while ignoring case and
// accents would swap them.
QStringList titles(Context *context, const Predicate &predicate)
{
    QStringList result;
    for (Record *record : context->fetch({"Document", predicate, {{"title"}}}))
        result.append(record->stringValue(u"title"));
    return result;
}

// The same records twice: saved, read through a fresh context (SQL), and still unsaved
// (in memory).
struct SavedAndPending
{
    Store saved {TestModel::model(), Store::Location::inMemory()};
    // Declared after `saved`, so it is destroyed before the store it reads from.
    std::unique_ptr<Context> reader;
    Store pending {TestModel::model(), Store::Location::inMemory()};

    SavedAndPending()
    {
        fill(saved.viewContext());
        saved.save();
        // Made after the save, so it starts with none of the record objects `fill` created in the
        // view context. `pending` is never saved, which keeps its records in memory.
        reader = saved.newContext();
        fill(pending.viewContext());
    }
};

class PredicateTable : public ::testing::TestWithParam<PredicateRow>
{
};

TEST_P(PredicateTable, gives_the_same_records_in_sql_and_in_memory)
{
    const PredicateRow &row = GetParam();
    SavedAndPending stores;
    Context *reader = stores.reader.get();
    Context *pending = stores.pending.viewContext();

    // The client is looked up in the same context as the documents, here and in the next line.
    const QStringList inSql = titles(reader, row.make(acmeIn(reader)));
    const QStringList inMemory = titles(pending, row.make(acmeIn(pending)));

    EXPECT_EQ(inSql, row.expected);
    EXPECT_EQ(inMemory, row.expected);
}

const QString consulting = QStringLiteral("Consulting");
const QString cafe = QString::fromUtf8("Café supplies");
const QString review = QString::fromUtf8("Résumé review");
const QString printing = QStringLiteral("resume printing");

// Absent values follow two-valued logic, not SQL's NULL. With a bound of 6 March, `less` finds 1
// March and 29 February and skips "Consulting", which has no date; its negation then takes
// "Consulting" along with 11 March. Plain SQL would leave the absent date out of both, and
// `notEqual` would miss it too.
INSTANTIATE_TEST_SUITE_P(Table, PredicateTable,
    ::testing::Values(
        PredicateRow {"equal_integer", [](Record *) { return Predicate::equal("kindRaw", 0); },
            {consulting, review}},
        PredicateRow {"not_equal_date_includes_absent",
            [](Record *) { return Predicate::notEqual("issueDate", march); },
            {cafe, consulting, printing}},
        PredicateRow {"less_date_skips_absent",
            [](Record *) { return Predicate::less("issueDate", march.addDays(5)); },
            {cafe, review}},
        PredicateRow {"negated_comparison_takes_absent_values",
            [](Record *) { return !Predicate::less("issueDate", march.addDays(5)); },
            {consulting, printing}},
        PredicateRow {"greater_or_equal_int64",
            [](Record *) { return Predicate::greaterOrEqual("cachedTotalMinorUnits", 0); },
            {cafe, consulting, review}},
        PredicateRow {"in_list",
            [](Record *) {
                // No document has kind 7, so a value without a match must neither fail nor add
                // anything.
                return Predicate::in("kindRaw", {1, 2, 7});
            },
            {cafe, printing}},
        PredicateRow {"contains_ignores_case_and_diacritics",
            [](Record *) { return Predicate::contains("title", "RESUME"); }, {review, printing}},
        PredicateRow {"begins_with_ignores_diacritics",
            [](Record *) { return Predicate::beginsWith("title", "cafe"); }, {cafe}},
        PredicateRow {"value_with_sql_in_it_is_only_a_value",
            [](Record *) { return Predicate::equal("title", "x' OR 1=1 --"); }, {}},
        PredicateRow {"absent_relationship", [](Record *) { return Predicate::isNull("client"); },
            {consulting}},
        PredicateRow {"relationship_equals_record",
            [](Record *acme) { return Predicate::equal("client", acme); }, {cafe, review}},
        PredicateRow {"key_path_through_to_one",
            [](Record *) { return Predicate::beginsWith("client.name", "ze"); }, {printing}},
        PredicateRow {"any_of_and_all_of",
            [](Record *) {
                // Kind 1 brings in "resume printing". Kind 0 alone would bring in two documents,
                // but the date condition drops "Consulting", which shows that the inner group is
                // evaluated as a unit.
                return Predicate::anyOf({Predicate::equal("kindRaw", 1),
                    Predicate::allOf(
                        {Predicate::equal("kindRaw", 0), Predicate::isNotNull("issueDate")})});
            },
            {review, printing}},
        PredicateRow {"empty_in_list_matches_nothing",
            [](Record *) { return Predicate::in("kindRaw", {}); }, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PredicateTest, long_in_lists_bind_as_one_set)
{
    Store store(TestModel::model(), Store::Location::inMemory());
    fill(store.viewContext());
    store.save();
    QVariantList totals;
    // Gives 3000 values, from -1000 to 1999. The totals 1500, -20 and 0 are among them and
    // 99'999'999'999 is not, hence the count of 3.
    for (qint64 total = -1000; total < 2000; ++total)
        totals.append(total);

    const qint64 count
        = store.viewContext()->count({"Document", Predicate::in("cachedTotalMinorUnits", totals)});

    EXPECT_EQ(count, 3);
}

// The record itself as a key path: a short list, a list long enough to bind as one set (other
// entities' keys and unknown ones among it), and its negation, in SQL and in memory alike.
TEST(PredicateTest, the_record_itself_is_found_among_ids)
{
    SavedAndPending stores;
    for (Context *context : {stores.reader.get(), stores.pending.viewContext()}) {
        QVariantList ids;
        // Kinds 0 and 2 cover three of the four documents, so "resume printing" is left for the
        // negation to find.
        for (Record *record : context->fetch({"Document", Predicate::in("kindRaw", {0, 2})}))
            ids.append(QVariant::fromValue(record->objectID()));
        QVariantList many = ids;
        for (Record *client : context->fetch({"Client"}))
            many.append(QVariant::fromValue(client->objectID()));
        // Brings the list to 605 ids: three documents, two clients and 600 keys from 1000 up, far
        // above those of four documents. None of the additions may change the result.
        for (int filler = 0; filler < 600; ++filler)
            many.append(QVariant::fromValue(
                ObjectID::make(0, stores.saved.model().entity(u"Document"), 1000 + filler)));

        EXPECT_EQ(titles(context, Predicate::in(Predicate::selfKeyPath, ids)),
            QStringList({cafe, consulting, review}));
        EXPECT_EQ(titles(context, Predicate::in(Predicate::selfKeyPath, many)),
            QStringList({cafe, consulting, review}));
        EXPECT_EQ(titles(context, !Predicate::in(Predicate::selfKeyPath, ids)),
            QStringList({printing}));
    }
}

TEST(PredicateTest, unknown_key_paths_are_refused)
{
    Store store(TestModel::model(), Store::Location::inMemory());

    // The store is empty, so the refusal can't depend on any record being examined. A misspelt key
    // must throw, not pass for a search without results.
    EXPECT_THROW(
        store.viewContext()->fetch({"Document", Predicate::equal("nonsense", 1)}), StoreError);
    EXPECT_THROW(
        store.viewContext()->fetch({"Document", Predicate::equal("items.title", 1)}), StoreError);
}

} // namespace
