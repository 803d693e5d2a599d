/*
 * Connects stored documents, lines and discounts to the arithmetic in Totals, by handing over
 * their raw numbers and writing a calculated net and total back into the document.
 */
#include "core/documents/DocumentFigures.h"

#include "core/documents/DocumentTotals.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Saturating.h"

namespace DocumentFigures {

void updateCachedTotals(Document &document)
{
    const Totals::Result result = DocumentTotals::calculate(document);
    document.setCachedNetMinorUnits(result.net);
    document.setCachedTotalMinorUnits(result.total);
}

int64_t amount(const LineItem &line)
{
    return Totals::amount(line.quantityThousandths(), line.unitPriceMinorUnits());
}

int64_t amountWithChildren(const LineItem &line)
{
    // Goes one level deep: a child's own sub-lines add nothing, because amount() reads the child
    // alone.
    int64_t sum = amount(line);
    for (const LineItem *child : line.sortedChildren())
        sum = Saturating::add(sum, amount(*child));
    return sum;
}

Totals::DiscountKind discountKind(const Discount &discount)
{
    return discountKind(discount.kindRaw());
}

Totals::DiscountKind discountKind(int16_t kindRaw)
{
    // A number that names no case reads as a percentage, so passing the result on to
    // setDiscountKind() can change what is stored.
    return kindRaw == rawValue(Totals::DiscountKind::fixed) ? Totals::DiscountKind::fixed
                                                            : Totals::DiscountKind::percentage;
}

void setDiscountKind(Discount &discount, Totals::DiscountKind kind)
{
    discount.setKindRaw(rawValue(kind));
}

} // namespace DocumentFigures
