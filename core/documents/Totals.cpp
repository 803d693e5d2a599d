/*
 * Computes line amounts, discounts, fees, tax per rate and the totals of one document. calculate
 * drives the rest: it gathers line amounts into one taxable base per rate, lets share spread the
 * discount over those bases, adds fees and then taxes each base once. The helpers work in 128 bits
 * and only narrow at the end, by pinning or by giving 0. Because a narrowed figure looks like a
 * normal one, calculate tests for overflow separately and records it in the result.
 */
#include "core/documents/Totals.h"

#include "core/model/Saturating.h"

#include <algorithm>
#include <limits>
#include <map>

namespace Totals {

namespace {

// __extension__ keeps -Wpedantic quiet about the GCC 128-bit type.
__extension__ typedef __int128 Int128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

bool fits(Int128 value)
{
    return value >= kMin && value <= kMax;
}

int64_t pinned(Int128 value)
{
    if (value > kMax)
        return kMax;
    if (value < kMin)
        return kMin;
    return static_cast<int64_t>(value);
}

Int128 absolute(Int128 value)
{
    return value < 0 ? -value : value;
}

// numerator / denominator rounded half away from zero; the numerator is a
// product of two 64-bit values, so doubling the remainder cannot overflow.
Int128 divideRounded(Int128 numerator, Int128 denominator)
{
    Int128 quotient = numerator / denominator;
    const Int128 remainder = numerator % denominator;
    // The operands' signs choose the direction because a quotient of 0 has none. -5 / 2 truncates
    // to -2 with remainder -1; doubled, that reaches 2, so the result is -3. -1 / 2 likewise goes
    // from 0 to -1.
    if (2 * absolute(remainder) >= absolute(denominator))
        quotient += ((numerator < 0) == (denominator < 0)) ? 1 : -1;
    return quotient;
}

Int128 divideFloor(Int128 numerator, Int128 denominator)
{
    Int128 quotient = numerator / denominator;
    // Division truncates towards zero, so only an inexact negative quotient has to move: -7 / 2
    // goes from -3 to -4, while 7 / 2 stays 3.
    if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

Int128 divideCeiling(Int128 numerator, Int128 denominator)
{
    Int128 quotient = numerator / denominator;
    // The mirror case: only an inexact positive quotient is too low, so 7 / 2 goes from 3 to 4 and
    // -7 / 2 stays -3.
    if (numerator % denominator != 0 && ((numerator < 0) == (denominator < 0)))
        ++quotient;
    return quotient;
}

// value × basis points / 10000, or 0 when the rounded result does not fit.
int64_t ofBasisPoints(int64_t value, int32_t basisPoints)
{
    const Int128 result = divideRounded(Int128(value) * basisPoints, 10000);
    return fits(result) ? static_cast<int64_t>(result) : 0;
}

} // namespace

// Switches instead of casting, so a number without a kind gives no value rather than an enum value
// that no branch expects.
std::optional<DiscountKind> discountKindFromRaw(int16_t raw)
{
    switch (raw) {
    case 0:
        return DiscountKind::percentage;
    case 1:
        return DiscountKind::fixed;
    default:
        return std::nullopt;
    }
}

int64_t amount(int64_t quantityThousandths, int64_t unitPriceMinorUnits)
{
    const Int128 product = Int128(quantityThousandths) * unitPriceMinorUnits;
    const Int128 rounded = divideRounded(product, 1000);
    if (fits(rounded))
        return static_cast<int64_t>(rounded);
    // The product, not yet rounded or narrowed, still has the true sign and so picks the limit.
    return product >= 0 ? kMax : kMin;
}

// Needed beside amount, whose result can't tell a pinned value from one that is exactly at the
// limit.
bool amountFits(int64_t quantityThousandths, int64_t unitPriceMinorUnits)
{
    return fits(divideRounded(Int128(quantityThousandths) * unitPriceMinorUnits, 1000));
}

QMap<int32_t, int64_t> share(int64_t amount, const QList<Part> &parts, int64_t total)
{
    QMap<int32_t, int64_t> shares;
    if (total == 0)
        return shares;

    struct Entry
    {
        int32_t key;
        Int128 share;
        Int128 remainder; // numerator over |total|, comparable across parts
    };
    std::vector<Entry> entries;
    entries.reserve(parts.size());
    Int128 roundedSum = 0;
    for (const auto &[key, value] : parts) {
        const Int128 numerator = Int128(amount) * value;
        // Rounds towards the side that never overshoots: down for a positive amount, up for a
        // negative one. When the parts add up to total, the leftover then has the sign of amount
        // and is smaller than the number of parts.
        const Int128 rounded
            = amount >= 0 ? divideFloor(numerator, total) : divideCeiling(numerator, total);
        entries.push_back({key, rounded, absolute(numerator - rounded * total)});
        roundedSum += rounded;
    }

    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Orders indexes, not entries, so the shares stay in place while the largest remainders are
    // served first. The key breaks ties, which keeps the result independent of the order of the
    // parts.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (entries[a].remainder != entries[b].remainder)
            return entries[a].remainder > entries[b].remainder;
        return entries[a].key < entries[b].key;
    });

    Int128 leftover = Int128(amount) - roundedSum;
    // Hands out one unit per part. Sharing 1001 over 6000 and 4000 gives 600 remainder 6000 and
    // 400 remainder 4000; the 1 left over goes to the first, making 601 and 400.
    for (const size_t index : order) {
        if (leftover == 0)
            break;
        const int step = leftover > 0 ? 1 : -1;
        entries[index].share += step;
        leftover -= step;
    }

