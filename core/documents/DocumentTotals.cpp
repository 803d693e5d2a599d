/*
 * Feeds a document's lines, discounts, fees and tax exemption to Totals::calculate. The functions
 * that take a Document copy its records into plain stored values through one helper, which can
 * swap in another quantity and price for one line. The overload for stored values then turns these
 * into the inputs of Totals, so records and rows share the same arithmetic.
 */
#include "core/documents/DocumentTotals.h"

#include "core/documents/DocumentFigures.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"

namespace DocumentTotals {

namespace {

// `changed` is matched by address, so it must be the very object in `inOrder`; a copy would match
// nothing and give the current totals. The replaced line keeps its own VAT rate. Null replaces no
// line.
Totals::Result calculateReplacingLine(const Document &document, const QList<LineItem *> &inOrder,
    const LineItem *changed, int64_t quantityThousandths, int64_t unitPriceMinorUnits)
{
    QList<StoredLine> lines;
    lines.reserve(inOrder.size());
    for (const LineItem *line : inOrder) {
        if (line == changed)
            lines.append({quantityThousandths, unitPriceMinorUnits, line->vatBasisPoints()});
        else
            lines.append(
                {line->quantityThousandths(), line->unitPriceMinorUnits(), line->vatBasisPoints()});
    }
    QList<StoredDiscount> discounts;
    for (const Discount *discount : document.sortedDiscounts())
        discounts.append(
            {discount->kindRaw(), discount->basisPoints(), discount->amountMinorUnits()});
    QList<StoredFee> fees;
    for (const Fee *fee : document.sortedFees())
        fees.append({fee->amountMinorUnits(), fee->vatBasisPoints()});
    return calculate(lines, discounts, fees, document.taxExempt());
}

} // namespace

Totals::Result calculate(const Document &document)
{
    return calculateReplacingLine(document, document.linesInOrder(), nullptr, 0, 0);
}

Totals::Result calculate(const Document &document, const QList<LineItem *> &lines)
{
    // Only the lines come from the caller; discounts, fees and the exemption are still read from
    // `document`.
    return calculateReplacingLine(document, lines, nullptr, 0, 0);
}

Totals::Result calculateWith(const Document &document, const LineItem &changed,
    int64_t quantityThousandths, int64_t unitPriceMinorUnits)
{
    return calculateReplacingLine(
        document, document.linesInOrder(), &changed, quantityThousandths, unitPriceMinorUnits);
}

Totals::Result calculate(const QList<StoredLine> &lines, const QList<StoredDiscount> &discounts,
    const QList<StoredFee> &fees, bool taxExempt)
{
    QList<Totals::Line> totalsLines;
    totalsLines.reserve(lines.size());
    for (const StoredLine &line : lines)
        totalsLines.append(
            {line.quantityThousandths, line.unitPriceMinorUnits, line.vatBasisPoints});
    QList<Totals::Discount> totalsDiscounts;
    for (const StoredDiscount &discount : discounts) {
        // Percentage and amount are both passed on whatever the kind, which tells Totals how to
        // read them.
        totalsDiscounts.append({DocumentFigures::discountKind(discount.kindRaw),
            discount.basisPoints, discount.amountMinorUnits});
    }
    QList<Totals::Fee> totalsFees;
    for (const StoredFee &fee : fees)
        totalsFees.append({fee.amountMinorUnits, fee.vatBasisPoints});
    return Totals::calculate(totalsLines, totalsDiscounts, totalsFees, taxExempt);
}

} // namespace DocumentTotals
