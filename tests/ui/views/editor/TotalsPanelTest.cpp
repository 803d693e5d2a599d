/*
 * Checks the lines the totals panel builds from a document and its totals. Each table row arranges
 * an invoice with a single line of €100.00, and shown() flattens the result into text to compare
 * with the row's list. The lines come from a static function, so no panel has to be created. A
 * last test passes totals that lack an amount for one of the document's discounts.
 */
#include "ui/views/editor/TotalsPanel.h"

#include "tests/ui/views/editor/EditorTesting.h"

#include "core/model/Discount.h"
#include "core/model/Fee.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixed, so that amounts read "€100.00" whatever the locale of the machine.
const QLocale kTotalsPanelUS(QLocale::English, QLocale::UnitedStates);

// What the panel shows, a line as "title | amount", a divider as "--".
QStringList shown(const QList<TotalsPanel::Line> &lines)
{
    QStringList result;
    for (const TotalsPanel::Line &line : lines) {
        switch (line.kind) {
        case TotalsPanel::Line::Kind::divider:
            result.append(QStringLiteral("--"));
            break;
        case TotalsPanel::Line::Kind::note:
            result.append(line.title);
            break;
        // A figure and a total come out in the same form, so the expected lists do not tell these
        // two kinds apart.
        case TotalsPanel::Line::Kind::figure:
        case TotalsPanel::Line::Kind::total:
            result.append(line.title + QStringLiteral(" | ") + line.amount);
            break;
        }
    }
    return result;
}

// Adds a discount with both values set, whichever kind it is. Basis points are hundredths of a
// percent, so 1000 is 10%; `amount` is in minor units, so 500 is €5.00.
Discount *discount(OpenInvoice &open, Totals::DiscountKind kind, const QString &title,
    qint32 basisPoints, qint64 amount = 0)
{
    Discount *made = open.session->addDiscount(kind);
    made->setTitle(title);
    made->setBasisPoints(basisPoints);
    made->setAmountMinorUnits(amount);
    return made;
}

struct PanelRow
{
    const char *name;
    std::function<void(OpenInvoice &)> arrange;
    QStringList lines;
};

// GoogleTest finds this function by argument type and uses it to print a parameter, so a failure
// shows the row's name instead of raw bytes.
void PrintTo(const PanelRow &row, std::ostream *out)
{
    *out << row.name;
}

const PanelRow kPanelRows[] = {
    {"nothing_added_has_no_net", [](OpenInvoice &) {},
        {"Subtotal | €100.00", "VAT 19% on €100.00 | €19.00", "--", "Total | €119.00"}},
    {"a_zero_percent_discount_has_no_net",
        [](OpenInvoice &open) {
            // The discount is listed even at zero, but it leaves the €100.00 unchanged, so no net
            // line follows.
            discount(open, Totals::DiscountKind::percentage, QString(), 0);
        },
        {"Subtotal | €100.00", "Discount 0% | €0.00", "VAT 19% on €100.00 | €19.00", "--",
            "Total | €119.00"}},
    {"discount_titles",
        [](OpenInvoice &open) {
            // Both percentages are taken from the full €100.00, not one after the other: €10.00
            // and €2.00, and with the fixed €5.00 the net is €83.00. 19% of that is €15.77, which
            // makes €98.77. The 5000 basis points on the fixed discount must have no effect.
            discount(open, Totals::DiscountKind::percentage, QString(), 1000);
            discount(open, Totals::DiscountKind::percentage, QStringLiteral("Early payment"), 200);
            discount(
                open, Totals::DiscountKind::fixed, QStringLiteral("Loyalty"), 5000, 500);
        },
        {"Subtotal | €100.00", "Discount 10% | -€10.00", "Early payment 2% | -€2.00",
            "Loyalty | -€5.00", "--", "Net | €83.00", "VAT 19% on €83.00 | €15.77", "--",
            "Total | €98.77"}},
    {"an_untitled_fee_reads_fee",
        [](OpenInvoice &open) { open.session->addFee()->setAmountMinorUnits(500); },
        {"Subtotal | €100.00", "Fee | €5.00", "--", "Net | €105.00",
            "VAT 19% on €105.00 | €19.95", "--", "Total | €124.95"}},
    {"exempt_shows_no_vat_and_no_tax_lines",
        [](OpenInvoice &open) { open.session->setTaxExempt(true); },
        {"Subtotal | €100.00", "No VAT", "--", "Total | €100.00"}},
};

class TotalsPanelLines : public ::testing::TestWithParam<PanelRow>
{
};

} // namespace

TEST_P(TotalsPanelLines, show_the_documents_figures)
{
    OpenInvoice open;
    // 10000 minor units are the €100.00 each expected list starts from.
    open.line()->setUnitPriceMinorUnits(10000);
    GetParam().arrange(open);

    const QList<TotalsPanel::Line> lines = TotalsPanel::lines(
        *open.document(), open.session->totals(), QStringLiteral("VAT"), kTotalsPanelUS);

    EXPECT_EQ(shown(lines), GetParam().lines);
}

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TotalsPanelLines, ::testing::ValuesIn(kPanelRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TotalsPanel, shows_a_missing_discount_amount_as_zero)
{
    OpenInvoice open;
    discount(open, Totals::DiscountKind::fixed, QStringLiteral("Late"), 0, 700);
    Totals::Result totals = open.session->totals();
    // Leaves the discount without a matching amount. The panel must then show zero, neither
    // reading past the end of the list nor falling back to the discount's own 700.
    totals.discountAmounts.clear();

    const QList<TotalsPanel::Line> lines
        = TotalsPanel::lines(*open.document(), totals, QStringLiteral("VAT"), kTotalsPanelUS);

    EXPECT_EQ(shown(lines).at(1), QStringLiteral("Late | €0.00"));
}
