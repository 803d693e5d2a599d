/*
 * Checks how catalog items are looked up from loose text and how JSON arguments are written into
 * document lines, copied between lines and cleaned up. The fixture holds a store with four catalog
 * items under predictable ids, so whole error messages can be compared. The tests of filling,
 * removing and copying open a new invoice through DocumentSession and work on the line it starts
 * with. Refusals arrive as AssistantError, whose message is turned into text for comparison, while
 * a failed read arrives as StoreError.
 */
#include "core/assistant/CatalogLines.h"

#include "core/assistant/AssistantError.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/StoreError.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <gtest/gtest.h>

namespace {

// Pads n with zeros to the last twelve digits, so 3 gives an id ending in 000000000003. A longer
// number would no longer form a valid id.
QUuid numberedID(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The form in which ids appear in the messages: upper case and without braces.
QString idText(int n)
{
    return numberedID(n).toString(QUuid::WithoutBraces).toUpper();
}

// The business, and catalog items 1 Website design, 2 Logo design, 3 Hosting, 4 unnamed.
class CatalogLinesTest : public ::testing::Test
{
protected:
    CatalogLinesTest()
    {
        item(1, "Website design");
        item(2, "Logo design");
        item(3, "Hosting");
        item(4, "");
    }

    // Leaves the new item unsaved, so the lookups have to see inserts that are still pending in
    // the context.
    CatalogItem *item(int n, const char *name)
    {
        CatalogItem *made = context->insertNew<CatalogItem>();
        made->setUuid(numberedID(n));
        made->setName(QString::fromUtf8(name));
        return made;
    }

    // The name of the item the text finds, or "error: " and the message.
    QString found(const JSON &value)
    {
        // Catches AssistantError alone. A StoreError passes through and fails the test instead of
        // being mistaken for a refusal.
        try {
            return CatalogLines::catalogItem(value, context)->name();
        } catch (const AssistantError &error) {
            return QStringLiteral("error: ") + error.message();
        }
    }

    // Members are initialized in this order before the constructor's body runs: the context comes
    // from the store, and the business and the items need the context.
    DocumentStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("en_US")));
};

// Case and surrounding spaces don't matter, and part of a name is enough if it fits just one item.
// "web" finds Website design, but "design" fits two items and is refused with both, listed by name
// and not in the order they were added.
TEST_F(CatalogLinesTest, finds_an_item_by_id_then_name_then_part_of_its_name)
{
    EXPECT_EQ(found(JSON("hosting")), u"Hosting");
    EXPECT_EQ(found(JSON("Logo Design")), u"Logo design");
    EXPECT_EQ(found(JSON("web")), u"Website design");
    EXPECT_EQ(found(JSON(idText(3))), u"Hosting");
    EXPECT_EQ(found(JSON(QStringLiteral(" %1 ").arg(idText(1).toLower()))), u"Website design");
    EXPECT_EQ(found(JSON("design")),
        QStringLiteral("error: “design” could be: Logo design [%1]; Website design [%2]")
            .arg(idText(2), idText(1)));
    EXPECT_EQ(found(JSON("coffee")), u"error: There's no catalog item called “coffee”.");
    // An id that belongs to no item is treated like an unknown name, so the message quotes it.
    EXPECT_EQ(found(JSON(idText(9))),
        QStringLiteral("error: There's no catalog item called “%1”.").arg(idText(9)));
    EXPECT_EQ(found(JSON(idText(4))),
        QStringLiteral("error: There's no catalog item called “%1”.").arg(idText(4)))
        << "an unnamed item is never found";
    EXPECT_EQ(found(JSON("  ")), u"error: Which catalog item? Give its id or name.");
}

TEST_F(CatalogLinesTest, names_at_most_six_of_several_items)
{
    // Adds items 11 to 18. All eight contain "beratung", yet the message stops after the sixth and
    // doesn't say that there are more.
    for (int n = 1; n <= 8; ++n)
        item(10 + n, QStringLiteral("Beratung %1").arg(n).toUtf8().constData());

    EXPECT_EQ(found(JSON("beratung")),
        QStringLiteral("error: “beratung” could be: Beratung 1 [%1]; Beratung 2 [%2]; Beratung 3 "
                       "[%3]; Beratung 4 [%4]; Beratung 5 [%5]; Beratung 6 [%6]")
            .arg(idText(11), idText(12), idText(13), idText(14), idText(15), idText(16)));
}

// The read failure must not look like "There's no catalog item", which would suggest that the item
// doesn't exist. It therefore leaves the lookup as a StoreError.
TEST(CatalogLines, a_failing_fetch_is_the_stores_error)
{
    FailingStore store;
    store.breakTable("CatalogItem");

    EXPECT_THROW((void)CatalogLines::catalogItem(JSON("Hosting"), store.context()), StoreError);
}

