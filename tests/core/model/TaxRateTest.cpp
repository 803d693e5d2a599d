/*
 * Checks the list of tax rates that TaxRate's static functions maintain: sort indexes run from 0
 * without gaps, and at most one rate is the default. The TaxRateList tests change the list through
 * append, deleteRate or makeDefault and compare it as plain RateState values read by states(). Two
 * further tests cover the printed title and the errors of a broken store, the latter with a
 * FailingStore of their own.
 */
#include "core/model/TaxRate.h"

#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace RecordTesting;

TEST(TaxRate, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<TaxRate>({
        ACCESSOR(TaxRate, uuid, setUuid, uuid(0)),
        ACCESSOR(TaxRate, name, setName, text(1)),
        ACCESSOR(TaxRate, basisPoints, setBasisPoints, qint32(100002)),
        ACCESSOR(TaxRate, isDefault, setIsDefault, true),
        ACCESSOR(TaxRate, sortIndex, setSortIndex, qint32(100004)),
    });
}

namespace {

// A copy of a rate's visible fields, so that whole lists can be compared by value instead of by
// record pointer.
struct RateState
{
    QString name;
    qint32 basisPoints;
    qint32 sortIndex;
    bool isDefault;

    bool operator==(const RateState &) const = default;
    // GoogleTest finds this by argument lookup and uses it in failure messages, printing for
    // example "A 1900 #0 default".
    friend void PrintTo(const RateState &state, std::ostream *out)
    {
        *out << state.name.toStdString() << ' ' << state.basisPoints << " #" << state.sortIndex
             << (state.isDefault ? " default" : "");
    }
};

const QList<TaxPresets::Rate> germanPresets = {
    {QStringLiteral("Standard"), 1900},
    {QStringLiteral("Reduced"), 700},
    {QStringLiteral("Zero"), 0},
};

class TaxRateList : public ::testing::Test
{
protected:
    QList<RateState> states()
    {
        QList<RateState> result;
        for (const TaxRate *rate : TaxRate::all(store.context()))
            result.append(
                {rate->name(), rate->basisPoints(), rate->sortIndex(), rate->isDefault()});
        return result;
    }

    // A (default), B and C, saved.
    QList<TaxRate *> threeRates()
    {
        // The false argument adds the rates without looking for existing ones. In an empty list
        // they get indexes 0 to 2, and A becomes the default.
        const QList<TaxRate *> rates = TaxRate::append(
            {{QStringLiteral("A"), 1900}, {QStringLiteral("B"), 700}, {QStringLiteral("C"), 500}},
            false, store.context());
        // Saving leaves the context without pending changes, which the hasChanges check on
        // makeDefault relies on.
        store.context()->save();
        return rates;
    }

    InMemoryStore store;
};

} // namespace

TEST_F(TaxRateList, appending_presets_numbers_them_and_makes_the_first_positive_one_default)
{
    const QList<TaxRate *> added = TaxRate::append(germanPresets, false, store.context());

    EXPECT_EQ(added.size(), 3);
    EXPECT_EQ(states(),
        QList<RateState>(
            {{"Standard", 1900, 0, true}, {"Reduced", 700, 1, false}, {"Zero", 0, 2, false}}));
    EXPECT_EQ(TaxRate::defaultRate(store.context()), added.first());
}

TEST_F(TaxRateList, appending_again_skips_existing_rates_or_adds_them_without_a_new_default)
{
    (void)TaxRate::append(germanPresets, false, store.context());

    // With true, presets already in the list are skipped, so the second call adds none of the
    // three.
    EXPECT_TRUE(TaxRate::append(germanPresets, true, store.context()).isEmpty());

    const QList<TaxRate *> again = TaxRate::append(germanPresets, false, store.context());
    EXPECT_EQ(again.size(), 3);
    const QList<RateState> all = states();
    ASSERT_EQ(all.size(), 6);
    // Numbering continues after the highest existing index, from 3 to 5, and the first Standard
    // remains the default, so the new one is not marked.
    EXPECT_EQ(all.mid(3),
        QList<RateState>(
            {{"Standard", 1900, 3, false}, {"Reduced", 700, 4, false}, {"Zero", 0, 5, false}}));
}

