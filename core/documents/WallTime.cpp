/*
 * Converts a date and clock time in a zone to a UTC instant through an ICU calendar. The public
 * functions share one helper and differ in which occurrence of a repeated time they ask for. The
 * calendar is built anew on each call, so no state carries over.
 */
#include "core/documents/WallTime.h"

#include "core/values/IcuLocale.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

namespace {

QDateTime wallTimeOccurrence(QDate day, int hour, int minute, int second, const QTimeZone &zone,
    UCalendarWallTimeOption repeated)
{
    if (!day.isValid())
        return {};
    // Qt 6.4 can't be told which of two repeated times to take, nor where a skipped one goes.
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, hence the release.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        IcuLocale::timeZone(zone).release(), icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !calendar)
        return day.startOfDay(zone).toUTC();
    // The skipped-time option works only on a lenient calendar; a strict one reports an error
    // instead.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(repeated);
    // A new calendar holds the current time; clearing it keeps those fields out of the result.
    calendar->clear();
    // The Julian day names the date whatever calendar QDate was read in.
    calendar->set(UCAL_JULIAN_DAY, static_cast<int32_t>(day.toJulianDay()));
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate instant = calendar->getTime(status);
    if (U_FAILURE(status))
        return day.startOfDay(zone).toUTC();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(instant), Qt::UTC);
}

} // namespace

namespace WallTime {

QDateTime on(QDate day, int hour, int minute, const QTimeZone &zone)
{
    return wallTimeOccurrence(day, hour, minute, 0, zone, UCAL_WALLTIME_FIRST);
}

QDateTime on(QDate day, int hour, int minute, int second, const QTimeZone &zone,
    std::optional<int> offsetFromUtc)
{
    const QDateTime first
        = wallTimeOccurrence(day, hour, minute, second, zone, UCAL_WALLTIME_FIRST);
    if (!offsetFromUtc || !first.isValid() || zone.offsetFromUtc(first) == *offsetFromUtc)
        return first;
    // If 02:30 occurs at offsets 7200 and then 3600, asking for 3600 fails the test on the first
    // and picks this one. An offset matching neither falls back to the first.
    const QDateTime last = wallTimeOccurrence(day, hour, minute, second, zone, UCAL_WALLTIME_LAST);
    return zone.offsetFromUtc(last) == *offsetFromUtc ? last : first;
}

QDateTime laterOn(QDate day, int hour, int minute, int second, const QTimeZone &zone)
{
    return wallTimeOccurrence(day, hour, minute, second, zone, UCAL_WALLTIME_LAST);
}

} // namespace WallTime
