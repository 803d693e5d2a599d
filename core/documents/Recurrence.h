#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

enum class RecurrenceUnit : int16_t { week = 0, month = 1, quarter = 2, year = 3 };

inline constexpr std::array<RecurrenceUnit, 4> allRecurrenceUnits
    = {RecurrenceUnit::week, RecurrenceUnit::month, RecurrenceUnit::quarter, RecurrenceUnit::year};

[[nodiscard]] std::optional<RecurrenceUnit> recurrenceUnitFromRaw(int16_t raw);
[[nodiscard]] constexpr int16_t rawValue(RecurrenceUnit unit)
{
    return static_cast<int16_t>(unit);
}
// The unit word after a count: singular for exactly 1 ("week", "weeks").
[[nodiscard]] QString title(RecurrenceUnit unit, int64_t count);

// One step of a recurring schedule. Monthly, quarterly and yearly steps land
// on the anchor day, or on the month's last day when the month is shorter;
// each step starts again from the anchor, so 31 January, 28 February and
// 31 March follow one another.
class Recurrence
{
public:
    // An interval below 1 becomes 1; the anchor day is clamped into 1 to 31.
    explicit Recurrence(
        RecurrenceUnit unit = RecurrenceUnit::month, int64_t interval = 1, int64_t anchorDay = 1);

    // The schedule as stored on a recurring template: an unknown unit reads
    // as monthly, an interval below 2 as 1.
    [[nodiscard]] static Recurrence fromStored(
        int64_t unitRaw, int64_t interval, int64_t anchorDay);

    [[nodiscard]] RecurrenceUnit unit() const { return m_unit; }
    [[nodiscard]] int64_t interval() const { return m_interval; }
    [[nodiscard]] int64_t anchorDay() const { return m_anchorDay; }

    // The start of the day of the occurrence `steps` steps after (negative:
    // before) the day of `from`.
    [[nodiscard]] QDateTime date(
        int64_t steps, const QDateTime &from, const DayCalendar &calendar) const;

    // "Every month", "Every 2 weeks".
    [[nodiscard]] QString summary() const;

    // "1st", "2nd", "11th", "23rd".
    [[nodiscard]] static QString ordinal(int64_t day);

    bool operator==(const Recurrence &) const = default;

private:
    RecurrenceUnit m_unit;
    int64_t m_interval;
    int64_t m_anchorDay;
};
