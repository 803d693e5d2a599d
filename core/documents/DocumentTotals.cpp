#include "core/documents/DocumentTotals.h"

#include "core/documents/DocumentFigures.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"

namespace DocumentTotals {

Totals::Result calculate(const Document &document)
{
    QList<Totals::Line> lines;
    for (const LineItem *line : document.linesInOrder())
        lines.append(
            {line->quantityThousandths(), line->unitPriceMinorUnits(), line->vatBasisPoints()});
    QList<Totals::Discount> discounts;
    for (const Discount *discount : document.sortedDiscounts())
        discounts.append({DocumentFigures::discountKind(*discount), discount->basisPoints(),
            discount->amountMinorUnits()});
    QList<Totals::Fee> fees;
    for (const Fee *fee : document.sortedFees())
        fees.append({fee->amountMinorUnits(), fee->vatBasisPoints()});
    return Totals::calculate(lines, discounts, fees, document.taxExempt());
}

} // namespace DocumentTotals
