/*
 * Checks the figures of a whole document: line amounts, discounts, fees, tax per rate and the
 * total. Tables pin exact results for rounding, capping, sharing a discount among tax rates and
 * values at the edge of 64 bits. Two further tests draw random input and check rules that must
 * hold whatever the figures are, such as bases adding up to the net and shares adding up to the
 * amount shared.
 */
#include "core/documents/Totals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Totals {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Rates are in basis points, hundredths of a percent, so 1000 takes off 10 percent. The fixed
// amount is left at 0.
Discount percent(int32_t basisPoints)
{
    return {DiscountKind::percentage, basisPoints, 0};
}

Discount fixed(int64_t amount)
{
    return {DiscountKind::fixed, 0, amount};
}

} // namespace

// Has to stand in the namespace of Result itself, because GoogleTest finds it by argument lookup,
// which would not look into the unnamed namespace above.
void PrintTo(const Result &r, std::ostream *os)
{
    *os << "{lines";
    for (int64_t a : r.lineAmounts)
        *os << ' ' << a;
    *os << "; subtotal " << r.subtotal << "; discounts";
    for (int64_t a : r.discountAmounts)
        *os << ' ' << a;
    *os << "; totalDiscount " << r.totalDiscount << "; fees " << r.totalFees << "; net " << r.net
        << "; tax";
    for (const TaxLine &t : r.taxLines)
        *os << " (" << t.basisPoints << ' ' << t.base << ' ' << t.tax << ')';
    *os << "; totalTax " << r.totalTax << "; total " << r.total
        << (r.overflowed ? "; overflowed}" : "}");
}

// ---- Line amounts ----

struct AmountRow
{
    const char *name;
    int64_t quantity;
    int64_t price;
    int64_t expected;
};

class TotalsAmount : public ::testing::TestWithParam<AmountRow>
{
};

// Quantities are thousandths, so the amount is quantity times price over 1000. 1500 times 999
// gives 1498.5 and becomes 1499, and the negative case mirrors it with -1499.
TEST_P(TotalsAmount, rounds_once_half_away_from_zero_and_pins)
{
    const AmountRow &row = GetParam();

    EXPECT_EQ(amount(row.quantity, row.price), row.expected);
}