struct FillRow
{
    const char *name;
    const char *object; // JSON text
    const char *expected; // "title|details|quantity|price|rate|unit|note", or "error: …|title"
    bool taxExempt = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the bytes of the struct.
void PrintTo(const FillRow &row, std::ostream *out)
{
    *out << row.name;
}

class FillLine : public CatalogLinesTest, public ::testing::WithParamInterface<FillRow>
{
};

// A row's outcome is one string, so a field that changed unexpectedly fails the comparison as
// surely as one that didn't change. The line starts as "Old||1000|0|700||": quantity 1, price 0
// and 7% tax.
TEST_P(FillLine, writes_the_keys_in_order_up_to_the_first_bad_one)
{
    const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, context, QDateTime::currentDateTimeUtc());
    // The currency is fixed because it decides how many minor units a price has: in euros "90.5"
    // becomes 9050.
    session->document()->setCurrencyCode(QStringLiteral("EUR"));
    session->setTaxExempt(GetParam().taxExempt);
    LineItem *line = session->document()->sortedItems().value(0);
    // value(0) gives null if the new document has no line, so the test stops here before using it.
    ASSERT_NE(line, nullptr);
    line->setTitle(QStringLiteral("Old"));
    line->setVatBasisPoints(700);

    QString outcome;
    try {
        const QStringList notes
            = CatalogLines::fill(*line, JSON::parsing(GetParam().object), *session);
        // The unit's code, singular and plural are joined without a separator. A known unit has
        // only its code, which is why "Stunden" shows up as just "hour".
        outcome = QStringList(
                      {line->title(), line->details(), QString::number(line->quantityThousandths()),
                          QString::number(line->unitPriceMinorUnits()),
                          QString::number(line->vatBasisPoints()),
                          line->unit() + line->unitSingular() + line->unitPlural()})
                      .join(u'|')
            + u'|' + notes.join(u' ');
    } catch (const AssistantError &error) {
        // The title is read after the failure, which shows how far the filling got. With a good
        // title and a bad quantity the line keeps the new title "Design"; nothing is undone.
        outcome = QStringLiteral("error: ") + error.message() + u'|' + line->title();
    }

    EXPECT_EQ(outcome, QString::fromUtf8(GetParam().expected));
}

// Decimal commas are accepted: "1,5" is 1500 thousandths and "7,5" is 750 basis points. A quantity
// of 0.0005 is half a thousandth and rounds up to 1. False as details is ignored, but null as
// quantity is refused. On an exempt document the given 19% is written as 0. The largest sum that
// passes is 999,999,999 times 8,000,000,000 cents, 7,999,999,992,000,000,000; with 7% tax that
// makes about 8.56e18, still below the 64-bit limit of about 9.22e18.
const FillRow kFillRows[] = {
    {"not_an_object", "[1]", "Old||1000|0|700||"},
    {"everything",
        R"({"title":" Design\n","details":" two pages ","quantity":"1,5",)"
        R"("unit_price":"90.5","tax_rate":"7,5","unit":"Stunden"})",
        "Design| two pages |1500|9050|750|hour|"},
    {"tiny_quantity", R"({"quantity":0.0005})", "Old||1|0|700||"},
    {"negative_price", R"({"unit_price":-20})", "Old||1000|-2000|700||"},
    {"number_as_title", R"({"title":12.5,"details":false})", "12.5||1000|0|700||"},
    {"quantity_with_a_word", R"({"quantity":"2 hours"})",
        "error: A quantity is a number, e.g. 2 or 12.5.|Old"},
    {"null_quantity", R"({"quantity":null})", "error: A quantity is a number, e.g. 2 or 12.5.|Old"},
    {"title_kept_before_a_bad_quantity", R"({"title":"  Design ","quantity":"x"})",
        "error: A quantity is a number, e.g. 2 or 12.5.|Design"},
    {"price_in_words", R"({"unit_price":"ninety"})",
        "error: The price must be a number, e.g. 90 or 1250.50 (no currency sign).|Old"},
    {"rate_on_an_exempt_document", R"({"tax_rate":19})", "Old||1000|0|0||", true},
    {"rate_over_100", R"({"tax_rate":101})", "error: A tax rate is a percentage, e.g. 19.|Old"},
    {"negative_rate", R"({"tax_rate":-1})", "error: A tax rate is a percentage, e.g. 19.|Old"},
    {"line_beyond_64_bits", R"({"quantity":999999999,"unit_price":"999999999999.99"})",
        "error: Line “Old” would come to more than Quillmoor can add up. Use a smaller quantity "
        "or unit_price.|Old"},
    // 8,999,999,991,000,000,000 fits; with 7% tax the total doesn't.
    {"total_beyond_64_bits", R"({"quantity":999999999,"unit_price":90000000})",
        "error: With line “Old”, the document's total would be more than Quillmoor can add up. "
        "Use a smaller quantity or unit_price.|Old"},
    {"largest_that_adds_up", R"({"quantity":999999999,"unit_price":80000000})",
        "Old||999999999000|8000000000|700||"},
    {"unknown_unit", R"({"title":"Travel","unit":"parsec"})",
        "Travel||1000|0|700||“parsec” isn't one of the units, so line “Travel” has none."},
};
// Row names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FillLine, ::testing::ValuesIn(kFillRows),
    [](const auto &info) { return std::string(info.param.name); });

