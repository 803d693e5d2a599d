#pragma once

#include "core/documents/Totals.h"

#include <cstdint>

class Discount;
class Document;
class LineItem;

// What a stored document's parts add up to, beside DocumentTotals: line amounts,
// the typed discount kind and the cached net and total.
namespace DocumentFigures {

// Writes net and total into the caches, each only when it changed, so that an
// unchanged document stays free of changes to save.
void updateCachedTotals(Document &document);

// Quantity times unit price of the line alone.
[[nodiscard]] int64_t amount(const LineItem &line);
// The line's amount plus each sub-line's; saturates at the 64-bit limits.
[[nodiscard]] int64_t amountWithChildren(const LineItem &line);

// `fixed` for a stored 1, else `percentage`.
[[nodiscard]] Totals::DiscountKind discountKind(const Discount &discount);
[[nodiscard]] Totals::DiscountKind discountKind(int16_t kindRaw);
void setDiscountKind(Discount &discount, Totals::DiscountKind kind);

} // namespace DocumentFigures
