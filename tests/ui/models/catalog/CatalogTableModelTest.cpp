/*
 * Checks how CatalogTableModel turns catalog items into cell texts and reacts to changes in the
 * store, the search and the sort order, and how CatalogDeleteConfirmation words its alert and
 * carries it out. The tax and subtitle texts are tested as pure functions over tables of rows,
 * without a store. The fixture tests read cells through the Qt model interface while a model
 * tester watches the table. Edits to records reach the table through the context's
 * processPendingChanges, so those tests call it after inserting records.
 */
#include "ui/models/catalog/CatalogTableModel.h"

#include "ui/models/catalog/CatalogDeleteConfirmation.h"

#include "tests/core/model/FailingStore.h"
#include "tests/ui/models/catalog/CatalogTesting.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Fixed, so that a row can use it both as the chosen rate and as a key among the known rates. It
// must stay above taxRows, which copies it while the file's constants are being initialized.
const QUuid kChosen = QUuid::fromString(u"11111111-1111-1111-1111-111111111111");

struct TaxRow
{
    const char *name;
    // Filled in the rows as the exemption flag, the optional default rate and the known rates by
    // uuid. Rates are in basis points, so 1900 reads "19%" and 750 reads "7.5%".
    CatalogTableModel::Rates rates;
    // A null uuid means that no rate was chosen.
    QUuid chosen;
    const char *text;
};

// Each row drops out at a different step: exemption wins over everything, then a chosen rate that
// still exists, then the default, and a dash when nothing is left.
const TaxRow taxRows[] = {
    {"exempt_whatever_the_rate", {true, 1900, {{kChosen, 700}}}, kChosen, "None"},
    {"chosen_rate", {false, 1900, {{kChosen, 750}}}, kChosen, "7.5%"},
    {"deleted_chosen_rate_falls_back_to_default", {false, 1900, {}}, kChosen, "19%"},
    {"no_chosen_rate_takes_default", {false, 1900, {{kChosen, 700}}}, QUuid(), "19%"},
    {"no_default_and_no_rate", {false, std::nullopt, {}}, QUuid(), "—"},
    {"deleted_rate_and_no_default", {false, std::nullopt, {}}, kChosen, "—"},
};

class TaxText : public ::testing::TestWithParam<TaxRow>
{
};

} // namespace

