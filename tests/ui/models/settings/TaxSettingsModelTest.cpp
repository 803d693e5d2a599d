/*
 * Runs the operations of TaxSettingsModel on a store and compares the resulting tax rates as plain
 * values. The list tests call the model, let settleTaxSettingsModel() run the event loop, then
 * compare rows() with the expected names, basis points, default flags and sort indexes. The
 * failure test does the same on a store whose table has been broken and expects the list to stay
 * as it was. The label and menu tests call static functions and need no event loop.
 */
#include "ui/models/settings/TaxSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TaxPresets.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// A copy of one rate's values. Live TaxRate objects change or go away with the next operation, so
// a list taken earlier can be compared with a later one only through such copies.
struct RateRow
{
    QString name;
    qint32 basisPoints;
    bool isDefault;
    qint32 sortIndex;

    bool operator==(const RateRow &) const = default;
};

// GoogleTest finds this overload by the argument's namespace and uses it when a comparison fails,
// so a row reads like {Standard, 1900, default, 0}.
void PrintTo(const RateRow &row, std::ostream *out)
{
    *out << '{' << row.name.toStdString() << ", " << row.basisPoints << ", "
         << (row.isDefault ? "default" : "-") << ", " << row.sortIndex << '}';
}

// Keeps the order of the given list, so comparing two results also compares the order of the
// rates.
QList<RateRow> rowsOf(const QList<TaxRate *> &rates)
{
    QList<RateRow> rows;
    for (const TaxRate *rate : rates)
        rows.append({rate->name(), rate->basisPoints(), rate->isDefault(), rate->sortIndex()});
    return rows;
}

// Lets the model take in changes that reach it through the event loop. The second pass picks up
// what the first one may have left queued.
void settleTaxSettingsModel()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class TaxSettingsModelTest : public ::testing::Test
{
protected:
    QList<RateRow> rows() const { return rowsOf(model.rates()); }

    // The order of these three matters: the business is created in the store's context and the
    // model is built on the business. Destruction runs the other way, so the model goes before the
    // store.
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    TaxSettingsModel model {business, kEnglish};
};

TEST_F(TaxSettingsModelTest, texts_carry_the_tax_word_and_a_blank_custom_name_reads_tax)
{
    business->setTaxLabel(TaxLabel::vat);
    EXPECT_EQ(TaxSettingsModel::ratesHeader(*business), u"VAT rates");
    EXPECT_EQ(TaxSettingsModel::exemptionLabel(*business), u"I don't charge VAT");
    EXPECT_EQ(TaxSettingsModel::exemptionHint(*business),
        u"Documents show no VAT and print this note instead.");

    business->setTaxLabel(TaxLabel::custom);
    // A custom label made of spaces alone counts as blank, so the texts below use the word "Tax"
    // instead of showing a gap.
    business->setCustomTaxLabel(u"  "_qs);
    EXPECT_EQ(TaxSettingsModel::ratesHeader(*business), u"Tax rates");
    EXPECT_EQ(TaxSettingsModel::exemptionLabel(*business), u"I don't charge Tax");
}

TEST_F(TaxSettingsModelTest, add_rate_appends_unnamed_zero_rates_that_are_never_default)
{
    // The spy has to be connected before the first addRate(), or it would miss that signal.
    QSignalSpy changed(&model, &TaxSettingsModel::ratesChanged);

    model.addRate();
    model.addRate();
    settleTaxSettingsModel();

    EXPECT_EQ(rows(), (QList<RateRow> {{u""_qs, 0, false, 0}, {u""_qs, 0, false, 1}}));
    // Two additions may be reported together or one by one, so only the lower bound is checked.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(model.failure().isEmpty());
}

TEST_F(TaxSettingsModelTest, common_rates_fill_an_empty_list_once)
{
    model.addCommonRates(u"DE"_qs);
    settleTaxSettingsModel();

    // 1900 basis points are 19 %. In an empty list the first preset becomes the default and the
    // indexes count up from 0.
    const QList<RateRow> german {{u"Standard"_qs, 1900, true, 0}, {u"Reduced"_qs, 700, false, 1},
        {u"Zero"_qs, 0, false, 2}};
    EXPECT_EQ(rows(), german);

    // All three German rates are present now, so a second call must add nothing and leave the
    // default alone.
    model.addCommonRates(u"DE"_qs);
    settleTaxSettingsModel();
    EXPECT_EQ(rows(), german);
}

TEST_F(TaxSettingsModelTest, common_rates_skip_existing_rates_and_keep_the_default)
{
    model.addRate();
    model.addRate();
    settleTaxSettingsModel();
    // Leaves two unnamed rates, 0 and 700 basis points, with the second as default.
    model.makeDefault(model.rates().at(1));
    model.rates().at(1)->setBasisPoints(700);
    settleTaxSettingsModel();

    model.addCommonRates(u"DE"_qs);
    settleTaxSettingsModel();

    // Germany's presets are 1900, 700 and 0. The last two already exist by value, although their
    // names differ, so only 1900 is added, at index 2. It does not become the default because the
    // list already has one.
    EXPECT_EQ(rows(),
        (QList<RateRow> {{u""_qs, 0, false, 0}, {u""_qs, 700, true, 1},
            {u"Standard"_qs, 1900, false, 2}}));
}

