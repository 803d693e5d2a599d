#include "core/documents/DayCalendar.h"

DayCalendar::DayCalendar()
    : DayCalendar(QCalendar(), QTimeZone::systemTimeZone())
{ }

DayCalendar::DayCalendar(QCalendar calendar, QTimeZone timeZone)
    : m_calendar(calendar)
    , m_timeZone(std::move(timeZone))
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
    if (!moved.isValid())
        return std::nullopt;
    return startOfDay(moved);
}
