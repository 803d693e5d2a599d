/*
 * Derives two figures for one currency: the time and money ready to invoice, and the recurring
 * template that issues soonest. Both are single passes over records that skip other currencies and
 * keep a running result, with no state between calls.
 */
#include "ui/models/reports/OverviewFollowUps.h"

#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringSchedule.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"

OverviewFollowUps::Unbilled OverviewFollowUps::unbilled(const QList<TimeEntry *> &entries,
    const Business &business, const QString &currencyCode, const QDateTime &now)
{
    Unbilled result;
    for (const TimeEntry *entry : entries) {
        if (!entry->isBillableNow())
            continue;
        const Client *client = entry->client();
        const QString currency
            = client ? client->effectiveCurrencyCode(business) : business.currencyCode();
        if (currency != currencyCode)
            continue;
        // Each entry is rounded before it is summed and priced: with a step of 15 minutes, two
        // entries of 5 minutes count as 30 minutes, not 15, and the amount follows from the same
        // rounded seconds.
        const int64_t seconds
            = TimeMath::roundUp(entry->duration(now), business.timeRoundingMinutes());
        result.seconds = Saturating::add(result.seconds, seconds);
        result.amount = Saturating::add(
            result.amount, TimeMath::amount(seconds, TimeMath::hourlyRate(client, business)));
    }
    return result;
}

Document *OverviewFollowUps::nextRecurring(
    Context *context, const QString &currencyCode, const DayCalendar &calendar)
{
    Document *next = nullptr;
    std::optional<QDateTime> nextDate;
    for (Document *recurring : RecurringInvoices::all(context)) {
        if (recurring->currencyCode() != currencyCode)
            continue;
        const RecurringSchedule schedule = RecurringTemplate::schedule(*recurring);
        if (schedule.recurringState(calendar) != RecurringState::active || !schedule.nextIssueDate)
            continue;
        // The strict comparison keeps the first listed of equal dates. While next is null,
        // nextDate is empty and the short circuit leaves it unread.
        if (!next || *schedule.nextIssueDate < *nextDate) {
            next = recurring;
            nextDate = schedule.nextIssueDate;
        }
    }
    return next;
}
