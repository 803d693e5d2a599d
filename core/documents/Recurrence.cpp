/*
 * Turns a unit, an interval and an anchor day into occurrence dates and into display text. Weekly
 * schedules move by days and ignore the anchor; the other units become a number of months and
 * share one path, which finds the target month first and picks the day in it afterwards. The
 * constructor brings interval and anchor into range, and the date arithmetic relies on that.
 */
#include "core/documents/Recurrence.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

int monthsPerStep(RecurrenceUnit unit)
{
    switch (unit) {
    case RecurrenceUnit::week:
        // Weeks have no month count; date() handles them before it asks for one.
        return 0;
    case RecurrenceUnit::month:
        return 1;
    case RecurrenceUnit::quarter:
        return 3;
    case RecurrenceUnit::year:
        return 12;
    }
    // Reached only by a value outside the enum, which then counts as monthly.
    return 1;
}

// a × b × c, or nothing when it leaves 64 bits.
std::optional<int64_t> product(int64_t a, int64_t b, int64_t c)
{
    int64_t ab = 0;
    int64_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return std::nullopt;
    return abc;
}

} // namespace

std::optional<RecurrenceUnit> recurrenceUnitFromRaw(int16_t raw)
{
    for (const RecurrenceUnit unit : allRecurrenceUnits) {
        if (rawValue(unit) == raw)
            return unit;
    }
    return std::nullopt;
}

QString title(RecurrenceUnit unit, int64_t count)
{
    // Zero and negative counts take the plural.
    const bool one = count == 1;
    switch (unit) {
    case RecurrenceUnit::week:
        return one ? QCoreApplication::translate("Recurrence", "week")
                   : QCoreApplication::translate("Recurrence", "weeks");
    case RecurrenceUnit::month:
        return one ? QCoreApplication::translate("Recurrence", "month")
                   : QCoreApplication::translate("Recurrence", "months");
    case RecurrenceUnit::quarter:
        return one ? QCoreApplication::translate("Recurrence", "quarter")
                   : QCoreApplication::translate("Recurrence", "quarters");
    case RecurrenceUnit::year:
        return one ? QCoreApplication::translate("Recurrence", "year")
                   : QCoreApplication::translate("Recurrence", "years");
    }
    return {};
}

Recurrence::Recurrence(RecurrenceUnit unit, int64_t interval, int64_t anchorDay)
    : m_unit(unit)
    , m_interval(std::max<int64_t>(interval, 1))
    , m_anchorDay(std::clamp<int64_t>(anchorDay, 1, 31))
{ }

Recurrence Recurrence::fromStored(int64_t unitRaw, int64_t interval, int64_t anchorDay)
{
    // The range is checked before narrowing to 16 bits: 65539 would otherwise wrap to 3 and read
    // as yearly.
    const bool known = unitRaw >= 0 && unitRaw <= std::numeric_limits<int16_t>::max()
        && recurrenceUnitFromRaw(static_cast<int16_t>(unitRaw)).has_value();
    const RecurrenceUnit unit
        = known ? static_cast<RecurrenceUnit>(unitRaw) : RecurrenceUnit::month;
    return Recurrence(unit, interval >= 2 ? interval : 1, anchorDay);
}

// For month-based units even zero steps move to the anchor day: from 10 May with anchor 31 the
// result is 31 May. Weekly schedules keep the weekday of `from`.
QDateTime Recurrence::date(int64_t steps, const QDateTime &from, const DayCalendar &calendar) const
{
    const QDate day0 = calendar.day(from);
    const QCalendar &cal = calendar.calendar();

    if (m_unit == RecurrenceUnit::week) {
        // Every 2 weeks, 3 steps on: 7 × 2 × 3 = 42 days. If the product overflows or the date is
        // invalid, the starting day is returned.
        const std::optional<int64_t> days = product(7, m_interval, steps);
        if (!days)
            return calendar.startOfDay(day0);
        const QDate moved = day0.addDays(*days);
        return calendar.startOfDay(moved.isValid() ? moved : day0);
    }

    QDate first = day0;
    const std::optional<int64_t> months = product(monthsPerStep(m_unit), m_interval, steps);
    // addMonths takes an int, so a larger count must not reach the cast.
    if (months && *months >= std::numeric_limits<int>::min()
        && *months <= std::numeric_limits<int>::max()) {
        // Counting from the 1st keeps a short month from cutting the day down. With anchor 31, 31
        // January goes to 1 February and then to the 28th; the next step goes from there to 1
        // March and then to the 31st.
        const QDate monthStart = cal.dateFromParts(calendar.year(day0), calendar.month(day0), 1);
        const QDate moved = monthStart.addMonths(static_cast<int>(*months), cal);
        if (moved.isValid())
            first = moved;
    }

    int length = cal.daysInMonth(calendar.month(first), calendar.year(first));
    // Used when the calendar gives no length for the month.
    if (length <= 0)
        length = 28;
    // The anchor counts from 1, hence the minus one: in a 30-day month anchor 31 adds 29 days to
    // the 1st and gives the 30th.
    const QDate result = first.addDays(std::min<int64_t>(length, m_anchorDay) - 1);
    return calendar.startOfDay(result.isValid() ? result : first);
}

QString Recurrence::summary() const
{
    const QString every = m_interval == 1
        ? title(m_unit, 1)
        : QString::number(m_interval) + QLatin1Char(' ') + title(m_unit, m_interval);
    return QCoreApplication::translate("Recurrence", "Every %1").arg(every);
}

QString Recurrence::ordinal(int64_t day)
{
    const int64_t lastTwo = day % 100;
    const int64_t last = day % 10;
    const char *suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 111 gives "111th", but 121 gives "121st".
    if (lastTwo < 11 || lastTwo > 13) {
        if (last == 1)
            suffix = "st";
        else if (last == 2)
            suffix = "nd";
        else if (last == 3)
            suffix = "rd";
    }
    return QString::number(day) + QLatin1String(suffix);
}
