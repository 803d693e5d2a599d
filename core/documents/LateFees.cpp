/*
 * Works out the late fee for a reminder level from the business's settings, which are stored as
 * raw values and turned into enums on reading. A raw value that matches no enum falls back to no
 * fee, or to the second level for the start.
 */
#include "core/documents/LateFees.h"

#include "core/model/Business.h"

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Int128;

} // namespace

namespace LateFees {

LateFeeKind kind(const Business &business)
{
    return lateFeeKindFromRawValue(business.lateFeeKindRaw()).value_or(LateFeeKind::none);
}

void setKind(Business &business, LateFeeKind kind)
{
    business.setLateFeeKindRaw(rawValue(kind));
}

ReminderLevel startLevel(const Business &business)
{
    return reminderLevelFromRawValue(business.lateFeeFromLevel()).value_or(ReminderLevel::second);
}

void setStartLevel(Business &business, ReminderLevel level)
{
    business.setLateFeeFromLevel(rawValue(level));
}

int64_t lateFee(const Business &business, ReminderLevel level, int64_t amountDueMinorUnits,
    const QString &currencyCode)
{
    if (rawValue(level) < rawValue(startLevel(business)) || amountDueMinorUnits < 1)
        return 0;
    switch (kind(business)) {
    case LateFeeKind::percentage: {
        const int64_t basisPoints = std::max<int64_t>(business.lateFeeBasisPoints(), 0);
        // Adding 5000 before the division rounds half up: 12,345 at 250 basis points gives
        // 3,091,250 / 10,000, so 309. The product is taken in 128 bits because it can exceed 64.
        const Int128 fee = (Int128(amountDueMinorUnits) * basisPoints + 5000) / 10000;
        // Basis points above 100 % of a huge amount could leave the 64-bit range.
        return fee > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max()
                                                         : int64_t(fee);
    }
    case LateFeeKind::fixed:
        // The fixed amount is never converted, so a currency other than the business's gets no
        // fee; letter case is ignored.
        if (currencyCode.toUpper() != business.currencyCode().toUpper())
            return 0;
        return std::max<int64_t>(business.lateFeeMinorUnits(), 0);
    case LateFeeKind::none:
        break;
    }
    return 0;
}

} // namespace LateFees
