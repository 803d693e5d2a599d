#pragma once

#include "core/documents/Totals.h"

class Document;

// The totals of a stored document: its lines, discounts, fees and tax
// exemption turned into the inputs of Totals. Lives beside Totals rather than
// on the record class because the records sit below this layer.
namespace DocumentTotals {

// Computed afresh on every call. A stored discount kind of 1 is fixed, any
// other a percentage.
[[nodiscard]] Totals::Result calculate(const Document &document);

} // namespace DocumentTotals