    // Keys are distinct rates in practice; should one repeat, its shares add up.
    for (const Entry &entry : entries)
        shares[entry.key] = Saturating::add(shares.value(entry.key), pinned(entry.share));
    return shares;
}

// The order of the steps matters. The discount is spread while the bases hold only line amounts,
// because share needs parts that add up to the subtotal; fees join afterwards, so no discount
// reduces them. Tax comes last, on the final bases.
Result calculate(const QList<Line> &lines, const QList<Discount> &discounts, const QList<Fee> &fees,
    bool taxExempt)
{
    Result result;
    // Each sum and product as calculated, noting whether it had to be pinned.
    const auto sum = [&result](int64_t a, int64_t b) {
        int64_t exact = 0;
        // Only detects the overflow; the figure itself comes from Saturating::add.
        if (__builtin_add_overflow(a, b, &exact))
            result.overflowed = true;
        return Saturating::add(a, b);
    };
    const auto kept = [&result](Int128 value) {
        if (!fits(value))
            result.overflowed = true;
        return pinned(value);
    };

    // Ordered by rate, so that the tax lines come out ascending.
    std::map<int32_t, int64_t> bases;
    result.lineAmounts.reserve(lines.size());
    for (const Line &line : lines) {
        const int64_t lineAmount = amount(line.quantityThousandths, line.unitPriceMinorUnits);
        if (!amountFits(line.quantityThousandths, line.unitPriceMinorUnits))
            result.overflowed = true;
        result.lineAmounts.append(lineAmount);
        result.subtotal = sum(result.subtotal, lineAmount);
        // An exempt document collects everything under rate 0, so it has one base at most.
        int64_t &base = bases[taxExempt ? 0 : line.vatBasisPoints];
        base = sum(base, lineAmount);
    }

    result.discountAmounts.reserve(discounts.size());
    for (const Discount &discount : discounts) {
        // Each percentage is taken from the full subtotal, not from what earlier discounts left:
        // two of 10 % on 10000 take 1000 each.
        const int64_t discountAmount = discount.kind == DiscountKind::fixed
            ? discount.amountMinorUnits
            : ofBasisPoints(result.subtotal, discount.basisPoints);
        result.discountAmounts.append(discountAmount);
        result.totalDiscount = sum(result.totalDiscount, discountAmount);
    }

    // A document never gives away more than its lines are worth: the excess is
    // taken off the last discounts first.
    if (result.subtotal >= 0 && result.totalDiscount > result.subtotal) {
        Int128 excess = Int128(result.totalDiscount) - result.subtotal;
        for (qsizetype i = result.discountAmounts.size() - 1; i >= 0 && excess > 0; --i) {
            int64_t &discountAmount = result.discountAmounts[i];
            // A surcharge had lowered the total discount, so dropping it makes the excess grow.
            // With a subtotal of 100 and discounts 150 and -20 the excess is 30; clearing the -20
            // makes it 50, and the 150 is cut to 100.
            if (discountAmount < 0) {
                excess += -Int128(discountAmount);
                discountAmount = 0;
                continue;
            }
            const int64_t cut = static_cast<int64_t>(std::min<Int128>(excess, discountAmount));
            discountAmount -= cut;
            excess -= cut;
        }
        result.totalDiscount = result.subtotal;
    }

    if (result.totalDiscount != 0 && result.subtotal != 0) {
        QList<Part> parts;
        parts.reserve(static_cast<qsizetype>(bases.size()));
        for (const auto &[rate, base] : bases)
            parts.append({rate, base});
        const QMap<int32_t, int64_t> shares = share(result.totalDiscount, parts, result.subtotal);
        for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
            int64_t &base = bases[it.key()];
            base = kept(Int128(base) - it.value());
        }
    }

    for (const Fee &fee : fees) {
        result.totalFees = sum(result.totalFees, fee.amountMinorUnits);
        int64_t &base = bases[taxExempt ? 0 : fee.vatBasisPoints];
        base = sum(base, fee.amountMinorUnits);
    }

    for (const auto &[rate, base] : bases) {
        if (base == 0) {
            // An empty base is worth a line only where a priced line asked for
            // the rate (a quantity of 0 still shows its rate on the document).
            const bool pricedLineAtRate
                = !taxExempt && std::any_of(lines.cbegin(), lines.cend(), [rate](const Line &l) {
                      return l.vatBasisPoints == rate && l.unitPriceMinorUnits != 0;
                  });
            if (!pricedLineAtRate)
                continue;
        }
        // Worked out here as well because ofBasisPoints gives 0 for a tax that doesn't fit, which
        // would otherwise pass for a real zero.
        const Int128 exactTax = taxExempt ? 0 : divideRounded(Int128(base) * rate, 10000);
        if (!fits(exactTax))
            result.overflowed = true;
        const int64_t tax = taxExempt ? 0 : ofBasisPoints(base, rate);
        result.taxLines.append({rate, base, tax});
        // Adds the taxes already rounded per rate, so the total matches the tax lines shown.
        result.totalTax = sum(result.totalTax, tax);
    }

    // Formed in 128 bits, so a step that leaves the 64-bit range and comes back isn't pinned.
    result.net = kept(Int128(result.subtotal) - result.totalDiscount + result.totalFees);
    result.total = sum(result.net, result.totalTax);
    return result;
}

} // namespace Totals
