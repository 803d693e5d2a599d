#pragma once

#include "core/documents/Totals.h"

#include <QList>

#include <cstdint>

class Document;
class LineItem;

// The totals of a stored document: its lines, discounts, fees and tax
// exemption turned into the inputs of Totals. Lives beside Totals rather than
// on the record class because the records sit below this layer.
namespace DocumentTotals {

// A line, discount or fee as stored, whether read from its record or from a row.
struct StoredLine
{
    int64_t quantityThousandths = 0;
    int64_t unitPriceMinorUnits = 0;
    int32_t vatBasisPoints = 0;
};

struct StoredDiscount
{
    int16_t kindRaw = 0;
    int32_t basisPoints = 0;
    int64_t amountMinorUnits = 0;
};

struct StoredFee
{
    int64_t amountMinorUnits = 0;
    int32_t vatBasisPoints = 0;
};

// Computed afresh on every call. A stored discount kind of 1 is fixed, any
// other a percentage.
[[nodiscard]] Totals::Result calculate(const Document &document);
// The same over its lines as Document::linesInOrder gave them, for a caller that holds them.
[[nodiscard]] Totals::Result calculate(const Document &document, const QList<LineItem *> &lines);

// The same from parts read without records: lines in print order (each top-level line
// by sort index, followed by its sub-lines by sort index), discounts and fees by sort
// index.
[[nodiscard]] Totals::Result calculate(const QList<StoredLine> &lines,
    const QList<StoredDiscount> &discounts, const QList<StoredFee> &fees, bool taxExempt);

// The same with one of its lines at another quantity and price: what a change would give.
[[nodiscard]] Totals::Result calculateWith(const Document &document, const LineItem &line,
    int64_t quantityThousandths, int64_t unitPriceMinorUnits);

} // namespace DocumentTotals