TEST_F(TaxRateList, a_zero_rate_alone_never_becomes_the_default)
{
    (void)TaxRate::append({{QStringLiteral("Zero"), 0}}, false, store.context());

    // The rate is added and numbered as usual but not marked, so defaultRate has nothing to
    // return.
    EXPECT_EQ(states(), QList<RateState>({{"Zero", 0, 0, false}}));
    EXPECT_EQ(TaxRate::defaultRate(store.context()), nullptr);
}

TEST_F(TaxRateList, deleting_renumbers_the_rest_and_passes_the_default_on)
{
    struct Row
    {
        int deleted;
        QList<RateState> expected;
    };
    // Deleting A, the default, passes the mark to B and moves B and C from indexes 1 and 2 to 0
    // and 1. Deleting B or C leaves the mark on A and only closes the gap.
    const Row rows[] = {
        {0, {{"B", 700, 0, true}, {"C", 500, 1, false}}},
        {1, {{"A", 1900, 0, true}, {"C", 500, 1, false}}},
        {2, {{"A", 1900, 0, true}, {"B", 700, 1, false}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.deleted);
        const QList<TaxRate *> rates = threeRates();

        TaxRate::deleteRate(rates[row.deleted], store.context());

        EXPECT_EQ(states(), row.expected);
        // Empties the list for the next row. With two rates left over, the next A would be
        // numbered 2 and would not become the default.
        for (TaxRate *rate : TaxRate::all(store.context()))
            store.context()->deleteObject(rate);
        store.context()->save();
    }
}

TEST_F(TaxRateList, the_last_rate_can_be_deleted)
{
    const QList<TaxRate *> rates
        = TaxRate::append({{QStringLiteral("Only"), 1000}}, false, store.context());

    // The deleted rate was the default and no other is there to take over, which has to end in an
    // empty list and not in a failure.
    TaxRate::deleteRate(rates.first(), store.context());

    EXPECT_TRUE(states().isEmpty());
    EXPECT_EQ(TaxRate::defaultRate(store.context()), nullptr);
}

TEST_F(TaxRateList, make_default_leaves_exactly_one_default)
{
    const QList<TaxRate *> rates = threeRates();

    TaxRate::makeDefault(rates[0], store.context());
    // Choosing the current default again must not touch any record, or the context would report
    // changes to save.
    EXPECT_FALSE(store.context()->hasChanges()) << "already the only default";

    TaxRate::makeDefault(rates[2], store.context());
    EXPECT_EQ(states(),
        QList<RateState>({{"A", 1900, 0, false}, {"B", 700, 1, false}, {"C", 500, 2, true}}));
    EXPECT_EQ(TaxRate::defaultRate(store.context()), rates[2]);
}

TEST(TaxRate, title_is_the_trimmed_name_and_the_percentage)
{
    struct Row
    {
        QString name;
        qint32 basisPoints;
        QString expected;
    };
    // Basis points are hundredths of a percent: 750 prints as 7.5% and 1900 as 19%, without
    // trailing zeros. A blank name leaves the percentage alone, with no space before it.
    const Row rows[] = {
        {QStringLiteral("  "), 750, QStringLiteral("7.5%")},
        {QStringLiteral("Reduced"), 750, QStringLiteral("Reduced 7.5%")},
        {QStringLiteral("\tStandard "), 1900, QStringLiteral("Standard 19%")},
        {QString(), 0, QStringLiteral("0%")},
    };
    InMemoryStore store;
    TaxRate *rate = store.insert<TaxRate>();
    for (const Row &row : rows) {
        rate->setName(row.name);
        rate->setBasisPoints(row.basisPoints);

        EXPECT_EQ(rate->title(), row.expected);
    }
}

TEST(TaxRate, store_failures_are_errors_not_an_absent_rate)
{
    // Paired with names for SCOPED_TRACE, so that a failure tells which operation it came from.
    const std::pair<const char *, std::function<void(Context *)>> operations[] = {
        {"all",
            [](Context *context) {
                (void)TaxRate::all(context);
            }},
        {"defaultRate",
            [](Context *context) {
                (void)TaxRate::defaultRate(context);
            }},
        {"append",
            [](Context *context) {
                (void)TaxRate::append(germanPresets, true, context);
            }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        // A new store for each operation, so that changes left pending by one cannot show up in
        // the check of the next.
        FailingStore store;
        store.breakTable("TaxRate");

        EXPECT_THROW(operation(store.context()), StoreError);
        // For append this means that the failed read of the existing rates must come before any
        // insertion, leaving no half-added presets behind.
        EXPECT_FALSE(store.context()->hasChanges());
    }
}
