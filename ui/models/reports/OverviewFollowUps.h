#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

class Business;
class Context;
class Document;
class TimeEntry;

// The Overview's figures beyond the reports: time ready to invoice and the next recurring
// invoice, in one currency.
namespace OverviewFollowUps {

struct Unbilled
{
    // Rounded up per entry to the business's step.
    int64_t seconds = 0;
    // Minor units, each entry rounded before the sum; saturating.
    int64_t amount = 0;
};

// Of `entries`, those billable now (stopped, billable, on no invoice) whose client's
// currency (the business's without a client) is `currencyCode`.
[[nodiscard]] Unbilled unbilled(const QList<TimeEntry *> &entries, const Business &business,
    const QString &currencyCode, const QDateTime &now);

// The active template in `currencyCode` that issues next, the first listed of equals; null
// when there is none. Throws StoreError.
[[nodiscard]] Document *nextRecurring(
    Context *context, const QString &currencyCode, const DayCalendar &calendar);

} // namespace OverviewFollowUps
