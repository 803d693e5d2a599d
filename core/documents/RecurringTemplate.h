#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/Recurrence.h"
#include "core/documents/RecurringSchedule.h"

#include <QDateTime>
#include <QString>

class Document;

// The schedule of a recurring template as read from and written to its
// record. Writers store a value only where it differs, so re-setting an
// unchanged schedule leaves the record clean. Nothing here saves.
namespace RecurringTemplate {

[[nodiscard]] RecurringSchedule schedule(const Document &document);
// The template's title without the spaces and tabs around it (line breaks stay), or
// "Untitled Recurring Invoice".
[[nodiscard]] QString name(const Document &document);

void setRecurrence(Document &document, const Recurrence &recurrence);
void setRecurrenceEnd(Document &document, RecurrenceEnd end);
void setBillingPeriod(Document &document, BillingPeriod period);

// Stores the start of the date's day as the next issue date and that day's
// day of the month as the anchor day, to which later steps return.
void setNextIssueDate(Document &document, const QDateTime &date, const DayCalendar &calendar);

} // namespace RecurringTemplate