TEST_F(TaxSettingsModelTest, deleting_renumbers_and_passes_the_default_on)
{
    model.addCommonRates(u"FR"_qs);
    settleTaxSettingsModel();
    ASSERT_EQ(model.rates().size(), 5);

    // The first rate is the default. Once it is gone, the rate that moves up to index 0 takes over
    // the flag and the other indexes close the gap.
    model.deleteRate(model.rates().at(0));
    settleTaxSettingsModel();
    EXPECT_EQ(rows(),
        (QList<RateRow> {{u"Intermediate"_qs, 1000, true, 0}, {u"Reduced"_qs, 550, false, 1},
            {u"Super-reduced"_qs, 210, false, 2}, {u"Zero"_qs, 0, false, 3}}));

    // This rate is not the default, so the flag stays where it is and only "Zero" moves, from
    // index 3 to 2.
    model.deleteRate(model.rates().at(2));
    settleTaxSettingsModel();
    EXPECT_EQ(rows(),
        (QList<RateRow> {{u"Intermediate"_qs, 1000, true, 0}, {u"Reduced"_qs, 550, false, 1},
            {u"Zero"_qs, 0, false, 2}}));

    // Choosing a new default must also clear the flag on the old one, so that one default remains.
    model.makeDefault(model.rates().at(2));
    settleTaxSettingsModel();
    EXPECT_EQ(rows(),
        (QList<RateRow> {{u"Intermediate"_qs, 1000, false, 0}, {u"Reduced"_qs, 550, false, 1},
            {u"Zero"_qs, 0, true, 2}}));
}

TEST_F(TaxSettingsModelTest, deleting_the_only_rate_leaves_none)
{
    model.addCommonRates(u"DK"_qs);
    settleTaxSettingsModel();
    // Removes the first of the two Danish presets, to reach the case of a single rate.
    model.deleteRate(model.rates().at(0));
    settleTaxSettingsModel();
    ASSERT_EQ(model.rates().size(), 1);

    model.deleteRate(model.rates().at(0));
    settleTaxSettingsModel();

    EXPECT_TRUE(model.rates().isEmpty());
    // With no rate left to inherit the flag, looking up the default gives null.
    EXPECT_EQ(TaxRate::defaultRate(store.context()), nullptr);
}

TEST(TaxSettingsModelFailure, a_refused_change_shows_the_alert_and_keeps_the_rates)
{
    FailingStore failing;
    Business *business = failing.context()->insertNew<Business>();
    // The presets are stored while the table still works, so the model starts from a good list of
    // three rates.
    TaxRate::append(TaxPresets::rates(u"DE"), false, failing.context());
    failing.context()->save();
    TaxSettingsModel model(business, kEnglish);
    const QList<RateRow> before = rowsOf(model.rates());
    ASSERT_EQ(before.size(), 3);
    // Broken only after the save and the snapshot, which both need a working table.
    failing.breakTable("TaxRate");

    // The lambdas look up their rate when they run, not when this array is built. They all act on
    // the same model, so each one must leave the list intact for the next.
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"delete", [&] { model.deleteRate(model.rates().at(0)); }},
        {"default", [&] { model.makeDefault(model.rates().at(1)); }},
        {"add", [&] { model.addRate(); }},
        {"common", [&] { model.addCommonRates(u"FR"_qs); }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        // Without this, the text left by the previous operation would satisfy the checks even if
        // the current one failed silently.
        model.clearFailure();

        operation();
        settleTaxSettingsModel();

        EXPECT_FALSE(model.failure().isEmpty());
        const std::optional<PendingAlert> alert = model.failureAlert();
        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->message, model.failure());
        // A refused change must not stay pending, or the next save would try it again.
        EXPECT_FALSE(failing.context()->hasChanges());
        EXPECT_EQ(rowsOf(model.rates()), before);
    }

    // Dismissing the alert clears the failure in the model itself, so a newly requested alert is
    // empty too.
    model.failureAlert()->dismiss();
    EXPECT_TRUE(model.failure().isEmpty());
    EXPECT_FALSE(model.failureAlert().has_value());
}

TEST(TaxSettingsModelMenu, countries_sort_by_name_with_the_business_country_first)
{
    // An empty country code puts no country first and gives the plain order by name.
    const QStringList plain = TaxSettingsModel::presetCountries(QString(), kEnglish);
    ASSERT_EQ(plain.size(), TaxPresets::countriesWithPresets().size());
    // Australia, Austria, Belgium: the names decide, since by code AT would come before AU.
    EXPECT_EQ(plain.mid(0, 3), (QStringList {u"AU"_qs, u"AT"_qs, u"BE"_qs}));
    const QCollator collator = LocalizedSort::standardCollator(kEnglish);
    // Compares neighbours with the English collator. Equal names are allowed, hence "less or
    // equal".
    for (qsizetype i = 1; i < plain.size(); ++i) {
        EXPECT_LE(collator.compare(TaxSettingsModel::presetTitle(plain[i - 1], kEnglish),
                      TaxSettingsModel::presetTitle(plain[i], kEnglish)),
            0)
            << plain[i - 1].toStdString() << " before " << plain[i].toStdString();
    }

    // Moving DE to the front of the plain list gives the expected result, so the other countries
    // must keep their order.
    QStringList withGermany = plain;
    withGermany.removeAll(u"DE"_qs);
    withGermany.prepend(u"DE"_qs);
    EXPECT_EQ(TaxSettingsModel::presetCountries(u"DE"_qs, kEnglish), withGermany);
    // Only an exact code counts; a country without presets changes nothing.
    EXPECT_EQ(TaxSettingsModel::presetCountries(u"de"_qs, kEnglish), plain);
    EXPECT_EQ(TaxSettingsModel::presetCountries(u"BR"_qs, kEnglish), plain);
    EXPECT_EQ(TaxSettingsModel::presetTitle(u"DE"_qs, kEnglish), u"Germany");
    // The title follows the locale passed in, not the language of the country.
    EXPECT_EQ(TaxSettingsModel::presetTitle(u"DE"_qs, QLocale(QLocale::German)), u"Deutschland");
}

} // namespace
