#include "core/documents/DocumentFilter.h"

#include "core/documents/DisplayStatus.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/Saturating.h"
#include "core/model/SavedView.h"

#include <QCoreApplication>

namespace {

bool passes(DocumentFilter::Status status, DisplayStatus shown, DocumentKind kind)
{
    switch (status) {
    case DocumentFilter::Status::all:
        return true;
    case DocumentFilter::Status::drafts:
        return shown == DisplayStatus::draft;
    case DocumentFilter::Status::open:
        if (kind == DocumentKind::quote)
            return shown == DisplayStatus::sent;
        return shown == DisplayStatus::sent || shown == DisplayStatus::partlyPaid
            || shown == DisplayStatus::overdue;
    case DocumentFilter::Status::overdue:
        return shown == DisplayStatus::overdue;
    case DocumentFilter::Status::paid:
        return shown == DisplayStatus::paid;
    case DocumentFilter::Status::accepted:
        return shown == DisplayStatus::accepted;
    case DocumentFilter::Status::declined:
        return shown == DisplayStatus::declined;
    case DocumentFilter::Status::expired:
        return shown == DisplayStatus::expired;
    }
    return false;
}

// The range from `start` (a first day) to `months` months later, in the calendar.
DocumentFilter::Range monthsFrom(QDate start, int months, const DayCalendar &calendar)
{
    return {calendar.startOfDay(start),
        calendar.startOfDay(start.addMonths(months, calendar.calendar()))};
}

} // namespace

bool DocumentFilter::matches(
    const Document &document, const QDateTime &today, const DayCalendar &calendar) const
{
    if (status != Status::all
        && !passes(status, displayStatus(document, today, calendar), document.kind()))
        return false;
    if (const std::optional<Range> dates = range(period, today, calendar)) {
        const std::optional<QDateTime> issued = document.issueDate();
        if (!issued || *issued < dates->start || *issued >= dates->end)
            return false;
    }
    if (!projectID.isNull()) {
        const Project *project = document.project();
        if (!project || project->uuid() != projectID)
            return false;
    }
    if (!tag.isEmpty()) {
        const QStringList tags = document.tagList();
        const bool tagged = std::any_of(tags.begin(), tags.end(),
            [this](const QString &own) { return own.compare(tag, Qt::CaseInsensitive) == 0; });
        if (!tagged)
            return false;
    }
    return true;
}

QList<DocumentFilter::Status> DocumentFilter::choices(DocumentKind kind)
{
    if (kind == DocumentKind::quote)
        return {Status::all, Status::drafts, Status::open, Status::accepted, Status::declined,
            Status::expired};
    return {Status::all, Status::drafts, Status::open, Status::overdue, Status::paid};
}

std::optional<DocumentFilter::Range> DocumentFilter::range(
    Period period, const QDateTime &today, const DayCalendar &calendar)
{
    const QDate day = calendar.day(today);
    const QCalendar &cal = calendar.calendar();
    const int year = day.year(cal);
    const int month = day.month(cal);
    const QDate monthStart(year, month, 1, cal);
    const QDate quarterStart(year, (month - 1) / 3 * 3 + 1, 1, cal);
    const QDate yearStart(year, 1, 1, cal);
    switch (period) {
    case Period::all:
        return std::nullopt;
    case Period::thisMonth:
        return monthsFrom(monthStart, 1, calendar);
    case Period::lastMonth:
        return monthsFrom(monthStart.addMonths(-1, cal), 1, calendar);
    case Period::thisQuarter:
        return monthsFrom(quarterStart, 3, calendar);
    case Period::lastQuarter:
        return monthsFrom(quarterStart.addMonths(-3, cal), 3, calendar);
    case Period::thisYear:
        return Range {
            calendar.startOfDay(yearStart), calendar.startOfDay(yearStart.addYears(1, cal))};
    case Period::lastYear:
        return Range {
            calendar.startOfDay(yearStart.addYears(-1, cal)), calendar.startOfDay(yearStart)};
    }
    return std::nullopt;
}

QHash<QString, int64_t> DocumentFilter::amountsDue(const QList<Document *> &documents)
{
    QHash<QString, int64_t> sums;
    for (const Document *document : documents) {
        if (document->kindRaw() != rawValue(DocumentKind::invoice)
            || document->statusRaw() != rawValue(DocumentStatus::sent))
            continue;
        const int64_t due = document->cachedAmountDueMinorUnits();
        if (due < 1)
            continue;
        int64_t &sum = sums[document->currencyCode()];
        sum = Saturating::add(sum, due);
    }
    return sums;
}