TEST_P(TaxText, follows_exemption_then_chosen_then_default_rate)
{
    // The expected text is decoded as UTF-8 because the dash lies outside ASCII.
    EXPECT_EQ(CatalogTableModel::taxText(GetParam().chosen, GetParam().rates),
        QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, TaxText, ::testing::ValuesIn(taxRows),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct SubtitleRow
{
    const char *name;
    int visible;
    int total;
    const char *search;
    const char *subtitle;
};

// A total of 0 gives an empty text even during a search. Otherwise any search text, even two
// spaces, switches from "5 items" to the "0 of 12" form.
const SubtitleRow subtitleRows[] = {
    {"no_items", 0, 0, "", ""},
    {"no_items_while_searching", 0, 0, "logo", ""},
    {"one_item", 1, 1, "", "1 item"},
    {"five_items", 5, 5, "", "5 items"},
    {"search_without_results", 0, 12, "zzz", "0 of 12"},
    {"spaces_count_as_a_search", 12, 12, "  ", "12 of 12"},
};

class Subtitle : public ::testing::TestWithParam<SubtitleRow>
{
};

} // namespace

TEST_P(Subtitle, counts_items_or_matches)
{
    const SubtitleRow &row = GetParam();
    EXPECT_EQ(CatalogTableModel::subtitle(row.visible, row.total, QString::fromUtf8(row.search)),
        QString::fromUtf8(row.subtitle));
}

INSTANTIATE_TEST_SUITE_P(Table, Subtitle, ::testing::ValuesIn(subtitleRows),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

class CatalogTableModelTest : public ::testing::Test
{
protected:
    // Reads one column from top to bottom in the default display role, so the result shows both
    // the texts and the row order.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table.rowCount(); ++row)
            texts.append(table.index(row, column).data().toString());
        return texts;
    }

    // The order of these members matters: the table is built on the catalog's model and the tester
    // on the table, and destruction runs the other way round.
    CatalogStore catalog;
    CatalogTableModel table {catalog.model.get(), QLocale(QLocale::English, QLocale::UnitedStates)};
    // Fatal mode aborts the run as soon as the table breaks a rule of the Qt model interface, such
    // as wrong signals around a row change.
    QAbstractItemModelTester tester {&table, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(CatalogTableModelTest, shows_names_unit_titles_prices_and_taxes)
{
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    const CustomUnit *session = catalog.unit(QStringLiteral("session"), QStringLiteral("sessions"));
    // Has no plural, so its title falls back to the singular "visit".
    const CustomUnit *visit = catalog.unit(QStringLiteral("visit"), QString());
    CustomUnit *gone = catalog.unit(QStringLiteral("trip"), QStringLiteral("trips"));
    catalog.item(QStringLiteral("A none"), 100);
    catalog.item(QStringLiteral("B hours"), 8000, QStringLiteral("hour"));
    catalog.item(QStringLiteral("C sessions"), 0, session->unitID());
    catalog.item(QStringLiteral("D visits"), 0, visit->unitID());
    catalog.item(QStringLiteral("E gone"), 0, gone->unitID());
    CatalogItem *unnamed = catalog.item(QString(), 1234567);
    unnamed->setCurrencyCode(QStringLiteral("USD"));
    unnamed->setDetails(QStringLiteral("Support retainer"));
    // Deleted only after an item has taken its id. The item keeps that reference, and its cell
    // reads "Deleted unit".
    catalog.context()->deleteObject(gone);
    catalog.context()->processPendingChanges();

    // The stored name sorts, so the unnamed item comes first.
    EXPECT_EQ(column(CatalogTableModel::name),
        QStringList({"Untitled Item", "A none", "B hours", "C sessions", "D visits", "E gone"}));
    EXPECT_EQ(column(CatalogTableModel::unit),
        QStringList({"", "", "Hours", "sessions", "visit", "Deleted unit"}));
    // 1234567 minor units in the item's own currency, with the separators of the US locale passed
    // to the table.
    EXPECT_EQ(column(CatalogTableModel::price).first(), u"$12,345.67");
    // No currency is set on this item by the test, and 8000 minor units show in euros, the
    // currency of the business.
    EXPECT_EQ(column(CatalogTableModel::price).at(2), u"€80.00");
    // None of the six items chose a rate, so all of them take the default of 1900 basis points.
    EXPECT_EQ(column(CatalogTableModel::tax), QStringList(6, QStringLiteral("19%")));

    const QModelIndex first = table.index(0, CatalogTableModel::name);
    // The unnamed item shows a placeholder, which this role marks; the next row has a real name
    // and is not marked.
    EXPECT_TRUE(first.data(CatalogTableModel::secondaryRole).toBool());
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), u"Support retainer");
    EXPECT_EQ(first.data(CatalogTableModel::detailsRole).toString(), u"Support retainer");
    EXPECT_FALSE(
        table.index(1, CatalogTableModel::name).data(CatalogTableModel::secondaryRole).toBool());
}

TEST_F(CatalogTableModelTest, rates_sharing_a_uuid_take_the_first_by_sort_index)
{
    TaxRate *first = catalog.rate(QStringLiteral("Reduced"), 700);
    TaxRate *copy = catalog.rate(QStringLiteral("Reduced copy"), 500);
    // Both rates now answer to one uuid. The helper gave them sort indexes 0 and 1, so the first
    // must win and the cell reads "7%", not "5%".
    copy->setUuid(first->uuid());
    catalog.item(QStringLiteral("Book"), 2000)->setTaxRateID(first->uuid());
    catalog.context()->processPendingChanges();

    EXPECT_EQ(column(CatalogTableModel::tax), QStringList({"7%"}));
}

TEST_F(CatalogTableModelTest, follows_the_business_exemption_in_place)
{
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    catalog.item(QStringLiteral("Design"), 8000);
    catalog.context()->processPendingChanges();
    // The spies start after the inserts have been processed, so they see only the exemption
    // change.
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);

    catalog.business->setTaxExempt(true);
    catalog.context()->processPendingChanges();

    EXPECT_EQ(column(CatalogTableModel::tax), QStringList({"None"}));
    // A reset would make attached views drop their selection, so the tax change has to arrive as
    // one dataChanged instead.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CatalogTableModelTest, header_clicks_sort_by_unit_id_and_price_minor_units)
{
    const CustomUnit *custom
        = catalog.unit(QStringLiteral("aardvark"), QStringLiteral("aardvarks"));
    catalog.item(QStringLiteral("Yen"), 5000, QStringLiteral("piece"))
        ->setCurrencyCode(QStringLiteral("JPY"));
    catalog.item(QStringLiteral("Euro"), 4999, QStringLiteral("hour"));
    catalog.item(QStringLiteral("Custom"), 1, custom->unitID());
    catalog.context()->processPendingChanges();

    // The first click on a column sorts ascending by the stored reference: "custom:", "hour",
    // "piece".
    table.sortByColumn(CatalogTableModel::unit);
    EXPECT_EQ(column(CatalogTableModel::name), QStringList({"Custom", "Euro", "Yen"}));
    // A second click on the same column turns the direction round.
    table.sortByColumn(CatalogTableModel::unit);
    EXPECT_EQ(column(CatalogTableModel::name), QStringList({"Yen", "Euro", "Custom"}));

    table.sortByColumn(CatalogTableModel::price);
    EXPECT_EQ(column(CatalogTableModel::name), QStringList({"Custom", "Euro", "Yen"}));
    // The clicked column becomes the first key, ascending, and the earlier keys move behind it
    // with their directions: unit stays descending from its second click, name ascending from the
    // start.
    EXPECT_EQ(catalog.model->sortOrder(),
        CatalogSortOrder({{CatalogSort::Key::price, true}, {CatalogSort::Key::unit, false},
            {CatalogSort::Key::name, true}}));

    // The tax column has no sort key, so clicking it leaves price in front.
    table.sortByColumn(CatalogTableModel::tax);
    EXPECT_EQ(catalog.model->sortOrder().first().key, CatalogSort::Key::price);
}

TEST_F(CatalogTableModelTest, search_and_sort_rebuild_the_rows)
{
    catalog.item(QStringLiteral("Logo design"));
    catalog.item(QStringLiteral("Hosting"));
    catalog.context()->processPendingChanges();
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);

    catalog.model->setSearchText(QStringLiteral("logo"));

    // How many resets the search takes is left open; what matters is that at least one arrives and
    // that the rows are right afterwards.
    EXPECT_GE(reset.count(), 1);
    EXPECT_EQ(column(CatalogTableModel::name), QStringList({"Logo design"}));
    // The total ignores the search, which is what lets the subtitle say "1 of 2".
    EXPECT_EQ(table.totalCount(), 2);
    EXPECT_EQ(table.subtitle(), u"1 of 2");
}

