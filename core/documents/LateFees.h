#pragma once

#include "core/model/LateFeeKind.h"
#include "core/model/ReminderLevel.h"

#include <QString>

#include <cstdint>

class Business;

// The business's late-fee rule: which reminder levels carry a fee, and how much.
namespace LateFees {

// 1 is fixed, 2 percentage, anything else none.
[[nodiscard]] LateFeeKind kind(const Business &business);
void setKind(Business &business, LateFeeKind kind);
// 1, 2 or 3; any other stored value reads as `second`.
[[nodiscard]] ReminderLevel startLevel(const Business &business);
void setStartLevel(Business &business, ReminderLevel level);

// The fee a reminder of `level` adds to `amountDueMinorUnits` in `currencyCode`:
// 0 below the start level or with nothing due; a percentage rounds half a minor
// unit up; a fixed fee is in the business's currency and is 0 for any other.
[[nodiscard]] int64_t lateFee(const Business &business, ReminderLevel level,
    int64_t amountDueMinorUnits, const QString &currencyCode);

} // namespace LateFees
