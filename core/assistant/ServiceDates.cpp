/*
 * Turns a short text into the delivery kind, start and end of a document. Keywords are resolved
 * from the calendar day of `now`; other text is tried first as two days joined by "..", then as a
 * single day. The keyword branches, except "none", and the single day write through setDay or
 * setPeriod, while a written period sets its fields itself once both ends have been read and
 * compared.
 */
#include "core/assistant/ServiceDates.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantError.h"
#include "core/documents/DayCalendar.h"
#include "core/model/DeliveryKind.h"
#include "core/model/Document.h"

namespace ServiceDates {

namespace {

void setDay(Document &document, const std::optional<QDateTime> &day)
{
    document.setDeliveryKind(DeliveryKind::serviceDate);
    document.setDeliveryStart(day);
    // Clears the end a former period may have left, so one day never carries a second date.
    document.setDeliveryEnd(std::nullopt);
}

void setPeriod(Document &document, const DayCalendar &calendar, QDate first, QDate last)
{
    document.setDeliveryKind(DeliveryKind::servicePeriod);
    document.setDeliveryStart(calendar.startOfDay(first));
    // The end is the start of the last day itself, not of the day after: a period to 31 March
    // stores 31 March.
    document.setDeliveryEnd(calendar.startOfDay(last));
}

QDate mondayOfWeek(QDate day, const DayCalendar &calendar)
{
    // Days count from 1 for Monday to 7 for Sunday, so a Wednesday moves back 2 days, a Sunday 6
    // and a Monday none.
    return day.addDays(1 - day.dayOfWeek(calendar.calendar()));
}

QDate firstOfMonth(QDate day, const DayCalendar &calendar)
{
    return QDate(calendar.year(day), calendar.month(day), 1, calendar.calendar());
}

} // namespace

void set(const QString &text, Document &document, const QDateTime &now, const DayCalendar &calendar)
{
    const QDate today = calendar.day(now);
    if (text == u"invoice_date") {
        const std::optional<QDateTime> issued = document.issueDate();
        setDay(document, issued ? *issued : calendar.startOfDay(today));
    } else if (text == u"today") {
        setDay(document, calendar.startOfDay(today));
    } else if (text == u"yesterday") {
        setDay(document, calendar.startOfDay(today.addDays(-1)));
    } else if (text == u"this_week") {
        setPeriod(document, calendar, mondayOfWeek(today, calendar), today);
    } else if (text == u"last_week") {
        const QDate monday = mondayOfWeek(today.addDays(-7), calendar);
        setPeriod(document, calendar, monday, monday.addDays(6));
    } else if (text == u"this_month" || text == u"last_month") {
        // Going back a month from 31 March lands on the last day of February; only the month of
        // the anchor matters, as the first day is taken from it next.
        const QDate anchor
            = text == u"this_month" ? today : today.addMonths(-1, calendar.calendar());
        const QDate first = firstOfMonth(anchor, calendar);
        // The last day is the one before the next month's first, which gets each month's length
        // right: from 1 February to 1 March, then back to 28 or 29 February.
        setPeriod(document, calendar, first, first.addMonths(1, calendar.calendar()).addDays(-1));
    } else if (text == u"none") {
        document.setDeliveryKind(DeliveryKind::none);
    } else {
        const QStringList pieces = text.split(QStringLiteral(".."));
        if (pieces.size() == 2) {
            const std::optional<QDateTime> first = ArgumentValues::day(JSON(pieces[0]), calendar);
            const std::optional<QDateTime> last = ArgumentValues::day(JSON(pieces[1]), calendar);
            if (first && last) {
                // Equal ends pass, which makes a period of one day.
                if (*first > *last)
                    throw AssistantError(
                        QStringLiteral("The service period ends before it starts."));
                document.setDeliveryKind(DeliveryKind::servicePeriod);
                document.setDeliveryStart(first);
                document.setDeliveryEnd(last);
                return;
            }
        }
        // Also reached when the text had two pieces but one gave no day. If this reading gives
        // none either, the document stays as it was.
        if (const std::optional<QDateTime> day = ArgumentValues::day(JSON(text), calendar))
            setDay(document, day);
    }
}

} // namespace ServiceDates
