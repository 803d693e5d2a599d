#pragma once

#include "core/documents/DayCalendar.h"
#include "core/notify/NotificationPlan.h"
#include "core/notify/NotificationPreferences.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <cstdint>

class Context;
class Document;

// Which notifications are due and what they say; posts nothing and keeps no state. What was
// shown is known only from the keys the caller passes in. Texts are plain English; amounts and
// dates are formatted in `locale`, days counted in `calendar`. A failed fetch reads as no
// records, so nothing here fails. Main thread, with the store's main context.
//
// Keys: "overdue-<UUID>", "overdue-summary-<day>", "quote-<UUID>-<day>", "timer-<UUID>",
// "made-<UUID>", "made-summary-<number>,<number>…", with upper-case UUIDs and <day> the
// seconds from the epoch to the start of a day in the calendar.
namespace NotificationPlanner {

// More records than this for one occasion give one summary instead of single notifications.
inline constexpr int64_t summaryThreshold = 3;
// Seconds a timer must have run to be reported.
inline constexpr int64_t longTimer = 28800;

// The overdue invoices, then the quotes expiring today or tomorrow, then a long-running
// timer, each when its preference is on and its key is not in `alreadyShown`.
[[nodiscard]] NotificationPlan plan(Context *context, const NotificationPreferences &preferences,
    const QSet<QString> &alreadyShown, const QDateTime &now, const DayCalendar &calendar,
    const QLocale &locale = QLocale());

// Announces invoices that recurring templates have just made, in the given order.
[[nodiscard]] NotificationPlan made(const QList<Document *> &documents,
    const NotificationPreferences &preferences, const QLocale &locale = QLocale());

// Sent invoices owing something and past their due day, shown or not: the taskbar badge.
[[nodiscard]] int64_t overdueCount(
    Context *context, const QDateTime &now, const DayCalendar &calendar);

} // namespace NotificationPlanner
