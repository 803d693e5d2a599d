/*
 * Reads a template's stored schedule numbers and answers what follows from them: whether it has
 * ended, its state, the days an invoice bills and a one-line summary. The member functions go
 * through recurrence(), recurrenceEnd() and billingPeriod(), so an unknown end or period number
 * becomes the default, while the free FromRaw functions report one as nothing. The functions are
 * read-only, and day comparisons use the calendar passed in.
 */
#include "core/documents/RecurringSchedule.h"

#include <QCoreApplication>

#include <algorithm>

std::optional<RecurrenceEnd> recurrenceEndFromRaw(int16_t raw)
{
    for (const RecurrenceEnd end : allRecurrenceEnds) {
        if (rawValue(end) == raw)
            return end;
    }
    return std::nullopt;
}

QString title(RecurrenceEnd end)
{
    switch (end) {
    case RecurrenceEnd::never:
        return QCoreApplication::translate("Recurrence", "Never");
    case RecurrenceEnd::afterCount:
        return QCoreApplication::translate("Recurrence", "After");
    case RecurrenceEnd::onDate:
        return QCoreApplication::translate("Recurrence", "On");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator lacks a title.
    return {};
}

std::optional<BillingPeriod> billingPeriodFromRaw(int16_t raw)
{
    for (const BillingPeriod period : allBillingPeriods) {
        if (rawValue(period) == raw)
            return period;
    }
    return std::nullopt;
}

QString title(BillingPeriod period)
{
    switch (period) {
    case BillingPeriod::none:
        return QCoreApplication::translate("Recurrence", "No service period");
    case BillingPeriod::upcoming:
        return QCoreApplication::translate("Recurrence", "The period starting on the invoice date");
    case BillingPeriod::past:
        return QCoreApplication::translate("Recurrence", "The period before the invoice date");
    }
    return {};
}

QString title(RecurringState state)
{
    switch (state) {
    case RecurringState::active:
        return QCoreApplication::translate("Recurrence", "Active");
    case RecurringState::paused:
        return QCoreApplication::translate("Recurrence", "Paused");
    case RecurringState::ended:
        return QCoreApplication::translate("Recurrence", "Ended");
    }
    return {};
}

Recurrence RecurringSchedule::recurrence() const
{
    return Recurrence::fromStored(recurrenceUnitRaw, recurrenceInterval, recurrenceAnchorDay);
}

RecurrenceEnd RecurringSchedule::recurrenceEnd() const
{
    // Compares the full 64-bit number. Narrowing it to int16_t for recurrenceEndFromRaw would wrap
    // 65537 to 1 and turn an unknown value into afterCount.
    switch (recurrenceEndRaw) {
    case 1:
        return RecurrenceEnd::afterCount;
    case 2:
        return RecurrenceEnd::onDate;
    default:
        return RecurrenceEnd::never;
    }
}

BillingPeriod RecurringSchedule::billingPeriod() const
{
    switch (billingPeriodRaw) {
    case 1:
        return BillingPeriod::upcoming;
    case 2:
        return BillingPeriod::past;
    default:
        return BillingPeriod::none;
    }
}

bool RecurringSchedule::isRecurringEnded(const DayCalendar &calendar) const
{
    switch (recurrenceEnd()) {
    case RecurrenceEnd::afterCount:
        // A stored limit below 1 counts as 1: with recurrenceEndCount 0 the schedule is still open
        // at count 0 and ended at count 1.
        if (recurrenceCount >= std::max<int64_t>(recurrenceEndCount, 1))
            return true;
        // Occurrences may remain, but without a next date there is nothing left to schedule.
        return !nextIssueDate.has_value();
    case RecurrenceEnd::onDate:
        if (!nextIssueDate)
            return true;
        // Without an end date there is no limit to pass, so the schedule runs on like one that
        // never ends.
        if (!recurrenceEndDate)
            return false;
        // An occurrence on the end date itself is still made.
        return calendar.day(*nextIssueDate) > calendar.day(*recurrenceEndDate);
    case RecurrenceEnd::never:
        break;
    }
    return !nextIssueDate.has_value();
}

RecurringState RecurringSchedule::recurringState(const DayCalendar &calendar) const
{
    if (isRecurringEnded(calendar))
        return RecurringState::ended;
    return isPaused ? RecurringState::paused : RecurringState::active;
}

std::optional<DatePeriod> RecurringSchedule::billingPeriod(
    const QDateTime &issueDate, const DayCalendar &calendar) const
{
    const QDateTime day = calendar.startOfDay(issueDate);
    const Recurrence schedule = recurrence();
    switch (billingPeriod()) {
    case BillingPeriod::none:
        return std::nullopt;
    case BillingPeriod::upcoming: {
        // The period stops the day before the next occurrence: if the step from 1 March lands on 1
        // April, it is 1 to 31 March. When the calendar can't step back a day, it ends on the next
        // date itself.
        const QDateTime next = schedule.date(1, day, calendar);
        return DatePeriod {day, calendar.addingDays(-1, next).value_or(next)};
    }
    case BillingPeriod::past:
        // Ends the day before the issue date, so the issue day is left to the following period.
        // Issued on 1 April with a step back to 1 March, it bills 1 to 31 March.
        return DatePeriod {
            schedule.date(-1, day, calendar), calendar.addingDays(-1, day).value_or(day)};
    }
    return std::nullopt;
}

QString RecurringSchedule::recurrenceSummary() const
{
    const Recurrence schedule = recurrence();
    if (schedule.unit() == RecurrenceUnit::week)
        return schedule.summary();
    return QCoreApplication::translate("Recurrence", "%1 on the %2")
        .arg(schedule.summary(), Recurrence::ordinal(schedule.anchorDay()));
}
