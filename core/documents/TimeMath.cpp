/*
 * Turns counts of seconds into billed durations, thousandths of hours, money and clock text.
 * Products are formed in 128 bits, rounded and divided by 3600 in perHour, and pinned to 64 bits
 * only at the end, so no step on the way overflows. billedSeconds joins an entry's duration to
 * roundUp. No state is kept between calls.
 */
#include "core/documents/TimeMath.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/TimeEntry.h"

#include <QChar>

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Int128;

constexpr int64_t secondsPerHour = 3600;

int64_t pinnedToRange(Int128 value)
{
    if (value > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// value / 3600 to the nearest whole, halves away from zero. Adding 1800 alone
// before the truncating division would make an exact negative product one unit
// too small (an hour at -8000 would give -7999).
int64_t perHour(Int128 value)
{
    const Int128 half = secondsPerHour / 2;
    return pinnedToRange((value < 0 ? value - half : value + half) / secondsPerHour);
}

QString twoDigits(int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace TimeMath {

int64_t roundUp(int64_t seconds, int64_t minutes)
{
    if (seconds < 0)
        return 0;
    if (minutes < 1 || seconds < 1)
        return seconds;
    // Widened first, since both minutes * 60 and the sum below can pass the 64-bit range.
    const Int128 step = static_cast<Int128>(minutes) * 60;
    // Adding step - 1 before the truncating division completes a step already begun: at 1 minute,
    // 61 s gives (61 + 59) / 60 * 60 = 120, while 60 s stays 60.
    return pinnedToRange((seconds + step - 1) / step * step);
}

int64_t thousandthsOfHours(int64_t seconds)
{
    return perHour(static_cast<Int128>(std::max<int64_t>(seconds, 0)) * 1000);
}

int64_t amount(int64_t seconds, int64_t hourlyRate)
{
    return perHour(static_cast<Int128>(std::max<int64_t>(seconds, 0)) * hourlyRate);
}

QString clock(int64_t seconds)
{
    const int64_t s = std::max<int64_t>(seconds, 0);
    // 3725 s gives 1, 62 % 60 = 2 and 5, shown as 1:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(QString::number(s / 3600), twoDigits(s / 60 % 60), twoDigits(s % 60));
}

QString hoursAndMinutes(int64_t seconds)
{
    const int64_t s = std::max<int64_t>(seconds, 0);
    return QStringLiteral("%1:%2").arg(QString::number(s / 3600), twoDigits(s / 60 % 60));
}

int64_t billedSeconds(const TimeEntry &entry, int64_t roundingMinutes, const QDateTime &now)
{
    return roundUp(entry.duration(now), roundingMinutes);
}

int64_t hourlyRate(const Client *client, const Business &business)
{
    if (client && client->hourlyRateMinorUnits() >= 1)
        return client->hourlyRateMinorUnits();
    return business.hourlyRateMinorUnits();
}

} // namespace TimeMath
