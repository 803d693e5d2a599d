/*
 * Checks the choosing of catalog items in two layers. The first tests read CatalogChoice::shown(),
 * which turns a session's catalog and a search text into a sorted, filtered list with prices and
 * notes, without any widget. The rest drive a CatalogChooser: typing in its search field lists
 * anew, the arrow keys move a highlight while the focus stays in that field, and a pick hands the
 * item to the callback given at construction. The chooser itself adds no line to the invoice.
 */
#include "ui/views/editor/CatalogChooser.h"

#include "tests/support/AnnouncedRows.h"
#include "tests/ui/views/editor/LinesTesting.h"

#include "core/model/CatalogItem.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The catalog of the open invoice (in euros), filled by each test.
class CatalogChooserTest : public ::testing::Test
{
protected:
    // Saves at once, so the item is stored before a test lists the catalog. An empty currency code
    // counts as the business's own, and the price is the same for each item, as only the test of
    // notes reads it.
    CatalogItem *item(const QString &name, const QString &details = {},
        const QString &currency = {}, const QString &unit = {})
    {
        CatalogItem *made = CatalogItem::create(open.store.context());
        made->setName(name);
        made->setDetails(details);
        made->setCurrencyCode(currency);
        made->setUnit(unit);
        made->setUnitPriceMinorUnits(4200);
        open.store.context()->save();
        return made;
    }

    [[nodiscard]] QStringList names(const QString &search) const
    {
        QStringList shown;
        for (const CatalogChoice &choice : CatalogChoice::shown(*open.session(), search))
            shown.append(choice.name);
        return shown;
    }

    OpenLines open;
};

// Digits compare as numbers, which puts 2 before 10, and case is ignored. The item without a name
// is listed as "Untitled Item" and sorted by that text, between Umbrella and Visit.
TEST_F(CatalogChooserTest, items_are_listed_by_name_in_natural_order)
{
    for (const char *name : {"Visit", "Item 10", "", "item 2", "Umbrella", "Item 1"})
        item(QString::fromLatin1(name));

    EXPECT_EQ(names(QString()),
        QStringList({"Item 1", "item 2", "Item 10", "Umbrella", "Untitled Item", "Visit"}));
}

// The words are looked for in the name, the details and the unit: "café" finds "Cafe blend" in the
// details. A doubled space adds no empty word, and spaces alone leave no word to filter by.
TEST_F(CatalogChooserTest, every_word_of_the_search_matches_ignoring_case_and_accents)
{
    item(QStringLiteral("Logo design"));
    item(QStringLiteral("Espresso"), QStringLiteral("Cafe blend"));
    item(QStringLiteral("Consulting"), QString(), QString(), QStringLiteral("hour"));

    EXPECT_EQ(names(QStringLiteral("logo  DESIGN")), QStringList({"Logo design"}));
    EXPECT_EQ(names(QStringLiteral("café")), QStringList({"Espresso"}));
    EXPECT_EQ(names(QStringLiteral("hours")), QStringList({"Consulting"})) << "the unit's title";
    EXPECT_EQ(names(QStringLiteral("   ")).size(), 3) << "only spaces keep every item";
}

TEST_F(CatalogChooserTest, a_note_tells_another_currency_before_the_unit)
{
    item(QStringLiteral("Abroad"), QString(), QStringLiteral("USD"), QStringLiteral("hour"));
    item(QStringLiteral("By the hour"), QString(), QStringLiteral("EUR"), QStringLiteral("hour"));
    item(QStringLiteral("Plain"));

    const QList<CatalogChoice> choices = CatalogChoice::shown(*open.session(), QString());

    // Sorting by name gives the order in which the items were made, so the indexes below follow
    // the lines above.
    ASSERT_EQ(choices.size(), 3);
    // This item has a unit as well, but there is one note for each choice and the currency goes
    // first. Its price stays in dollars, not converted.
    EXPECT_EQ(choices[0].note, CatalogChoice::Note::otherCurrency);
    EXPECT_EQ(choices[0].noteText, "In USD: copied as is");
    EXPECT_EQ(choices[0].price, Money(4200, QStringLiteral("USD")).formatted(QLocale()));
    EXPECT_EQ(choices[1].note, CatalogChoice::Note::perUnit);
    EXPECT_EQ(choices[1].noteText, "per hour");
    EXPECT_EQ(choices[2].note, CatalogChoice::Note::none) << "the business's currency";
    EXPECT_TRUE(choices[2].noteText.isEmpty());
}

