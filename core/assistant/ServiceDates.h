#pragma once

#include <QDateTime>
#include <QString>

class DayCalendar;
class Document;

// When the work a document bills was done, from what an assistant wrote.
namespace ServiceDates {

// Sets the document's service date or period from `text` (trimmed, not empty), case-sensitive:
// "invoice_date" (the issue date as stored, else today), "today", "yesterday", "this_week" and
// "last_week" (ISO weeks, Monday to Sunday; this week ends today at the latest), "this_month"
// and "last_month" (whole calendar months), "none" (no service line; the dates are kept), a day
// YYYY-MM-DD, or a period "YYYY-MM-DD..YYYY-MM-DD" of at least one day. `now` and `calendar`
// say what today is. Throws AssistantError with the date reader's message or "The service
// period ends before it starts."; a period is read whole before anything is written.
void set(
    const QString &text, Document &document, const QDateTime &now, const DayCalendar &calendar);

} // namespace ServiceDates
