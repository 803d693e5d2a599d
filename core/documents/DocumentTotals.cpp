#include "core/documents/DocumentTotals.h"

#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"

#include <algorithm>

namespace DocumentTotals {

namespace {

// Records deleted in the context but not yet saved still answer to their
// relationships; they no longer belong on the document.
template<class T>
QList<T *> bySortIndex(QList<T *> records)
{
    records.removeIf([](const T *record) { return record->isDeleted(); });
    std::stable_sort(records.begin(), records.end(),
        [](const T *a, const T *b) { return a->sortIndex() < b->sortIndex(); });
    return records;
}

constexpr qint16 fixedDiscountKind = 1;

} // namespace

QList<LineItem *> linesInOrder(const Document &document)
{
    QList<LineItem *> topLevel = document.items();
    topLevel.removeIf([](const LineItem *line) { return line->parent() != nullptr; });
    QList<LineItem *> lines;
    for (LineItem *line : bySortIndex(topLevel)) {
        lines.append(line);
        lines.append(bySortIndex(line->children()));
    }
    return lines;
}

Totals::Result calculate(const Document &document)
{
    QList<Totals::Line> lines;
    for (const LineItem *line : linesInOrder(document))
        lines.append(
            {line->quantityThousandths(), line->unitPriceMinorUnits(), line->vatBasisPoints()});
    QList<Totals::Discount> discounts;
    for (const Discount *discount : bySortIndex(document.discounts()))
        discounts.append(
            {discount->kindRaw() == fixedDiscountKind ? Totals::DiscountKind::fixed
                                                      : Totals::DiscountKind::percentage,
                discount->basisPoints(), discount->amountMinorUnits()});
    QList<Totals::Fee> fees;
    for (const Fee *fee : bySortIndex(document.fees()))
        fees.append({fee->amountMinorUnits(), fee->vatBasisPoints()});
    return Totals::calculate(lines, discounts, fees, document.taxExempt());
}

} // namespace DocumentTotals
