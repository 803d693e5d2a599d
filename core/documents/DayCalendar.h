#pragma once

#include <QCalendar>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>

// The calendar and time zone in which instants are cut into days. Day
// arithmetic goes through calendar dates, never through seconds, so that a day
// across a daylight-saving change is still one day. Instants come back in UTC.
class DayCalendar
{
public:
    // Gregorian, in the system's time zone (UTC when the system has no data for it).
    DayCalendar();
    // An invalid zone counts as UTC.
    DayCalendar(QCalendar calendar, QTimeZone timeZone);

    [[nodiscard]] static DayCalendar system();

    [[nodiscard]] const QCalendar &calendar() const { return m_calendar; }
    [[nodiscard]] const QTimeZone &timeZone() const { return m_timeZone; }

    // The day that contains the instant.
    [[nodiscard]] QDate day(const QDateTime &instant) const;
    // The first instant of a day (after a gap when midnight is skipped).
    [[nodiscard]] QDateTime startOfDay(QDate day) const;
    [[nodiscard]] QDateTime startOfDay(const QDateTime &instant) const;
    // The start of the day `days` days after the instant's day, or nothing
    // when no such date exists.
    [[nodiscard]] std::optional<QDateTime> addingDays(int64_t days, const QDateTime &instant) const;

    [[nodiscard]] int year(QDate day) const { return day.year(m_calendar); }
    [[nodiscard]] int month(QDate day) const { return day.month(m_calendar); }
    [[nodiscard]] int dayOfMonth(QDate day) const { return day.day(m_calendar); }

private:
    QCalendar m_calendar;
    QTimeZone m_timeZone;
};
