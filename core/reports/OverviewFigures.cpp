#include "core/reports/OverviewFigures.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportRow.h"
#include "core/store/Context.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Whether a quote still awaits an answer on `today`: sent and not expired.
bool isOpenQuote(const ReportRow &quote, const QDateTime &today, const DayCalendar &calendar)
{
    DocumentRow shown;
    shown.kindRaw = quote.kindRaw;
    shown.statusRaw = quote.statusRaw;
    shown.dueDate = quote.dueDate;
    shown.validUntil = quote.validUntil;
    return displayStatus(shown, today, calendar) == DisplayStatus::sent;
}

void add(int64_t &sum, int64_t amount)
{
    sum = Saturating::add(sum, amount);
}

} // namespace

OverviewFigures OverviewFigures::make(Context *context, const DocumentFilter::Range &range,
    const QString &currencyCode, const QDateTime &today, const DayCalendar &calendar)
{
    OverviewFigures figures;
    figures.currencyCode = currencyCode;

    const QCalendar &cal = calendar.calendar();
    const QDate todayDay = calendar.day(today);
    const QDate thisMonth(calendar.year(todayDay), calendar.month(todayDay), 1, cal);
    const QDate firstMonth = thisMonth.addMonths(-(monthCount - 1), cal);
    QList<DocumentFilter::Range> monthRanges;
    for (qsizetype index = 0; index < monthCount; ++index) {
        const QDate start = firstMonth.addMonths(int(index), cal);
        monthRanges.append(
            {calendar.startOfDay(start), calendar.startOfDay(start.addMonths(1, cal))});
        figures.months.append({monthRanges.last().start, 0, 0});
    }
    const DocumentFilter::Range chart {monthRanges.first().start, monthRanges.last().end};
    const QString noClient = QCoreApplication::translate("OverviewFigures", "No client");

    ReportData::ClientRows<TopClient, &TopClient::name> clients(noClient);
    // Only what can show: issued or paid on in the period or the chart's months, or open.
    ReportRow::Selection selection {
        {DocumentKind::invoice, DocumentKind::creditNote, DocumentKind::quote}, currencyCode};
    selection.issuedIn = {range, chart};
    selection.paidIn = {range, chart};
    selection.orStatus = DocumentStatus::sent;
    for (const ReportRow &document : ReportRow::fetch(context, selection)) {
        if (document.kind() == DocumentKind::quote) {
            if (isOpenQuote(document, today, calendar)) {
                add(figures.openQuotes, document.cachedTotalMinorUnits);
                ++figures.openQuoteCount;
            }
            continue;
        }
        if (!ReportData::countsAsRevenue(document))
            continue;
        if (document.issueDate) {
            if (ReportData::contains(range, *document.issueDate)) {
                add(figures.invoicedGross, document.cachedTotalMinorUnits);
                add(figures.invoicedNet, document.cachedNetMinorUnits);
                if (document.kind() == DocumentKind::invoice)
                    ++figures.invoiceCount;
                add(clients.rowOf(document).gross, document.cachedTotalMinorUnits);
            }
            if (ReportData::contains(chart, *document.issueDate)) {
                for (qsizetype index = 0; index < monthCount; ++index) {
                    if (ReportData::contains(monthRanges[index], *document.issueDate))
                        add(figures.months[index].invoiced, document.cachedTotalMinorUnits);
                }
            }
        }
        if (document.kind() != DocumentKind::invoice)
            continue;
        add(figures.paid, ReportData::amountPaid(document, range));
        if (document.mayHavePaid()) {
            for (qsizetype index = 0; index < monthCount; ++index)
                add(figures.months[index].paid,
                    ReportData::amountPaid(document, monthRanges[index]));
        }
        if (document.statusRaw != rawValue(DocumentStatus::sent))
            continue;
        const int64_t due = document.cachedAmountDueMinorUnits();
        if (due < 1)
            continue;
        add(figures.open, due);
        ++figures.openCount;
        const int64_t days = Payments::daysOverdue(document.dueDate, today, calendar);
        if (days < 1)
            continue;
        add(figures.overdue, due);
        ++figures.overdueCount;
        figures.late.append({document.id, document.number,
            document.client.isNull() ? noClient : document.clientName, due, days});
    }

    figures.topClients
        = std::move(clients).sortedBy([](const TopClient &client) { return client.gross; });
    figures.topClients.removeIf([](const TopClient &client) { return client.gross < 1; });
    if (figures.topClients.size() > topClientLimit)
        figures.topClients.resize(topClientLimit);

    QList<Late> &late = figures.late;
    std::stable_sort(late.begin(), late.end(), [](const Late &a, const Late &b) {
        if (a.daysOverdue != b.daysOverdue)
            return a.daysOverdue > b.daysOverdue;
        return a.amountDue > b.amountDue;
    });
    if (late.size() > lateLimit)
        late.resize(lateLimit);
    return figures;
}

QStringList OverviewFigures::currencies(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("kindRaw"),
        {int(rawValue(DocumentKind::invoice)), int(rawValue(DocumentKind::quote)),
            int(rawValue(DocumentKind::creditNote))});
    QList<GroupCount> groups = context->groupedCount(request, QStringLiteral("currencyCode"));
    groups.removeIf([](const GroupCount &group) {
        return group.value.typeId() != QMetaType::QString || group.value.toString().isEmpty();
    });
    std::stable_sort(groups.begin(), groups.end(), [](const GroupCount &a, const GroupCount &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return ReportData::plainLess(a.value.toString(), b.value.toString());
    });
    QStringList codes;
    codes.reserve(groups.size());
    for (const GroupCount &group : groups)
        codes.append(group.value.toString());
    return codes;
}
