/*
 * Carries a template's schedule between its Document record and the plain RecurringSchedule value.
 * schedule() copies the fields out, and the setters write raw numbers straight to the record. Both
 * setRecurrence and setNextIssueDate write the anchor day, so whichever is called last decides it.
 */
#include "core/documents/RecurringTemplate.h"

#include "core/model/Document.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace RecurringTemplate {

namespace {

// The schedule's numbers are stored in 16 bits; larger ones are pinned rather
// than wrapped into a different schedule.
qint16 stored16(int64_t value)
{
    // 40000 is stored as 32767, where a bare cast would give -25536.
    return static_cast<qint16>(std::clamp<int64_t>(
        value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

} // namespace

QString name(const Document &document)
{
    const QString title = document.title();
    qsizetype first = 0;
    qsizetype last = title.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Both loops stop where the indexes meet. For a title of two spaces the first moves to 2, the
    // second doesn't run, and the equal indexes select the fallback name.
    while (first < last && blank(title[first]))
        ++first;
    while (last > first && blank(title[last - 1]))
        --last;
    if (first == last)
        return QCoreApplication::translate("RecurringTemplate", "Untitled Recurring Invoice");
    return title.mid(first, last - first);
}

RecurringSchedule schedule(const Document &document)
{
    // The result is a snapshot: later changes to the record don't reach it.
    RecurringSchedule result;
    result.recurrenceUnitRaw = document.recurrenceUnitRaw();
    result.recurrenceInterval = document.recurrenceInterval();
    result.recurrenceAnchorDay = document.recurrenceAnchorDay();
    result.nextIssueDate = document.nextIssueDate();
    result.recurrenceEndRaw = document.recurrenceEndRaw();
    result.recurrenceEndCount = document.recurrenceEndCount();
    result.recurrenceEndDate = document.recurrenceEndDate();
    result.recurrenceCount = document.recurrenceCount();
    result.isPaused = document.isPaused();
    result.billingPeriodRaw = document.billingPeriodRaw();
    return result;
}

void setRecurrence(Document &document, const Recurrence &recurrence)
{
    // The record's setters ignore equal values, which keeps it clean.
    document.setRecurrenceUnitRaw(rawValue(recurrence.unit()));
    document.setRecurrenceInterval(stored16(recurrence.interval()));
    document.setRecurrenceAnchorDay(stored16(recurrence.anchorDay()));
}

void setRecurrenceEnd(Document &document, RecurrenceEnd end)
{
    document.setRecurrenceEndRaw(rawValue(end));
}

void setBillingPeriod(Document &document, BillingPeriod period)
{
    document.setBillingPeriodRaw(rawValue(period));
}

void setNextIssueDate(Document &document, const QDateTime &date, const DayCalendar &calendar)
{
    // The date and the anchor are both taken from this one calendar day, so they can't disagree
    // about it near midnight. A next date of 31 January sets the anchor to 31, which needs no
    // pinning to fit 16 bits.
    const QDate day = calendar.day(date);
    document.setNextIssueDate(calendar.startOfDay(day));
    document.setRecurrenceAnchorDay(static_cast<qint16>(calendar.dayOfMonth(day)));
}

} // namespace RecurringTemplate
