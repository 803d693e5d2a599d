/*
 * Exercises the rules of a catalog item against a store held in memory: prices, tax rates, the
 * blank state, word search and duplication. CatalogItemRules gives a test its own store and an
 * item() helper that creates records in that store's context. A test edits an item through its
 * setters and then reads the derived answers, passing in the business or the unit title where the
 * item cannot know them itself. The accessor test and the failing-store test do without the
 * fixture, the latter because it needs a store whose tables can be broken.
 */
#include "core/model/CatalogItem.h"

#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

using namespace RecordTesting;

TEST(CatalogItem, attributes_round_trip_through_their_accessors)
{
    // The number inside each value is its position in the list, so two mixed-up fields cannot hold
    // equal values. The price is 5000000004 because that does not fit in 32 bits, and a narrowed
    // step on the way would change it.
    expectRoundTrip<CatalogItem>({
        ACCESSOR(CatalogItem, uuid, setUuid, uuid(0)),
        ACCESSOR(CatalogItem, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(CatalogItem, name, setName, text(2)),
        ACCESSOR(CatalogItem, details, setDetails, text(3)),
        ACCESSOR(CatalogItem, unitPriceMinorUnits, setUnitPriceMinorUnits, qint64(5000000004LL)),
        ACCESSOR(CatalogItem, currencyCode, setCurrencyCode, text(5)),
        ACCESSOR(CatalogItem, unit, setUnit, text(6)),
        ACCESSOR(CatalogItem, taxRateID, setTaxRateID, uuid(7)),
    });
}

namespace {

// GoogleTest builds a new fixture object for each test, so no item or rate carries over from one
// test to the next.
class CatalogItemRules : public ::testing::Test
{
protected:
    CatalogItem *item(const QString &name = QString())
    {
        CatalogItem *made = CatalogItem::create(store.context());
        made->setName(name);
        return made;
    }

    InMemoryStore store;
};

} // namespace

TEST_F(CatalogItemRules, price_is_in_the_item_currency_or_the_business_currency)
{
    Business *business = store.insert<Business>();
    business->setCurrencyCode(QStringLiteral("USD"));
    CatalogItem *made = item();
    made->setUnitPriceMinorUnits(12050);

    EXPECT_EQ(made->price(*business), Money(12050, QStringLiteral("USD")));

    // The item's own code now wins over USD. effectiveCurrencyCode gives it back as typed, while
    // the price carries it in upper case.
    made->setCurrencyCode(QStringLiteral("eur"));
    EXPECT_EQ(made->effectiveCurrencyCode(*business), u"eur");
    EXPECT_EQ(made->price(*business).currencyCode, u"EUR");
}

TEST_F(CatalogItemRules, a_missing_or_deleted_chosen_rate_falls_back_to_the_default)
{
    // The item refers to its rate by uuid, so the rate is looked up when asked for. With nothing
    // chosen, chosenTaxRate is null and effectiveTaxRate gives the first rate of this list,
    // Standard.
    const QList<TaxRate *> rates
        = TaxRate::append({{QStringLiteral("Standard"), 1900}, {QStringLiteral("Reduced"), 700}},
            false, store.context());
    CatalogItem *made = item();

    EXPECT_EQ(made->chosenTaxRate(), nullptr);
    EXPECT_EQ(made->effectiveTaxRate(), rates[0]);

    made->setTaxRateID(rates[1]->uuid());
    store.context()->save();
    EXPECT_EQ(made->chosenTaxRate(), rates[1]);
    EXPECT_EQ(made->effectiveTaxRate(), rates[1]);

    TaxRate::deleteRate(rates[1], store.context());
    EXPECT_EQ(made->chosenTaxRate(), nullptr);
    EXPECT_EQ(made->effectiveTaxRate(), rates[0]);
}

TEST(CatalogItem, a_failing_store_is_an_error_rather_than_no_tax)
{
    FailingStore store;
    CatalogItem *made = store.context()->insertNew<CatalogItem>();
    // No rate has this random uuid, so a working lookup would find nothing and give null. The
    // throw keeps a store failure apart from that ordinary case.
    made->setTaxRateID(QUuid::createUuid());
    store.breakTable("TaxRate");

    EXPECT_THROW((void)made->chosenTaxRate(), StoreError);
    EXPECT_THROW((void)made->effectiveTaxRate(), StoreError);
}

TEST_F(CatalogItemRules, an_item_is_blank_until_a_name_details_or_price_is_entered)
{
    CatalogItem *made = item();
    EXPECT_TRUE(made->isBlank());
    EXPECT_EQ(made->displayName(), u"Untitled Item");

    // White space is no name, and currency, unit and tax rate are settings that do not count as
    // content.
    made->setName(QStringLiteral(" \n"));
    made->setCurrencyCode(QStringLiteral("EUR"));
    made->setUnit(QStringLiteral("hour"));
    made->setTaxRateID(QUuid::createUuid());
    EXPECT_TRUE(made->isBlank());

    const std::pair<const char *, std::function<void(CatalogItem *)>> entries[] = {
        {"name",
            [](CatalogItem *i) {
                i->setName(QStringLiteral("x"));
            }},
        {"details",
            [](CatalogItem *i) {
                i->setDetails(QStringLiteral("x"));
            }},
        {"price",
            [](CatalogItem *i) {
                // A negative price counts as entered, so the rule must not be narrowed to prices
                // above zero.
                i->setUnitPriceMinorUnits(-1);
            }},
    };
    for (const auto &[what, enter] : entries) {
        // Each entry gets a new item, so one filled field alone has to end the blank state.
        CatalogItem *entered = item();
        enter(entered);
        EXPECT_FALSE(entered->isBlank()) << what;
    }
}

TEST_F(CatalogItemRules, search_looks_at_name_details_and_unit_title)
{
    CatalogItem *logo = item(QStringLiteral("Logo design"));
    CatalogItem *cafe = item(QStringLiteral("Café"));
    cafe->setDetails(QStringLiteral("Espresso"));
    // Every search word must be found, but the words may sit in different places: "design" is in
    // the name and "hour" only in the unit title the caller passes, so the second row fails
    // without it. Case and accents are ignored, and an empty search matches.
    const std::tuple<CatalogItem *, QString, QString, bool> rows[] = {
        {logo, QStringLiteral("design hour"), QStringLiteral("Hour"), true},
        {logo, QStringLiteral("design hour"), QString(), false},
        {cafe, QStringLiteral("cafe"), QString(), true},
        {cafe, QStringLiteral("ESPRESSO café"), QString(), true},
        {cafe, QString(), QString(), true},
        {cafe, QStringLiteral("tea"), QString(), false},
    };
    for (const auto &[target, search, unitTitle, matches] : rows)
        EXPECT_EQ(target->matches(search, unitTitle), matches) << search.toStdString();
}

TEST_F(CatalogItemRules, a_duplicate_copies_everything_under_a_new_identity)
{
    CatalogItem *source = item(QStringLiteral("Consulting"));
    source->setDetails(QStringLiteral("On site"));
    source->setUnitPriceMinorUnits(9000);
    source->setCurrencyCode(QStringLiteral("CHF"));
    source->setUnit(QStringLiteral("hour"));
    source->setTaxRateID(QUuid::createUuid());

    const CatalogItem *copy = source->duplicate();

    EXPECT_EQ(copy->name(), u"Consulting Copy");
    EXPECT_EQ(copy->details(), source->details());
    EXPECT_EQ(copy->unitPriceMinorUnits(), 9000);
    EXPECT_EQ(copy->currencyCode(), u"CHF");
    EXPECT_EQ(copy->unit(), u"hour");
    EXPECT_EQ(copy->taxRateID(), source->taxRateID());
    // Both checks are needed: a null uuid would also differ from the source's.
    EXPECT_NE(copy->uuid(), source->uuid());
    EXPECT_FALSE(copy->uuid().isNull());

    // An empty name stays empty instead of becoming " Copy". A name of one space is not empty, so
    // the suffix is added to it untrimmed and gives two spaces before "Copy".
    EXPECT_EQ(item()->duplicate()->name(), QString());
    EXPECT_EQ(item(QStringLiteral(" "))->duplicate()->name(), u"  Copy");
}
