#pragma once

#include "core/documents/Totals.h"

#include <QList>

class Document;
class LineItem;

// The figures of a stored document: its lines, discounts, fees and tax
// exemption turned into the inputs of Totals. Lives beside Totals rather than
// on the record class because the records sit below this layer.
namespace DocumentTotals {

// Every line in print order, as Document::linesInOrder gives them: the top-level
// lines by sort index, each followed by its own sub-lines by sort index. Deleted
// lines are left out.
[[nodiscard]] QList<LineItem *> linesInOrder(const Document &document);

// Computed afresh on every call. A stored discount kind of 1 is fixed, any
// other a percentage.
[[nodiscard]] Totals::Result calculate(const Document &document);

} // namespace DocumentTotals
