/*
 * Checks the amounts computed from a document's lines: cached totals, line amounts with their
 * sub-lines, and the reading of discount codes. Quantities are thousandths and prices minor units,
 * and sums stop at the int64_t limit instead of wrapping.
 */
#include "core/documents/DocumentFigures.h"

#include "core/model/Discount.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DocumentFigures, writes_cached_totals_only_when_they_change)
{
    DocumentStore store;
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft, 10000);
    document->items().first()->setVatBasisPoints(1900);

    DocumentFigures::updateCachedTotals(*document);
    // Saving clears the change flag. Without it, the check after the second update would still see
    // the changes of the first.
    store.context()->save();
    EXPECT_EQ(document->cachedNetMinorUnits(), 10000);
    // 1900 basis points are 19 percent, so 10000 net gains 1900 tax.
    EXPECT_EQ(document->cachedTotalMinorUnits(), 11900);

    DocumentFigures::updateCachedTotals(*document);
    EXPECT_FALSE(document->hasChanges());
}

TEST(DocumentFigures, line_amounts_count_sub_lines_and_saturate)
{
    DocumentStore store;
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft);
    LineItem *line = store.addLine(document, 1000);
    line->setQuantityThousandths(1500);
    LineItem *child = store.context()->insertNew<LineItem>();
    child->setQuantityThousandths(333);
    child->setUnitPriceMinorUnits(5);
    child->setParent(line);

    EXPECT_EQ(DocumentFigures::amount(*line), 1500);
    // The child is rounded before it is added: 0.333 times 5 is 1.665, so 2, and 1500 + 2 = 1502.
    EXPECT_EQ(DocumentFigures::amountWithChildren(*line), 1502) << "1.665 rounds to 2";

    // One whole unit at the largest price already fills int64_t, so adding the parent's 1500 must
    // saturate.
    child->setQuantityThousandths(1000);
    child->setUnitPriceMinorUnits(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(DocumentFigures::amountWithChildren(*line), std::numeric_limits<int64_t>::max());
}

TEST(DocumentFigures, reads_any_discount_code_but_one_as_a_percentage)
{
    DocumentStore store;
    Discount *discount = store.context()->insertNew<Discount>();

    // Code 1 means a fixed amount; 2 stands for any other code and falls back to percentage.
    discount->setKindRaw(2);
    EXPECT_EQ(DocumentFigures::discountKind(*discount), Totals::DiscountKind::percentage);
    DocumentFigures::setDiscountKind(*discount, Totals::DiscountKind::fixed);
    EXPECT_EQ(discount->kindRaw(), 1);
    EXPECT_EQ(DocumentFigures::discountKind(*discount), Totals::DiscountKind::fixed);
}
