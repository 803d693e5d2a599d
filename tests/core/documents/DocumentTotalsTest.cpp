/*
 * Checks how a stored document is turned into totals: the order its lines are read in, and how its
 * discounts, fees and tax exemption reach the calculation. Each test builds objects in the
 * fixture's context, attaches them to one shared document and compares the outcome with figures
 * given by hand or with a direct Totals::calculate call.
 */
#include "core/documents/DocumentTotals.h"

#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

class DocumentTotalsTest : public ::testing::Test
{
protected:
    // A sub-line is attached to its parent only; the document must find it through that parent.
    LineItem *addLine(int32_t sortIndex, int64_t price, int32_t rate, LineItem *parent = nullptr)
    {
        LineItem *line = context()->insertNew<LineItem>();
        line->setSortIndex(sortIndex);
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(price);
        line->setVatBasisPoints(rate);
        if (parent)
            line->setParent(parent);
        else
            line->setDocument(document);
        return line;
    }

    Discount *addDiscount(int32_t sortIndex, qint16 kindRaw, int32_t basisPoints, int64_t amount)
    {
        Discount *discount = context()->insertNew<Discount>();
        discount->setSortIndex(sortIndex);
        discount->setKindRaw(kindRaw);
        discount->setBasisPoints(basisPoints);
        discount->setAmountMinorUnits(amount);
        discount->setDocument(document);
        return discount;
    }

    Context *context() const { return store.context(); }

    // The store must be declared before the document, whose initializer already uses its context.
    DocumentStore store;
    Document *document = context()->insertNew<Document>();
};

TEST_F(DocumentTotalsTest, lines_follow_print_order_with_sub_lines_under_their_parent)
{
    LineItem *second = addLine(2, 200, 1900);
    LineItem *first = addLine(1, 100, 1900);
    LineItem *childB = addLine(5, 120, 700, first);
    LineItem *childA = addLine(3, 110, 700, first);
    // Index 0 would put this line first if deleted lines were still read.
    LineItem *deleted = addLine(0, 999, 0);
    context()->deleteObject(deleted);

    const QList<LineItem *> lines = document->linesInOrder();

    // childA has index 3 and still precedes second with index 2, because sub-lines are sorted
    // within their parent.
    EXPECT_EQ(lines, (QList<LineItem *> {first, childA, childB, second}));
    EXPECT_EQ(
        DocumentTotals::calculate(*document).lineAmounts, (QList<int64_t> {100, 110, 120, 200}));
}

TEST_F(DocumentTotalsTest, reads_discounts_fees_and_exemption_in_sort_order)
{
    addLine(0, 10000, 1900);
    addDiscount(2, 1, 0, 500); // fixed
    addDiscount(1, 0, 1000, 77); // percentage: the amount is ignored
    addDiscount(3, 9, 500, 4000); // unknown kinds are percentages
    Fee *fee = context()->insertNew<Fee>();
    fee->setAmountMinorUnits(300);
    fee->setVatBasisPoints(700);
    fee->setDocument(document);

    const Totals::Result taxed = DocumentTotals::calculate(*document);
    document->setTaxExempt(true);
    const Totals::Result exempt = DocumentTotals::calculate(*document);

    EXPECT_EQ(taxed,
        Totals::calculate({{1000, 10000, 1900}},
            {{Totals::DiscountKind::percentage, 1000, 77}, {Totals::DiscountKind::fixed, 0, 500},
                {Totals::DiscountKind::percentage, 500, 4000}},
            {{300, 700}}, false));
    // Both percentages apply to the full 10000: 5% gives 500, not 425 of the 8500 left after the
    // earlier discounts.
    EXPECT_EQ(taxed.discountAmounts, (QList<int64_t> {1000, 500, 500}));
    // 10000 - 2000 in discounts + 300 in fees = 8300, in one untaxed line.
    EXPECT_EQ(exempt.taxLines, (QList<Totals::TaxLine> {{0, 8300, 0}}));
}