QHash<QString, int64_t> DocumentFilter::totals(const QList<Document *> &documents)
{
    QHash<QString, int64_t> sums;
    for (const Document *document : documents) {
        int64_t &sum = sums[document->currencyCode()];
        sum = Saturating::add(sum, document->cachedTotalMinorUnits());
    }
    return sums;
}

DocumentFilter DocumentFilter::reading(const SavedView &view)
{
    DocumentFilter filter;
    filter.status = filterStatusFromRawValue(view.status()).value_or(Status::all);
    filter.period = filterPeriodFromRawValue(view.period()).value_or(Period::all);
    filter.projectID = view.projectID();
    filter.tag = view.tag();
    return filter;
}

void DocumentFilter::store(SavedView &view) const
{
    view.setStatus(rawValue(status));
    view.setPeriod(rawValue(period));
    view.setProjectID(projectID);
    view.setTag(tag);
}

QString rawValue(DocumentFilter::Status status)
{
    using Status = DocumentFilter::Status;
    switch (status) {
    case Status::all:
        return QStringLiteral("all");
    case Status::drafts:
        return QStringLiteral("drafts");
    case Status::open:
        return QStringLiteral("open");
    case Status::overdue:
        return QStringLiteral("overdue");
    case Status::paid:
        return QStringLiteral("paid");
    case Status::accepted:
        return QStringLiteral("accepted");
    case Status::declined:
        return QStringLiteral("declined");
    case Status::expired:
        return QStringLiteral("expired");
    }
    return {};
}

QString rawValue(DocumentFilter::Period period)
{
    using Period = DocumentFilter::Period;
    switch (period) {
    case Period::all:
        return QStringLiteral("all");
    case Period::thisMonth:
        return QStringLiteral("thisMonth");
    case Period::lastMonth:
        return QStringLiteral("lastMonth");
    case Period::thisQuarter:
        return QStringLiteral("thisQuarter");
    case Period::lastQuarter:
        return QStringLiteral("lastQuarter");
    case Period::thisYear:
        return QStringLiteral("thisYear");
    case Period::lastYear:
        return QStringLiteral("lastYear");
    }
    return {};
}

std::optional<DocumentFilter::Status> filterStatusFromRawValue(QStringView rawValue)
{
    for (DocumentFilter::Status status : DocumentFilter::allStatuses) {
        if (rawValue == ::rawValue(status))
            return status;
    }
    return std::nullopt;
}

std::optional<DocumentFilter::Period> filterPeriodFromRawValue(QStringView rawValue)
{
    for (DocumentFilter::Period period : DocumentFilter::allPeriods) {
        if (rawValue == ::rawValue(period))
            return period;
    }
    return std::nullopt;
}

QString title(DocumentFilter::Status status)
{
    using Status = DocumentFilter::Status;
    switch (status) {
    case Status::all:
        return QCoreApplication::translate("DocumentFilter", "All");
    case Status::drafts:
        return QCoreApplication::translate("DocumentFilter", "Drafts");
    case Status::open:
        return QCoreApplication::translate("DocumentFilter", "Open");
    case Status::overdue:
        return QCoreApplication::translate("DocumentFilter", "Overdue");
    case Status::paid:
        return QCoreApplication::translate("DocumentFilter", "Paid");
    case Status::accepted:
        return QCoreApplication::translate("DocumentFilter", "Accepted");
    case Status::declined:
        return QCoreApplication::translate("DocumentFilter", "Declined");
    case Status::expired:
        return QCoreApplication::translate("DocumentFilter", "Expired");
    }
    return {};
}

QString title(DocumentFilter::Period period)
{
    using Period = DocumentFilter::Period;
    switch (period) {
    case Period::all:
        return QCoreApplication::translate("DocumentFilter", "Any Date");
    case Period::thisMonth:
        return QCoreApplication::translate("DocumentFilter", "This Month");
    case Period::lastMonth:
        return QCoreApplication::translate("DocumentFilter", "Last Month");
    case Period::thisQuarter:
        return QCoreApplication::translate("DocumentFilter", "This Quarter");
    case Period::lastQuarter:
        return QCoreApplication::translate("DocumentFilter", "Last Quarter");
    case Period::thisYear:
        return QCoreApplication::translate("DocumentFilter", "This Year");
    case Period::lastYear:
        return QCoreApplication::translate("DocumentFilter", "Last Year");
    }
    return {};
}
