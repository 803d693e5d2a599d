/*
 * Computes the dashboard from two separate reads. readOpen() covers today's state: it sums sent
 * invoices and quotes, narrows the overdue invoices to the few that are listed, and has nameLate()
 * fetch their numbers and clients last. make() then reads the documents issued or paid on in the
 * period or the chart's months, and spreads their amounts over the period sums, the months and the
 * top clients. The period and the chart are tested independently, so one document can count in
 * both. currencies() stands apart and ranks the currency codes by use.
 */
#include "core/reports/OverviewFigures.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/Payments.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportRow.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

void add(int64_t &sum, int64_t amount)
{
    sum = Saturating::add(sum, amount);
}

// The key paths of the open documents, in the order readOpen() reads them.
enum OpenColumn {
    // The values count from 0 and index the keyPaths list in readOpen(), so a key path added or
    // moved there needs the same change here.
    openKindColumn,
    openDueDateColumn,
    openValidUntilColumn,
    openTotalColumn,
    openPaidColumn,
    openLateFeesColumn,
};

// The number and client of each late invoice, read for the few that are listed.
void nameLate(QList<OverviewFigures::Late> &late, Context *context, const QString &noClient)
{
    if (late.isEmpty())
        return;
    // One request covers all listed invoices; readOpen() has already cut the list to lateLimit.
    QVariantList ids;
    for (const OverviewFigures::Late &invoice : std::as_const(late))
        ids.append(QVariant::fromValue(invoice.id));
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(Predicate::selfKeyPath, ids);
    QHash<ObjectID, std::pair<QString, QString>> names;
    context->readRows(request,
        {QStringLiteral("number"), QStringLiteral("client"), QStringLiteral("client.name")},
        [&](const ObjectID &id, const RowReader &values) {
            // The client reference, not its name, decides on the "No client" text. A client whose
            // name is empty still goes through displayName().
            names.insert(id,
                {values.text(0),
                    values.object(1).isNull() ? noClient : Client::displayName(values.text(2))});
        });
    // Matched by id, so the order in which the rows were read does not matter. An id that was not
    // read gets an empty number and client.
    for (OverviewFigures::Late &invoice : late)
        std::tie(invoice.number, invoice.client) = names.value(invoice.id);
}

// The open and overdue invoices, the late list and the open quotes of today. They are the
// sent ones, read with just what these figures need: on a large library most documents
// sent are long overdue.
void readOpen(OverviewFigures &figures, Context *context, const QString &currencyCode,
    const QDateTime &today, const DayCalendar &calendar, const QString &noClient)
{
    const QDateTime startOfToday = calendar.startOfDay(today);
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = ReportRow::Selection {{DocumentKind::invoice, DocumentKind::quote},
        currencyCode, DocumentStatus::sent}
                            .predicate();
    const QStringList keyPaths {QStringLiteral("kindRaw"), QStringLiteral("dueDate"),
        QStringLiteral("validUntil"), QStringLiteral("cachedTotalMinorUnits"),
        QStringLiteral("cachedPaidMinorUnits"), QStringLiteral("cachedLateFeesMinorUnits")};
    struct Overdue
    {
        // Kept beside the Late entry, which has no field for the date, because the narrowing and
        // the day count below need it.
        QDateTime due;
        OverviewFigures::Late late;
    };
    QList<Overdue> overdue;
    context->readRows(request, keyPaths, [&](const ObjectID &id, const RowReader &values) {
        const auto kindRaw = qint16(values.integer(openKindColumn));
        if (kindRaw == rawValue(DocumentKind::quote)) {
            // Only the kind, status and validity date are filled in for the status check. A quote
            // whose displayed status is no longer sent today is not counted as open.
            DocumentRow shown;
            shown.kindRaw = kindRaw;
            shown.statusRaw = rawValue(DocumentStatus::sent);
            shown.validUntil = values.date(openValidUntilColumn);
            if (displayStatusFromStartOfDay(shown, startOfToday, calendar) == DisplayStatus::sent) {
                add(figures.openQuotes, values.integer(openTotalColumn));
                ++figures.openQuoteCount;
            }
            // Leaves the callback for this row only; the read goes on with the next one.
            return;
        }
        // With a total of 10000, late fees of 500 and 4000 paid, 6500 is due.
        const int64_t due = ReportRow::amountDue(values.integer(openTotalColumn),
            values.integer(openLateFeesColumn), values.integer(openPaidColumn));
        if (due < 1)
            return;
        add(figures.open, due);
        ++figures.openCount;
        // Overdue by a day or more: due before today began.
        const std::optional<QDateTime> dueDate = values.date(openDueDateColumn);
        // An invoice due at any time today, or without a due date, stays in the open figures but
        // is not overdue.
        if (!dueDate || !(*dueDate < startOfToday))
            return;
        add(figures.overdue, due);
        ++figures.overdueCount;
        // The number, client and days stay blank here; they are filled in only for the invoices
        // that survive the narrowing.
        overdue.append({*dueDate, {id, {}, {}, due, 0}});
    });

    // The most overdue are due on the earliest days: those on the day of the sixth earliest
    // due date or before, whose days are counted and ordered.
    if (overdue.size() > OverviewFigures::lateLimit) {
        // The dates are copied because nth_element reorders its input, while the invoices should
        // keep their read order for the stable sort below.
        QList<QDateTime> dues;
        dues.reserve(overdue.size());
        for (const Overdue &invoice : std::as_const(overdue))
            dues.append(invoice.due);
        // Index 5, the sixth earliest date. The list holds more than six entries here, so the
        // iterator is valid.
        const auto last = dues.begin() + (OverviewFigures::lateLimit - 1);
        std::nth_element(dues.begin(), last, dues.end());
        // The extra day keeps invoices that tie on days overdue. If the sixth date is 3 March at
        // noon, everything due before 4 March at noon stays, so a larger amount due later on 3
        // March can still win a place. More than six may remain, and if no date can be computed,
        // nothing is removed and the sort below just has more to do.
        if (const std::optional<QDateTime> after = calendar.addingDays(1, *last))
            overdue.removeIf([&](const Overdue &invoice) { return !(invoice.due < *after); });
    }
    QList<OverviewFigures::Late> &late = figures.late;
    late.reserve(overdue.size());
    for (Overdue &invoice : overdue) {
        invoice.late.daysOverdue = Payments::daysOverdue(invoice.due, today, calendar);
        late.append(std::move(invoice.late));
    }
    // Longest overdue first, then the larger amount; full ties keep the read order.
    std::stable_sort(late.begin(), late.end(),
        [](const OverviewFigures::Late &a, const OverviewFigures::Late &b) {
            if (a.daysOverdue != b.daysOverdue)
                return a.daysOverdue > b.daysOverdue;
            return a.amountDue > b.amountDue;
        });
    // The size check matters, as resize() would pad a shorter list with blank entries.
    if (late.size() > OverviewFigures::lateLimit)
        late.resize(OverviewFigures::lateLimit);
    nameLate(late, context, noClient);
}

} // namespace

