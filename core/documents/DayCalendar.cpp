/*
 * Cuts instants into dates and turns dates back into instants, with the same zone in both
 * directions. Moving by days takes the instant's date, shifts it, and returns the start of the new
 * day, so the time of day is dropped.
 */
#include "core/documents/DayCalendar.h"

#include "core/values/SystemZone.h"

DayCalendar::DayCalendar()
    : DayCalendar(QCalendar(), SystemZone::current())
{ }

DayCalendar::DayCalendar(QCalendar calendar, QTimeZone timeZone)
    : m_calendar(calendar)
    // Instants taken into an invalid zone come out empty; UTC keeps every day a real one.
    , m_timeZone(SystemZone::usable(timeZone))
{ }

DayCalendar DayCalendar::system()
{
    return DayCalendar();
}

QDate DayCalendar::day(const QDateTime &instant) const
{
    return instant.toTimeZone(m_timeZone).date();
}

QDateTime DayCalendar::startOfDay(QDate day) const
{
    return day.startOfDay(m_timeZone).toUTC();
}

QDateTime DayCalendar::startOfDay(const QDateTime &instant) const
{
    return startOfDay(day(instant));
}

std::optional<QDateTime> DayCalendar::addingDays(int64_t days, const QDateTime &instant) const
{
    const QDate moved = day(instant).addDays(days);
    // An invalid instant ends here too, since its date is invalid and stays so after addDays.
    if (!moved.isValid())
        return std::nullopt;
    return startOfDay(moved);
}