TEST(CatalogTableModelFailure, a_broken_tax_rate_table_is_an_error_not_a_dash)
{
    FailingStore failing;
    auto *business = failing.context()->insertNew<Business>();
    CatalogModel model(failing.context(), business);
    // With an item present, the row count of 0 below comes from the failed read and not from an
    // empty catalog.
    CatalogItem::create(failing.context())->setName(QStringLiteral("Design"));
    // Has to happen before the table is built, because the error is expected right after
    // construction.
    failing.breakTable("TaxRate");

    CatalogTableModel table(&model);

    EXPECT_FALSE(table.errorMessage().isEmpty());
    EXPECT_EQ(table.rowCount(), 0);
}

namespace {

class CatalogDeleteConfirmationTest : public ::testing::Test
{
protected:
    CatalogStore catalog;
};

} // namespace

TEST_F(CatalogDeleteConfirmationTest, asks_about_one_item_by_name)
{
    const CatalogItem *logo = catalog.item(QStringLiteral("Logo refresh"));
    // With nothing pending there is no alert at all, not an empty one.
    EXPECT_FALSE(CatalogDeleteConfirmation::alert(catalog.model.get()));

    catalog.model->requestDelete({logo->uuid()});
    const std::optional<PendingAlert> alert = CatalogDeleteConfirmation::alert(catalog.model.get());

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, u"Delete “Logo refresh”?");
    EXPECT_EQ(
        alert->message, u"Invoices and quotes that use it keep their lines. This can't be undone.");
    // Stops the test here if a button is missing, since the lines below index into the list.
    ASSERT_EQ(alert->buttons.size(), 2);
    EXPECT_EQ(alert->buttons[0].text, u"Delete");
    EXPECT_EQ(alert->buttons[0].role, PendingAlert::Button::Role::destructive);
    EXPECT_EQ(alert->buttons[1].text, u"Cancel");

    // The button's action does the deletion itself, so running it stands for a click on Delete.
    alert->buttons[0].action();
    EXPECT_FALSE(catalog.exists(logo));
}

TEST_F(CatalogDeleteConfirmationTest, asks_about_several_items_by_count_and_cancel_keeps_them)
{
    const CatalogItem *a = catalog.item(QStringLiteral("A"));
    const CatalogItem *b = catalog.item(QStringLiteral("B"));
    catalog.model->requestDelete({a->uuid(), b->uuid()});

    const std::optional<PendingAlert> alert = CatalogDeleteConfirmation::alert(catalog.model.get());

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, u"Delete 2 items?");
    EXPECT_EQ(alert->message,
        u"Invoices and quotes that use them keep their lines. This can't be undone.");
    // The button repeats the count in title case, while the title writes "items" in lower case.
    EXPECT_EQ(alert->buttons[0].text, u"Delete 2 Items");

    // Dismissing without running an action is the way out that keeps the items: it empties the
    // pending list and deletes nothing.
    alert->dismiss();
    EXPECT_TRUE(catalog.model->pendingDeletion().isEmpty());
    EXPECT_TRUE(catalog.exists(a));
    EXPECT_TRUE(catalog.exists(b));
}
