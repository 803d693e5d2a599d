#include "core/documents/DisplayStatus.h"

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
    return {};
}

DisplayStatus displayStatus(
    const Document &document, const QDateTime &today, const DayCalendar &calendar)
{
    switch (document.status()) {
    case DocumentStatus::draft:
        return DisplayStatus::draft;
    case DocumentStatus::paid:
        return DisplayStatus::paid;
    case DocumentStatus::accepted:
        return DisplayStatus::accepted;
    case DocumentStatus::declined:
        return DisplayStatus::declined;
    case DocumentStatus::sent:
        break;
    }
    const QDateTime startOfToday = calendar.startOfDay(today);
    const DocumentKind kind = document.kind();
    if (kind == DocumentKind::invoice) {
        // The due instant itself counts, not its day: due any time today is not late.
        const std::optional<QDateTime> due = document.dueDate();
        if (due && *due < startOfToday)
            return DisplayStatus::overdue;
        if (document.isPartlyPaid())
            return DisplayStatus::partlyPaid;
    }
    if (kind == DocumentKind::quote) {
        const std::optional<QDateTime> validUntil = document.validUntil();
        if (validUntil && calendar.startOfDay(*validUntil) < startOfToday)
            return DisplayStatus::expired;
    }
    return DisplayStatus::sent;
}