OverviewFigures OverviewFigures::make(Context *context, const DocumentFilter::Range &range,
    const QString &currencyCode, const QDateTime &today, const DayCalendar &calendar)
{
    OverviewFigures figures;
    figures.currencyCode = currencyCode;

    const QCalendar &cal = calendar.calendar();
    const QDate todayDay = calendar.day(today);
    // Year and month come from the given calendar, and cal must go into each date step too, or the
    // months would be cut by Gregorian rules.
    const QDate thisMonth(calendar.year(todayDay), calendar.month(todayDay), 1, cal);
    // Eleven months back, since today's month is the twelfth: in June 2025 the Gregorian chart
    // starts at July 2024.
    const QDate firstMonth = thisMonth.addMonths(-(monthCount - 1), cal);
    QList<DocumentFilter::Range> monthRanges;
    for (qsizetype index = 0; index < monthCount; ++index) {
        const QDate start = firstMonth.addMonths(int(index), cal);
        // Each month ends at the instant the next one starts. With the end excluded, the ranges
        // meet without gap or overlap, and a document falls into one month at most.
        monthRanges.append(
            {calendar.startOfDay(start), calendar.startOfDay(start.addMonths(1, cal))});
        figures.months.append({monthRanges.last().start, 0, 0});
    }
    const DocumentFilter::Range chart {monthRanges.first().start, monthRanges.last().end};
    const QString noClient = QCoreApplication::translate("OverviewFigures", "No client");

    readOpen(figures, context, currencyCode, today, calendar, noClient);

    // What was invoiced and paid: only documents issued or paid on in the period or the
    // chart's months can add to it.
    ReportRow::Selection selection {
        {DocumentKind::invoice, DocumentKind::creditNote}, currencyCode};
    // Both ranges are needed, because the period may lie partly or wholly outside the chart's
    // twelve months.
    selection.issuedIn = {range, chart};
    selection.paidIn = {range, chart};
    ReportData::ClientRows<TopClient, &TopClient::name> clients(noClient);
    for (const ReportRow &document : ReportRow::fetch(context, selection)) {
        if (!ReportData::countsAsRevenue(document))
            continue;
        // Without an issue date nothing is invoiced, but the payments below are still counted.
        if (document.issueDate) {
            if (ReportData::contains(range, *document.issueDate)) {
                add(figures.invoicedGross, document.cachedTotalMinorUnits);
                add(figures.invoicedNet, document.cachedNetMinorUnits);
                // Credit notes enter the invoiced amounts and the client's gross, but not the
                // number of invoices.
                if (document.kind() == DocumentKind::invoice)
                    ++figures.invoiceCount;
                add(clients.rowOf(document).gross, document.cachedTotalMinorUnits);
            }
            // One test against the whole chart spares documents outside it the twelve month
            // checks.
            if (ReportData::contains(chart, *document.issueDate)) {
                for (qsizetype index = 0; index < monthCount; ++index) {
                    if (ReportData::contains(monthRanges[index], *document.issueDate))
                        add(figures.months[index].invoiced, document.cachedTotalMinorUnits);
                }
            }
        }
        // Passes over credit notes, and spares invoices that cannot have payments the thirteen
        // amountPaid() calls below.
        if (document.kind() != DocumentKind::invoice || !document.mayHavePaid())
            continue;
        add(figures.paid, ReportData::amountPaid(document, range));
        for (qsizetype index = 0; index < monthCount; ++index)
            add(figures.months[index].paid, ReportData::amountPaid(document, monthRanges[index]));
    }

    figures.topClients
        = std::move(clients).sortedBy([](const TopClient &client) { return client.gross; });
    // A client whose gross comes to zero or less is not listed, so fewer than five may remain.
    // Removal keeps the sorted order, and the cut below therefore keeps the largest.
    figures.topClients.removeIf([](const TopClient &client) { return client.gross < 1; });
    if (figures.topClients.size() > topClientLimit)
        figures.topClients.resize(topClientLimit);
    return figures;
}

QStringList OverviewFigures::currencies(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    // No status condition is set, so drafts count as well.
    request.predicate = Predicate::in(QStringLiteral("kindRaw"),
        {int(rawValue(DocumentKind::invoice)), int(rawValue(DocumentKind::quote)),
            int(rawValue(DocumentKind::creditNote))});
    QList<GroupCount> groups = context->groupedCount(request, QStringLiteral("currencyCode"));
    // A group whose value is not a string, or is an empty one, names no currency and would put a
    // blank entry in the list.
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
