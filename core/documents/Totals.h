#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMap>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// The one calculation of a document's money figures. Everything is in minor
// units of the document's single currency, rates in basis points and
// quantities in thousandths. Products are formed exactly in 128 bits and
// rounded once, half away from zero. Sums that leave the 64-bit range are
// pinned to the limit of their sign and the result says so; nothing here fails.
namespace Totals {

struct Line
{
    int64_t quantityThousandths = 0;
    int64_t unitPriceMinorUnits = 0;
    int32_t vatBasisPoints = 0;

    bool operator==(const Line &) const = default;
};

enum class DiscountKind : int16_t { percentage = 0, fixed = 1 };

inline constexpr std::array<DiscountKind, 2> allDiscountKinds
    = {DiscountKind::percentage, DiscountKind::fixed};

[[nodiscard]] std::optional<DiscountKind> discountKindFromRaw(int16_t raw);
[[nodiscard]] constexpr int16_t rawValue(DiscountKind kind)
{
    return static_cast<int16_t>(kind);
}

struct Discount
{
    DiscountKind kind = DiscountKind::percentage;
    // Counts for a percentage discount only.
    int32_t basisPoints = 0;
    // Counts for a fixed discount only; a negative amount is a surcharge.
    int64_t amountMinorUnits = 0;

    bool operator==(const Discount &) const = default;
};

struct Fee
{
    int64_t amountMinorUnits = 0;
    int32_t vatBasisPoints = 0;

    bool operator==(const Fee &) const = default;
};

struct TaxLine
{
    int32_t basisPoints = 0;
    int64_t base = 0;
    int64_t tax = 0;

    bool operator==(const TaxLine &) const = default;
};

struct Result
{
    QList<int64_t> lineAmounts;
    int64_t subtotal = 0;
    QList<int64_t> discountAmounts;
    int64_t totalDiscount = 0;
    int64_t totalFees = 0;
    int64_t net = 0;
    // Ascending by rate, one line per rate at most.
    QList<TaxLine> taxLines;
    int64_t totalTax = 0;
    int64_t total = 0;
    // Some figure left the 64-bit range and was pinned: the figures don't add up. Editors and
    // tools refuse a change that gets here.
    bool overflowed = false;

    bool operator==(const Result &) const = default;
};

// A (key, value) pair for share(): the key is a VAT rate in basis points.
using Part = std::pair<int32_t, int64_t>;

[[nodiscard]] Result calculate(const QList<Line> &lines, const QList<Discount> &discounts,
    const QList<Fee> &fees, bool taxExempt);

// quantity × unit price / 1000, rounded half away from zero, pinned to the
// 64-bit limit of its sign when it does not fit.
[[nodiscard]] int64_t amount(int64_t quantityThousandths, int64_t unitPriceMinorUnits);
// Whether that amount fits without pinning.
[[nodiscard]] bool amountFits(int64_t quantityThousandths, int64_t unitPriceMinorUnits);

// Spreads amount across parts in proportion to their values (which add up to
// total) by the largest-remainder rule, so the shares add up to amount
// exactly. Equal remainders favour the smaller key. Empty when total is 0.
[[nodiscard]] QMap<int32_t, int64_t> share(int64_t amount, const QList<Part> &parts, int64_t total);

inline size_t qHash(const Line &line, size_t seed = 0)
{
    return qHashMulti(
        seed, line.quantityThousandths, line.unitPriceMinorUnits, line.vatBasisPoints);
}

inline size_t qHash(const Discount &discount, size_t seed = 0)
{
    return qHashMulti(
        seed, rawValue(discount.kind), discount.basisPoints, discount.amountMinorUnits);
}

inline size_t qHash(const Fee &fee, size_t seed = 0)
{
    return qHashMulti(seed, fee.amountMinorUnits, fee.vatBasisPoints);
}

inline size_t qHash(const TaxLine &line, size_t seed = 0)
{
    return qHashMulti(seed, line.basisPoints, line.base, line.tax);
}

inline size_t qHash(const Result &result, size_t seed = 0)
{
    return qHashMulti(seed, result.lineAmounts, result.subtotal, result.discountAmounts,
        result.totalDiscount, result.totalFees, result.net, result.taxLines, result.totalTax,
        result.total, result.overflowed);
}

} // namespace Totals