TEST_F(CatalogChooserTest, the_message_depends_on_whether_anything_was_typed)
{
    int chosen = 0;
    CatalogChooser chooser(open.session(), [&chosen](CatalogItem &) { ++chosen; });
    EXPECT_EQ(chooser.message(), "Your catalog is empty. Add items in Catalog.");

    // A space filters nothing, yet it counts as typed, so the message changes although the catalog
    // is just as empty.
    QTest::keyClicks(chooser.searchField(), QStringLiteral(" "));
    EXPECT_EQ(chooser.message(), "No matching items.");

    // Made after the chooser last listed; clearing the search lists anew and so brings it in.
    item(QStringLiteral("Logo design"));
    chooser.searchField()->clear();
    EXPECT_TRUE(chooser.message().isEmpty());
    ASSERT_NE(chooser.row(0), nullptr);
    QTest::mouseClick(chooser.row(0), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(open.order(), QStringList({"A", "B", "C", "D"})) << "the chooser adds nothing";
}

TEST_F(CatalogChooserTest, the_keyboard_moves_picks_and_closes)
{
    for (const char *name : {"Audit", "Branding", "Copywriting"})
        item(QString::fromLatin1(name));
    QStringList chosen;
    QWidget anchor;
    anchor.show();
    // Made on the heap without a parent because it deletes itself when closed; the QPointer turns
    // null when that happens.
    auto *chooser = new CatalogChooser(
        open.session(), [&chosen](CatalogItem &item) { chosen.append(item.name()); });
    QPointer<CatalogChooser> alive(chooser);
    chooser->popUp(anchor);
    QLineEdit *search = chooser->searchField();
    EXPECT_EQ(chooser->current(), 0) << "the first item is highlighted";

    // The highlight goes from 0 to 1, to 2, stays at 2, then goes up to 1, which is Branding. Had
    // Down wrapped round to the first item, Up could not have ended there.
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Up);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList({"Branding"})) << "Down stops at the last item";

    // A pick leaves the chooser open, so the search goes on in the same field.
    QTest::keyClicks(search, QStringLiteral("copy"));
    EXPECT_EQ(chooser->current(), 0) << "a new listing highlights its first item";
    QTest::keyClick(search, Qt::Key_Enter);
    EXPECT_EQ(chosen, QStringList({"Branding", "Copywriting"}));

    QTest::keyClick(search, Qt::Key_Escape);
    // Deferred deletion waits for an event loop, which does not run here, so its event is sent by
    // hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "Escape closes the chooser";
}

// A reader hears each item the keys highlight as the focus's place while the keyboard stays in
// the search field: Down and Up, the first item as each letter lists anew, not again where Down
// meets the last one; and the message once letters leave nothing listed, not at each further
// letter. The highlight was silent.
TEST_F(CatalogChooserTest, a_reader_hears_each_item_the_keys_highlight)
{
    for (const char *name : {"Audit", "Branding"})
        item(QString::fromLatin1(name));
    QWidget anchor;
    anchor.show();
    auto *chooser = new CatalogChooser(open.session(), [](CatalogItem &) { });
    chooser->popUp(anchor);
    QLineEdit *search = chooser->searchField();
    ASSERT_TRUE(search->hasFocus());
    // Created after popUp(), so the highlight set on opening is not among the names heard.
    AnnouncedRows reader;

    // Down reaches Branding, the second Down stays there and is silent, and Up returns to Audit.
    // "a" lists both items with Audit first, "az" lists none and gives the message, and "azq"
    // still lists none and adds nothing.
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Up);
    QTest::keyClicks(search, QStringLiteral("a"));
    QTest::keyClicks(search, QStringLiteral("z"));
    const QString message = chooser->message();
    QTest::keyClicks(search, QStringLiteral("q"));

    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(reader.names, (QStringList {"Branding", "Audit", "Audit", message}));
    EXPECT_TRUE(search->hasFocus());
    // Nothing closed this chooser and it was given no parent, so the test deletes it.
    delete chooser;
}

TEST_F(CatalogChooserTest, tab_goes_from_the_search_field_straight_to_the_first_item)
{
    item(QStringLiteral("Audit"));
    QWidget anchor;
    anchor.show();
    auto *chooser = new CatalogChooser(open.session(), [](CatalogItem &) { });
    chooser->popUp(anchor);
    // The walk ends at the latest when it comes round to the search field. That is no button, so
    // the cast below then gives null and the test fails instead of looping.
    QWidget *next = chooser->searchField();
    // The next stop that Tab takes, as QWidget::focusNextChild finds it.
    do
        next = next->nextInFocusChain();
    while (next != chooser->searchField()
        && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)));

    auto *first = qobject_cast<QAbstractButton *>(next);
    ASSERT_NE(first, nullptr) << next->metaObject()->className();
    EXPECT_EQ(first->accessibleName(), u"Audit");
    delete chooser;
}

} // namespace
