/*
 * Turns an assistant's JSON into changes on a document's lines: it finds a catalog item by id or
 * name, writes an object's keys into a line, copies one line onto another and clears out empty
 * ones. Values are parsed through ArgumentValues, and a bad figure ends in an AssistantError
 * worded so that a better value can be given. Setters run as the keys are read, so a throw midway
 * leaves the earlier changes on the line; a caller that wants all or nothing has to undo them
 * itself.
 */
#include "core/assistant/CatalogLines.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantError.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentTotals.h"
#include "core/model/CatalogItem.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/values/TextTrim.h"
#include "core/values/UnitLibrary.h"

#include <cmath>

namespace CatalogLines {

namespace {

// Caps the names in an ambiguous-name error: with nine matches, the message lists six.
constexpr qsizetype kListedItems = 6;

QString quoted(const QString &text)
{
    return u'“' + text + u'”';
}

QString listed(const CatalogItem &item)
{
    return item.name() + QStringLiteral(" [") + item.uuid().toString(QUuid::WithoutBraces).toUpper()
        + u']';
}

// A number read as the amounts are, within (-limit, limit), or the error.
double boundedNumber(const JSON &value, double limit, const QString &message)
{
    const std::optional<double> number = ArgumentValues::number(value);
    // The finiteness test has to stay: every comparison with NaN is false, so the limit check
    // alone would let it through.
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= limit)
        throw AssistantError(message);
    return *number;
}

// Scales the magnitude and puts the sign back, so a negative number rounds as the mirror of its
// positive. With 3 digits, -12.5 becomes -12500.
int64_t rounded(double number, int digits)
{
    const int64_t magnitude = ArgumentValues::scaled(std::fabs(number), digits);
    return number < 0 ? -magnitude : magnitude;
}

} // namespace

CatalogItem *catalogItem(const JSON &value, Context *context)
{
    const std::optional<QString> text = value.text();
    if (!text)
        throw AssistantError(QStringLiteral("Which catalog item? Give its id or name."));
    // The uuid as second key fixes the order of items sharing a name, so the same text picks the
    // same item each time.
    FetchRequest request;
    request.sortDescriptors = {{QStringLiteral("name")}, {QStringLiteral("uuid")}};
    QList<CatalogItem *> items = context->fetchAs<CatalogItem>(request);
    // Goes before the id search too, so an item without a name isn't found by its uuid either.
    items.removeIf([](const CatalogItem *item) { return item->name().isEmpty(); });

    // Text that is no uuid gives a null one and goes on to the name search, as does a uuid that no
    // item here has.
    const QUuid id = QUuid::fromString(*text);
    if (!id.isNull()) {
        for (CatalogItem *item : std::as_const(items)) {
            if (item->uuid() == id)
                return item;
        }
    }
    const QString folded = ArgumentValues::fold(*text);
    QList<CatalogItem *> containing;
    for (CatalogItem *item : std::as_const(items)) {
        const QString name = ArgumentValues::fold(item->name());
        // Ends the search even when longer names were collected before it: "hosting" picks the
        // item "hosting" although "Annual hosting" sorts ahead of it.
        if (name == folded)
            return item;
        if (name.contains(folded))
            containing.append(item);
    }
    if (containing.size() == 1)
        return containing.first();
    if (containing.isEmpty())
        throw AssistantError(
            QStringLiteral("There's no catalog item called ") + quoted(*text) + u'.');
    QStringList candidates;
    // first(n) needs n within the list's size, hence the min.
    for (const CatalogItem *item : containing.first(std::min(containing.size(), kListedItems)))
        candidates.append(listed(*item));
    throw AssistantError(
        quoted(*text) + QStringLiteral(" could be: ") + candidates.join(QStringLiteral("; ")));
}

// Looks only at whether a key is present, not at its value, which is the same condition fill uses
// for its amount checks.
bool givesFigures(const JSON &object)
{
    const std::optional<JSON::Object> keys = object.object();
    return keys
        && (keys->contains(QStringLiteral("quantity")) || keys->contains(QStringLiteral("unit_price")));
}

QString totalTooLargeWith(const LineItem &line)
{
    return QStringLiteral("With line ") + quoted(line.title())
        + QStringLiteral(", the document's total would be more than Quillmoor can add "
                         "up. Use a smaller quantity or unit_price.");
}