class EmptyLines : public CatalogLinesTest
{
protected:
    // The titles of the top-level lines after removing empty ones from lines set up by `make`
    // ("-" for an untitled line).
    template<typename Make>
    QStringList remaining(Make make)
    {
        const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
            DocumentKind::invoice, nullptr, context, QDateTime::currentDateTimeUtc());
        LineItem *first = session->document()->sortedItems().value(0);
        make(*session, first);

        CatalogLines::removeEmptyLines(*session);

        QStringList titles;
        for (const LineItem *line : session->document()->sortedItems())
            titles.append(line->title().isEmpty() ? QStringLiteral("-") : line->title());
        return titles;
    }
};

// What makes a line count is its title, details or sub-lines. In the third case a quantity of 5
// and a unit of hours don't save their lines, so both go and the document ends up without lines;
// only a blank line that was alone from the start stays.
TEST_F(EmptyLines, go_unless_one_is_all_there_is)
{
    EXPECT_EQ(remaining([](DocumentSession &session, LineItem *first) {
        first->setTitle(QStringLiteral("Design"));
        first->setUnitPriceMinorUnits(500);
        session.addLine(first, nullptr);
    }),
        QStringList {"Design"});
    EXPECT_EQ(remaining([](DocumentSession &, LineItem *) {}), QStringList {"-"});
    EXPECT_EQ(remaining([](DocumentSession &session, LineItem *first) {
        first->setQuantityThousandths(5000);
        session.addLine(first, nullptr)->setUnit(QStringLiteral("hour"));
    }),
        QStringList {});
    // The first call adds a blank line after `first`, the second a sub-line below it. Only the
    // blank one is removed.
    EXPECT_EQ(remaining([](DocumentSession &session, LineItem *first) {
        session.addLine(first, nullptr);
        session.addLine(nullptr, first)->setTitle(QStringLiteral("Sub-line"));
    }),
        QStringList {"-"})
        << "a line with sub-lines stays";
    EXPECT_EQ(remaining([](DocumentSession &session, LineItem *first) {
        first->setDetails(QStringLiteral(" "));
        session.addLine(first, nullptr)->setTitle(QStringLiteral(" \t"));
    }),
        QStringList {"-"})
        << "details count untrimmed, titles trimmed";
}

TEST_F(CatalogLinesTest, copy_takes_the_content_and_leaves_the_identity)
{
    const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, context, QDateTime::currentDateTimeUtc());
    LineItem *source = session->document()->sortedItems().value(0);
    source->setTitle(QStringLiteral("Design"));
    source->setDetails(QStringLiteral("Two pages"));
    source->setQuantityThousandths(2500);
    source->setUnitPriceMinorUnits(9000);
    source->setVatBasisPoints(1900);
    // A custom unit carries its singular and plural on the line itself, so copying the code alone
    // would lose the words.
    source->setUnit(QStringLiteral("custom:X"));
    source->setUnitSingular(QStringLiteral("Session"));
    source->setUnitPlural(QStringLiteral("Sessions"));
    source->setCatalogItemID(numberedID(1));
    LineItem *target = session->addLine(source, nullptr);
    // Noted before the copy, because the target has to keep its own id and its place in the
    // document while everything checked above them changes.
    const QUuid targetID = target->uuid();
    const qint32 position = target->sortIndex();

    CatalogLines::copy(*source, *target);

    EXPECT_EQ(target->title(), u"Design");
    EXPECT_EQ(target->details(), u"Two pages");
    EXPECT_EQ(target->quantityThousandths(), 2500);
    EXPECT_EQ(target->unitPriceMinorUnits(), 9000);
    EXPECT_EQ(target->vatBasisPoints(), 1900);
    EXPECT_EQ(
        target->unit() + target->unitSingular() + target->unitPlural(), u"custom:XSessionSessions");
    // The link to the catalog item counts as content, so the copy still points to the same item.
    EXPECT_EQ(target->catalogItemID(), numberedID(1));
    EXPECT_EQ(target->uuid(), targetID);
    EXPECT_EQ(target->sortIndex(), position);
}

} // namespace
