#pragma once

#include "core/documents/DatePeriod.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/Recurrence.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

enum class RecurrenceEnd : int16_t { never = 0, afterCount = 1, onDate = 2 };

inline constexpr std::array<RecurrenceEnd, 3> allRecurrenceEnds
    = {RecurrenceEnd::never, RecurrenceEnd::afterCount, RecurrenceEnd::onDate};

[[nodiscard]] std::optional<RecurrenceEnd> recurrenceEndFromRaw(int16_t raw);
[[nodiscard]] constexpr int16_t rawValue(RecurrenceEnd end)
{
    return static_cast<int16_t>(end);
}
[[nodiscard]] QString title(RecurrenceEnd end);

// Which service period an invoice made from a template bills.
enum class BillingPeriod : int16_t { none = 0, upcoming = 1, past = 2 };

inline constexpr std::array<BillingPeriod, 3> allBillingPeriods
    = {BillingPeriod::none, BillingPeriod::upcoming, BillingPeriod::past};

[[nodiscard]] std::optional<BillingPeriod> billingPeriodFromRaw(int16_t raw);
[[nodiscard]] constexpr int16_t rawValue(BillingPeriod period)
{
    return static_cast<int16_t>(period);
}
[[nodiscard]] QString title(BillingPeriod period);

// Derived from a template's schedule, never stored.
enum class RecurringState { active, paused, ended };

[[nodiscard]] QString title(RecurringState state);

// The schedule attributes of a recurring template as stored, with the rules
// that read them. Out-of-range values read as the defaults (monthly, every 1,
// never ending, no billing period), so a damaged record still schedules.
struct RecurringSchedule
{
    int64_t recurrenceUnitRaw = 1;
    int64_t recurrenceInterval = 1;
    int64_t recurrenceAnchorDay = 1;
    std::optional<QDateTime> nextIssueDate;
    int64_t recurrenceEndRaw = 0;
    int64_t recurrenceEndCount = 12;
    std::optional<QDateTime> recurrenceEndDate;
    int64_t recurrenceCount = 0;
    bool isPaused = false;
    int64_t billingPeriodRaw = 0;

    [[nodiscard]] Recurrence recurrence() const;
    [[nodiscard]] RecurrenceEnd recurrenceEnd() const;
    [[nodiscard]] BillingPeriod billingPeriod() const;

    [[nodiscard]] bool isRecurringEnded(const DayCalendar &calendar) const;
    // An ended schedule shows as ended even while paused.
    [[nodiscard]] RecurringState recurringState(const DayCalendar &calendar) const;
    // The days an invoice issued on `issueDate` bills, or nothing without a
    // billing period.
    [[nodiscard]] std::optional<DatePeriod> billingPeriod(
        const QDateTime &issueDate, const DayCalendar &calendar) const;
    // "Every month on the 1st", "Every 2 weeks".
    [[nodiscard]] QString recurrenceSummary() const;

    bool operator==(const RecurringSchedule &) const = default;
};
