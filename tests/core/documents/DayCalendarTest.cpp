/*
 * Checks that a DayCalendar turns instants into days, starts of days and later days by the rules
 * of its own time zone. The cases are those where plain arithmetic fails: instants near midnight
 * UTC, days of 23 or 25 hours, a day without midnight and a zone without data.
 */
#include "core/documents/DayCalendar.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone kDayCalendarBerlin("Europe/Berlin");

QDateTime berlin(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kDayCalendarBerlin);
}

} // namespace

TEST(DayCalendar, cuts_days_in_its_own_zone_not_in_utc)
{
    const DayCalendar calendar(QCalendar(), kDayCalendarBerlin);
    // 23:30 UTC on 31 March is already 1 April in Berlin.
    const QDateTime lateUtc(QDate(2025, 3, 31), QTime(23, 30), QTimeZone::utc());

    EXPECT_EQ(calendar.day(lateUtc), QDate(2025, 4, 1));
    EXPECT_EQ(calendar.startOfDay(lateUtc), berlin(2025, 4, 1, 0, 0));
    // QDateTime equality compares instants and ignores how they are expressed, so the line above
    // would pass in any zone; this one pins UTC.
    EXPECT_EQ(calendar.startOfDay(lateUtc).timeSpec(), Qt::UTC);
}

TEST(DayCalendar, adding_days_across_daylight_saving_lands_on_midnight)
{
    const DayCalendar calendar(QCalendar(), kDayCalendarBerlin);

    // 29 March has 24 hours, 30 March only 23, 26 October 25.
    const auto spring = calendar.addingDays(2, berlin(2025, 3, 29, 23, 30));
    // Counting begins at the start of the day, not at 00:30. Adding 24 hours to that midnight
    // would reach only 23:00 on the same 25-hour day.
    const auto autumn = calendar.addingDays(1, berlin(2025, 10, 26, 0, 30));

    ASSERT_TRUE(spring && autumn);
    EXPECT_EQ(spring->toTimeZone(kDayCalendarBerlin), berlin(2025, 3, 31, 0, 0));
    EXPECT_EQ(autumn->toTimeZone(kDayCalendarBerlin).time(), QTime(0, 0));
    EXPECT_EQ(autumn->toTimeZone(kDayCalendarBerlin).date(), QDate(2025, 10, 27));
    // A day count beyond the date range gives an empty result instead of a wrapped date.
    EXPECT_FALSE(calendar.addingDays(std::numeric_limits<int64_t>::max() / 2, spring.value()));
}

TEST(DayCalendar, start_of_a_day_without_midnight_is_its_first_instant)
{
    // Midnight was skipped in São Paulo when summer time began in 2018.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    const DayCalendar calendar(QCalendar(), saoPaulo);

    const QDateTime start = calendar.startOfDay(QDate(2018, 11, 4));

    EXPECT_EQ(start.toTimeZone(saoPaulo).date(), QDate(2018, 11, 4));
    EXPECT_EQ(start.toTimeZone(saoPaulo).time(), QTime(1, 0));
}

TEST(DayCalendar, works_in_utc_when_its_zone_has_no_data)
{
    // What a system without zone data, or TZ naming no zone, gives Qt: an invalid zone.
    const ScopedEnvironment missingZone("TZ", "Nowhere/No_Such_Zone");
    const QDateTime lateUtc(QDate(2025, 3, 31), QTime(23, 30), QTimeZone::utc());
    const QDateTime startOfApril(QDate(2025, 4, 1), QTime(0, 0), QTimeZone::utc());

    // The override of TZ has to be in force when system() runs. The second calendar receives the
    // invalid zone directly, so both routes to the UTC fallback are covered.
    for (const DayCalendar &calendar : {DayCalendar::system(), DayCalendar(QCalendar(), QTimeZone())}) {
        EXPECT_EQ(calendar.timeZone(), QTimeZone::utc());
        EXPECT_EQ(calendar.day(lateUtc), QDate(2025, 3, 31));
        EXPECT_EQ(calendar.addingDays(1, lateUtc), startOfApril);
    }
}
