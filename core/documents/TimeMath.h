#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

class Business;
class Client;
class TimeEntry;

// Integer arithmetic on whole seconds shared by every time screen. Conversions to
// thousandths of hours and to money round to the nearest unit, halves away from
// zero. Results that leave the 64-bit range are pinned to its limits.
namespace TimeMath {

// The rounding steps, in minutes, that the settings offer; 0 is no rounding.
inline constexpr std::array<int16_t, 7> roundingChoices = {0, 5, 6, 10, 15, 30, 60};

// Seconds rounded up to a whole multiple of the step; a step below 1 leaves them
// as they are. Negative seconds give 0.
[[nodiscard]] int64_t roundUp(int64_t seconds, int64_t minutes);

// The nearest thousandth of an hour (a quantity), halves up; negative seconds
// count as 0.
[[nodiscard]] int64_t thousandthsOfHours(int64_t seconds);

// Seconds at an hourly rate in minor units, to the nearest minor unit, halves
// away from zero (up for the usual non-negative rate). Negative seconds count as 0.
[[nodiscard]] int64_t amount(int64_t seconds, int64_t hourlyRate);

// "h:mm:ss", hours neither padded nor limited to 24; negative seconds show as 0.
[[nodiscard]] QString clock(int64_t seconds);

// "h:mm"; the seconds are dropped, not rounded.
[[nodiscard]] QString hoursAndMinutes(int64_t seconds);

// The entry's duration up to `now`, rounded up to the step.
[[nodiscard]] int64_t billedSeconds(
    const TimeEntry &entry, int64_t roundingMinutes, const QDateTime &now);

// The rate that applies to a client's time: its own when it has one of 1 or
// more, otherwise the business's (also without a client).
[[nodiscard]] int64_t hourlyRate(const Client *client, const Business &business);

} // namespace TimeMath