// In the last three rows the result itself is beyond 64 bits, not just the product, so it stops at
// the limit of matching sign. Two negative factors therefore end at the maximum.
INSTANTIATE_TEST_SUITE_P(Table, TotalsAmount,
    ::testing::Values(AmountRow {"half_rounds_up", 1500, 999, 1499},
        AmountRow {"negative_half_rounds_down", -1500, 999, -1499},
        AmountRow {"exact_half_of_one", 500, 1, 1}, AmountRow {"below_half_of_one", 499, 1, 0},
        AmountRow {"negative_half_of_one", -500, 1, -1},
        AmountRow {"too_large_pins_to_max", kMax, 2'000'000, kMax},
        AmountRow {"too_small_pins_to_min", kMax, -2'000'000, kMin},
        AmountRow {"two_minimums_pin_to_max", kMin, kMin, kMax}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Whole documents ----

struct WholeDocumentRow
{
    const char *name;
    // Each line holds a quantity, a price and a tax rate. A quantity of 0 still leaves a tax line
    // with base 0 for its rate, while a price of 0 leaves none.
    QList<Line> lines;
    // Percentages are each taken from the full subtotal, so two of 10 percent on 10000 give 1000
    // twice. Discounts above a subtotal that is not negative are cut from the last one back: 6000
    // and 7000 against 10000 become 6000 and 4000.
    QList<Discount> discounts;
    // A fee joins the base of its own rate after the discounts: 10000 less 10 percent plus a fee
    // of 500 is taxed on 9500.
    QList<Fee> fees;
    // Puts the whole net on a single tax line of rate 0, whatever rates the lines and fees carry.
    bool taxExempt;
    // In order: line amounts, subtotal, discount amounts, their sum, fees, net, tax lines as rate,
    // base and tax, total tax, total and the overflow flag. A row that omits the flag expects its
    // default.
    Result expected;
};

class TotalsCalculate : public ::testing::TestWithParam<WholeDocumentRow>
{
};

TEST_P(TotalsCalculate, gives_expected_figures)
{
    const WholeDocumentRow &row = GetParam();

    const Result result = calculate(row.lines, row.discounts, row.fees, row.taxExempt);

    EXPECT_EQ(result, row.expected);
}

// Take the fixed discount of 1000 on 10000 at 19 percent and 5000 at 7 percent. The exact shares
// are 666.67 and 333.33, and the leftover unit goes to the larger remainder, giving 667 and 333.
// The bases are then 9333 and 4667, with taxes of 1773 and 327. Near the 64-bit limit a figure
// that does not fit is pinned and the result flagged, but a total of exactly the maximum is not an
// overflow.
static const WholeDocumentRow kDocuments[] = {
    {"empty_document", {}, {}, {}, false, {}},
    {"percentages_never_compound", {{1000, 10000, 1900}}, {percent(1000), percent(1000)}, {}, false,
        {{10000}, 10000, {1000, 1000}, 2000, 0, 8000, {{1900, 8000, 1520}}, 1520, 9520}},
    {"percentage_rounds_half_away", {{1000, 999, 0}}, {percent(1250)}, {}, false,
        {{999}, 999, {125}, 125, 0, 874, {{0, 874, 0}}, 0, 874}},
    {"fixed_discount_shared_by_largest_remainder", {{1000, 10000, 1900}, {1000, 5000, 700}},
        {fixed(1000)}, {}, false,
        {{10000, 5000}, 15000, {1000}, 1000, 0, 14000, {{700, 4667, 327}, {1900, 9333, 1773}}, 2100,
            16100}},
    {"equal_remainders_favour_lower_rate", {{1000, 100, 1900}, {1000, 100, 700}}, {fixed(1)}, {},
        false, {{100, 100}, 200, {1}, 1, 0, 199, {{700, 99, 7}, {1900, 100, 19}}, 26, 225}},
    {"excess_taken_from_last_discount", {{1000, 10000, 1900}}, {fixed(6000), fixed(7000)},
        {{300, 700}}, false,
        {{10000}, 10000, {6000, 4000}, 10000, 300, 300, {{700, 300, 21}, {1900, 0, 0}}, 21, 321}},
    {"negative_discount_met_while_capping_is_zeroed", {{1000, 1000, 0}},
        {fixed(800), fixed(500), fixed(-100)}, {}, false,
        {{1000}, 1000, {800, 200, 0}, 1000, 0, 0, {{0, 0, 0}}, 0, 0}},
    {"fee_is_never_reduced_by_discount", {{1000, 10000, 1900}}, {percent(1000)}, {{500, 1900}},
        false, {{10000}, 10000, {1000}, 1000, 500, 9500, {{1900, 9500, 1805}}, 1805, 11305}},
    {"tax_exempt_gives_one_zero_rate_line", {{1000, 10000, 1900}, {1000, 5000, 700}}, {},
        {{200, 1900}}, true, {{10000, 5000}, 15000, {}, 0, 200, 15200, {{0, 15200, 0}}, 0, 15200}},
    {"zero_quantity_keeps_its_rate", {{0, 1000, 1900}}, {}, {}, false,
        {{0}, 0, {}, 0, 0, 0, {{1900, 0, 0}}, 0, 0}},
    {"zero_price_drops_its_rate", {{1000, 0, 1900}, {1000, 100, 700}}, {}, {{0, 2000}}, false,
        {{0, 100}, 100, {}, 0, 0, 100, {{700, 100, 7}}, 7, 107}},
    {"negative_base_rounds_tax_away_from_zero", {{1000, -250, 1900}}, {}, {}, false,
        {{-250}, -250, {}, 0, 0, -250, {{1900, -250, -48}}, -48, -298}},
    {"negative_subtotal_is_not_capped", {{1000, -1000, 0}}, {fixed(300)}, {}, false,
        {{-1000}, -1000, {300}, 300, 0, -1300, {{0, -1300, 0}}, 0, -1300}},
    {"discount_without_lines_is_capped_to_zero", {}, {fixed(500)}, {}, false,
        {{}, 0, {0}, 0, 0, 0, {}, 0, 0}},
    {"negative_discount_on_zero_subtotal_is_not_shared", {{0, 1000, 1900}}, {fixed(-500)}, {},
        false, {{0}, 0, {-500}, -500, 0, 500, {{1900, 0, 0}}, 0, 500}},
    {"overflowing_figures_pin_and_oversized_percentages_count_as_zero",
        {{kMax, 2'000'000, 1900}, {1000, 1, 1900}}, {percent(20000)}, {}, false,
        {{kMax, 1}, kMax, {0}, 0, 0, kMax, {{1900, kMax, 1752440687002407403}}, 1752440687002407403,
            kMax, true}},
    {"a_line_that_fits_with_tax_that_does_not_says_so", {{999'999'999'000, 9'000'000'000, 700}}, {},
        {}, false,
        {{8'999'999'991'000'000'000}, 8'999'999'991'000'000'000, {}, 0, 0,
            8'999'999'991'000'000'000, {{700, 8'999'999'991'000'000'000, 629'999'999'370'000'000}},
            629'999'999'370'000'000, kMax, true}},
    {"the_largest_figures_that_add_up", {{1000, kMax - 1000, 0}}, {}, {{1000, 0}}, false,
        {{kMax - 1000}, kMax - 1000, {}, 0, 1000, kMax, {{0, kMax, 0}}, 0, kMax, false}},
};

INSTANTIATE_TEST_SUITE_P(Table, TotalsCalculate, ::testing::ValuesIn(kDocuments),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Sharing ----

struct ShareRow
{
    const char *name;
    int64_t amount;
    // Pairs of a key, here a tax rate, and a value that may be negative.
    QList<Part> parts;
    // The sum of the part values, worked out by the caller and passed in.
    int64_t total;
    QMap<int32_t, int64_t> expected;
};

class TotalsShare : public ::testing::TestWithParam<ShareRow>
{
};

// Each part first gets its share cut toward zero; what is then missing is handed out in single
// units, by largest remainder and on a tie to the lower key.
TEST_P(TotalsShare, hands_out_the_leftover_by_largest_remainder)
{
    const ShareRow &row = GetParam();

    EXPECT_EQ(share(row.amount, row.parts, row.total), row.expected);
}

// In the three-way split each part gets 33 of 100, and the one left over goes to key 0. For -1
// over two equal parts both halves are cut to 0, so the leftover is -1 and lands on key 700. A
// total of 0 gives an empty map, as there is no proportion to share by.
INSTANTIATE_TEST_SUITE_P(Table, TotalsShare,
    ::testing::Values(ShareRow {"zero_total_gives_nothing", 100, {{0, 5}, {700, -5}}, 0, {}},
        ShareRow {"larger_remainder_wins", 1000, {{700, 5000}, {1900, 10000}}, 15000,
            {{700, 333}, {1900, 667}}},
        ShareRow {"ties_go_to_lower_key", 1, {{1900, 50}, {700, 50}}, 100, {{700, 1}, {1900, 0}}},
        ShareRow {"negative_amount_rounds_toward_zero_first", -1, {{700, 50}, {1900, 50}}, 100,
            {{700, -1}, {1900, 0}}},
        ShareRow {"three_way_split", 100, {{0, 1}, {700, 1}, {1900, 1}}, 3,
            {{0, 34}, {700, 33}, {1900, 33}}},
        ShareRow {"mixed_signs_negative_total", -10, {{0, 300}, {1900, -400}}, -100,
            {{0, 30}, {1900, -40}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Invariants over many random documents ----

TEST(TotalsInvariants, hold_for_random_documents)
{
    // A fixed seed repeats the same documents on each run with the same standard library, so the
    // round number in a failure message is enough to find the case again.
    std::mt19937_64 rng(20250315);
    const int32_t rates[] = {0, 550, 700, 1000, 1900, 2000};
    // Both bounds are included, so 0 to 5 reaches each of the six rates.
    auto pick = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(rng);
    };

    for (int round = 0; round < 5000; ++round) {
        QList<Line> lines;
        // The count is drawn once, as the loop starts. Negative quantities and prices are
        // included, so subtotals below zero occur. The ranges are small enough that the plain sums
        // further down cannot overflow.
        for (int64_t i = pick(0, 8); i > 0; --i)
            lines.append({pick(-2000, 250'000), pick(-50'000, 5'000'000), rates[pick(0, 5)]});
        QList<Discount> discounts;
        // Percentages run from -10 to 120 percent, so values outside the usual range are tried
        // too.
        for (int64_t i = pick(0, 3); i > 0; --i)
            discounts.append(pick(0, 1) ? percent(int32_t(pick(-1000, 12000)))
                                        : fixed(pick(-100'000, 3'000'000)));
        QList<Fee> fees;
        for (int64_t i = pick(0, 2); i > 0; --i)
            fees.append({pick(-1000, 200'000), rates[pick(0, 5)]});
        const bool taxExempt = pick(0, 9) == 0;
        SCOPED_TRACE(round);

        const Result r = calculate(lines, discounts, fees, taxExempt);

        ASSERT_EQ(r.lineAmounts.size(), lines.size());
        ASSERT_EQ(r.discountAmounts.size(), discounts.size());
        int64_t sum = 0;
        for (int64_t a : r.lineAmounts)
            sum += a;
        EXPECT_EQ(r.subtotal, sum);
        sum = 0;
        for (int64_t a : r.discountAmounts)
            sum += a;
        EXPECT_EQ(r.totalDiscount, sum);
        // The cap holds only from a subtotal of 0 up: a fixed discount of 300 on -1000 stays 300.
        if (r.subtotal >= 0) {
            EXPECT_LE(r.totalDiscount, r.subtotal);
        }
        sum = 0;
        for (const Fee &f : fees)
            sum += f.amountMinorUnits;
        EXPECT_EQ(r.totalFees, sum);
        EXPECT_EQ(r.net, r.subtotal - r.totalDiscount + r.totalFees);
        int64_t bases = 0;
        int64_t taxes = 0;
        for (qsizetype i = 0; i < r.taxLines.size(); ++i) {
            if (i > 0) {
                // Strictly rising rates also mean that no rate has two tax lines. Together with
                // the check for exempt documents, this leaves those with one line at most.
                EXPECT_LT(r.taxLines[i - 1].basisPoints, r.taxLines[i].basisPoints);
            }
            if (taxExempt) {
                EXPECT_EQ(r.taxLines[i].basisPoints, 0);
            }
            bases += r.taxLines[i].base;
            taxes += r.taxLines[i].tax;
        }
        // With a subtotal of 0 a discount cannot be shared among the rates. A discount of -500
        // then gives a net of 500 while the base stays 0, so the sums may differ.
        if (r.subtotal != 0) {
            EXPECT_EQ(bases, r.net);
        }
        EXPECT_EQ(r.totalTax, taxes);
        EXPECT_EQ(r.total, r.net + r.totalTax);
    }
}

TEST(TotalsInvariants, shares_add_up_and_stay_within_one_unit_of_exact)
{
    std::mt19937_64 rng(7);
    auto pick = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(rng);
    };

    for (int round = 0; round < 5000; ++round) {
        QList<Part> parts;
        int64_t total = 0;
        // The count is drawn once in the loop header, and the keys are multiples of 100, so none
        // occurs twice.
        for (int32_t key = 0, n = int32_t(pick(1, 6)); key < n; ++key) {
            // Values below zero are allowed, so the total can turn out negative or even 0.
            const int64_t value = pick(-1'000'000, 10'000'000);
            parts.append({key * 100, value});
            total += value;
        }
        const int64_t amount = pick(-5'000'000, 5'000'000);
        SCOPED_TRACE(round);

        const QMap<int32_t, int64_t> shares = share(amount, parts, total);

        if (total == 0) {
            EXPECT_TRUE(shares.isEmpty());
            continue;
        }
        int64_t sum = 0;
        for (const auto &[key, value] : parts) {
            // Small inputs keep these products well inside 64 bits.
            const int64_t deviation = shares.value(key) * total - amount * value;
            // Both sides are multiplied by the total to avoid a division, so a deviation below the
            // total means less than one unit. For 333 as the share of 5000 in 15000 when sharing
            // 1000, it is -5000 against 15000, a third of a unit.
            EXPECT_LT(std::llabs(deviation), std::llabs(total)) << "key " << key;
            sum += shares.value(key);
        }
        // Nothing may be lost to rounding, otherwise the tax bases would no longer add up to the
        // net.
        EXPECT_EQ(sum, amount);
    }
}

} // namespace Totals