QStringList fill(LineItem &line, const JSON &object, DocumentSession &session, bool checkTotal)
{
    const std::optional<JSON::Object> keys = object.object();
    if (!keys || keys->isEmpty())
        return {};
    const Document &document = *session.document();
    const auto given = [&keys](const char *key) -> std::optional<JSON> {
        const auto found = keys->find(QString::fromLatin1(key));
        return found == keys->end() ? std::nullopt : std::optional<JSON>(*found);
    };

    // Written first because the errors and the note further down quote the line's title, which
    // should be the new one.
    if (const std::optional<JSON> title = given("title")) {
        if (const std::optional<QString> text = title->string())
            line.setTitle(TextTrim::whiteSpaceAndLineBreaks(*text));
    }
    if (const std::optional<JSON> details = given("details")) {
        if (const std::optional<QString> text = details->string())
            line.setDetails(*text);
    }
    if (const std::optional<JSON> quantity = given("quantity")) {
        // The limit keeps thousandths below 1e12, well inside int64_t. Negative quantities pass.
        const double number = boundedNumber(
            *quantity, 1e9, QStringLiteral("A quantity is a number, e.g. 2 or 12.5."));
        line.setQuantityThousandths(rounded(number, 3));
    }
    if (const std::optional<JSON> price = given("unit_price")) {
        line.setUnitPriceMinorUnits(ArgumentValues::minorUnits(
            *price, document.currencyCode(), QStringLiteral("price"), true));
    }
    // Waits until both figures are written, so a new quantity given alone is checked against the
    // price the line already has.
    if (given("quantity") || given("unit_price")) {
        // Refused rather than pinned: a pinned amount prints figures that don't add up.
        if (!Totals::amountFits(line.quantityThousandths(), line.unitPriceMinorUnits()))
            throw AssistantError(QStringLiteral("Line ") + quoted(line.title())
                + QStringLiteral(" would come to more than Quillmoor can add up. Use a smaller "
                                 "quantity or unit_price."));
        if (checkTotal && DocumentTotals::calculate(document).overflowed)
            throw AssistantError(totalTooLargeWith(line));
    }
    if (const std::optional<JSON> taxRate = given("tax_rate")) {
        const std::optional<double> rate = ArgumentValues::number(*taxRate);
        // Written so that NaN fails too.
        if (!rate || !(*rate >= 0 && *rate <= 100))
            throw AssistantError(QStringLiteral("A tax rate is a percentage, e.g. 19."));
        // Stored in hundredths of a percent: 19 becomes 1900, 7.7 becomes 770. On an exempt
        // document a bad rate is still refused, though a good one is stored as 0.
        line.setVatBasisPoints(document.taxExempt() ? 0 : qint32(rounded(*rate, 2)));
    }
    if (const std::optional<JSON> unit = given("unit")) {
        if (const std::optional<QString> text = unit->text()) {
            const UnitLibrary library = session.units();
            if (const std::optional<QString> id = ArgumentValues::unitID(*text, library)) {
                line.setUnit(*id, library);
            } else {
                // Returning here skips nothing only because unit is the last key; a key handled
                // after it would be lost.
                return {quoted(*text) + QStringLiteral(" isn't one of the units, so line ")
                    + quoted(line.title()) + QStringLiteral(" has none.")};
            }
        }
    }
    return {};
}

void copy(const LineItem &source, LineItem &target)
{
    target.setTitle(source.title());
    target.setDetails(source.details());
    target.setQuantityThousandths(source.quantityThousandths());
    target.setUnitPriceMinorUnits(source.unitPriceMinorUnits());
    target.setVatBasisPoints(source.vatBasisPoints());
    // The unit's words are copied as the source holds them, with no library lookup.
    target.setUnit(source.unit());
    target.setUnitSingular(source.unitSingular());
    target.setUnitPlural(source.unitPlural());
    target.setCatalogItemID(source.catalogItemID());
}

void removeEmptyLines(DocumentSession &session)
{
    // The loop runs over this local list of pointers while lines are deleted from the document.
    const QList<LineItem *> lines = session.document()->sortedItems();
    if (lines.size() <= 1)
        return;
    for (LineItem *line : lines) {
        // Quantity, tax rate and unit don't count, so a line with only a quantity of 1 is still
        // empty. A blank line with sub-lines is kept.
        const bool empty = TextTrim::spacesAndTabs(line->title()).isEmpty()
            && line->details().isEmpty() && line->unitPriceMinorUnits() == 0
            && line->children().isEmpty();
        if (empty)
            session.deleteLine(line);
    }
}

} // namespace CatalogLines
