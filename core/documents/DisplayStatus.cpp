/*
 * Works out the status to show from the stored one. The overloads for a record and for a list row
 * gather the same facts into StatusFacts, and decide() holds the rules, so both are judged alike.
 * A stored status other than sent passes straight through; a sent invoice or quote is refined by
 * dates and payments. The remaining functions map displayed statuses to raw values and back, and
 * to translated titles.
 */
#include "core/documents/DisplayStatus.h"

#include "core/documents/DocumentRow.h"
#include "core/model/Document.h"

#include <QCoreApplication>

QString rawValue(DisplayStatus status)
{
    switch (status) {
    case DisplayStatus::draft:
        return QStringLiteral("draft");
    case DisplayStatus::sent:
        return QStringLiteral("sent");
    case DisplayStatus::partlyPaid:
        return QStringLiteral("partlyPaid");
    case DisplayStatus::overdue:
        return QStringLiteral("overdue");
    case DisplayStatus::paid:
        return QStringLiteral("paid");
    case DisplayStatus::accepted:
        return QStringLiteral("accepted");
    case DisplayStatus::declined:
        return QStringLiteral("declined");
    case DisplayStatus::expired:
        return QStringLiteral("expired");
    }
    return {};
}

std::optional<DisplayStatus> displayStatusFromRawValue(QStringView rawValue)
{
    for (DisplayStatus status : allDisplayStatuses) {
        // Comparing with rawValue() keeps both directions on one set of strings. The match is
        // exact, case included, and the :: is needed because the parameter hides the function.
        if (rawValue == ::rawValue(status))
            return status;
    }
    return std::nullopt;
}

QString title(DisplayStatus status, DocumentKind kind)
{
    switch (status) {
    case DisplayStatus::draft:
        return QCoreApplication::translate("DisplayStatus", "Draft");
    case DisplayStatus::sent:
        return QCoreApplication::translate("DisplayStatus", "Sent");
    case DisplayStatus::partlyPaid:
        return QCoreApplication::translate("DisplayStatus", "Partly Paid");
    case DisplayStatus::overdue:
        return QCoreApplication::translate("DisplayStatus", "Overdue");
    case DisplayStatus::paid:
        if (kind == DocumentKind::creditNote)
            return QCoreApplication::translate("DisplayStatus", "Refunded");
        return QCoreApplication::translate("DisplayStatus", "Paid");
    case DisplayStatus::accepted:
        return QCoreApplication::translate("DisplayStatus", "Accepted");
    case DisplayStatus::declined:
        return QCoreApplication::translate("DisplayStatus", "Declined");
    case DisplayStatus::expired:
        return QCoreApplication::translate("DisplayStatus", "Expired");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

namespace {

// What the displayed status depends on, from a record or from a list's row.
struct StatusFacts
{
    DocumentKind kind;
    DocumentStatus status;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> validUntil;
    bool partlyPaid;
};

DisplayStatus decide(
    const StatusFacts &facts, const QDateTime &startOfToday, const DayCalendar &calendar)
{
    switch (facts.status) {
    case DocumentStatus::draft:
        return DisplayStatus::draft;
    case DocumentStatus::paid:
        return DisplayStatus::paid;
    case DocumentStatus::accepted:
        return DisplayStatus::accepted;
    case DocumentStatus::declined:
        return DisplayStatus::declined;
    // The one status that goes on to the rules below.
    case DocumentStatus::sent:
        break;
    }
    if (facts.kind == DocumentKind::invoice) {
        // The due instant itself counts, not its day: due any time today is not late.
        if (facts.dueDate && *facts.dueDate < startOfToday)
            return DisplayStatus::overdue;
        // Tested after the due date, so a late invoice with a part payment shows as overdue, not
        // as partly paid.
        if (facts.partlyPaid)
            return DisplayStatus::partlyPaid;
    }
    if (facts.kind == DocumentKind::quote) {
        // Whole days are compared: a quote valid until 10 May, at whatever hour, is still sent
        // throughout 10 May and expired from the start of 11 May.
        if (facts.validUntil && calendar.startOfDay(*facts.validUntil) < startOfToday)
            return DisplayStatus::expired;
    }
    // Also the result for other kinds, such as a credit note, whatever their dates, and for an
    // invoice or quote whose date is not set.
    return DisplayStatus::sent;
}

} // namespace

DisplayStatus displayStatus(
    const Document &document, const QDateTime &today, const DayCalendar &calendar)
{
    const DocumentStatus status = document.status();
    // Unless the document is sent, decide() returns before it looks at dates or payments, so these
    // are not read and `today` can go in without being cut to its day.
    if (status != DocumentStatus::sent)
        return decide({document.kind(), status, {}, {}, false}, today, calendar);
    return decide({document.kind(), status, document.dueDate(), document.validUntil(),
                      document.isPartlyPaid()},
        calendar.startOfDay(today), calendar);
}

DisplayStatus displayStatus(
    const DocumentRow &row, const QDateTime &today, const DayCalendar &calendar)
{
    return displayStatusFromStartOfDay(row, calendar.startOfDay(today), calendar);
}

DisplayStatus displayStatusFromStartOfDay(
    const DocumentRow &row, const QDateTime &startOfToday, const DayCalendar &calendar)
{
    // `startOfToday` must come from the same `calendar`, because decide() cuts the quote's last
    // day with it; two different zones could shift the expiry by a day.
    return decide({row.kind(), row.status(), row.dueDate, row.validUntil, row.isPartlyPaid()},
        startOfToday, calendar);
}
