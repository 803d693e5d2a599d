/*
 * Builds the aging table in one pass over the sent invoices. make() skips whatever owes less than
 * one minor unit, finds the client's row, lets bucket() pick a column from the days overdue and
 * adds the amount there. Row::total() then gives the sort key, and totals() sums the columns later
 * from the finished rows.
 */
#include "core/reports/AgingReport.h"

#include "core/documents/Payments.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportRow.h"

#include <QCoreApplication>

AgingReport::Amounts AgingReport::totals() const
{
    Amounts sums {};
    for (const Row &row : rows) {
        for (size_t bucket = 0; bucket < sums.size(); ++bucket)
            sums[bucket] = Saturating::add(sums[bucket], row.amounts[bucket]);
    }
    return sums;
}

QString title(AgingReport::Bucket bucket)
{
    switch (bucket) {
    case AgingReport::Bucket::current:
        return QCoreApplication::translate("AgingReport", "Not due yet");
    case AgingReport::Bucket::days30:
        return QCoreApplication::translate("AgingReport", "1\u201330 days");
    case AgingReport::Bucket::days60:
        return QCoreApplication::translate("AgingReport", "31\u201360 days");
    case AgingReport::Bucket::days90:
        return QCoreApplication::translate("AgingReport", "61\u201390 days");
    case AgingReport::Bucket::older:
        return QCoreApplication::translate("AgingReport", "Over 90 days");
    }
    return {};
}

int64_t AgingReport::Row::total() const
{
    int64_t sum = 0;
    for (const int64_t amount : amounts)
        sum = Saturating::add(sum, amount);
    return sum;
}

AgingReport::Bucket AgingReport::bucket(int64_t daysOverdue)
{
    if (daysOverdue < 1)
        return Bucket::current;
    if (daysOverdue < 31)
        return Bucket::days30;
    // Days are whole numbers, so the limits leave no gap: 60 days still falls here, 61 goes to the
    // next bucket and 91 to the last.
    if (daysOverdue < 61)
        return Bucket::days60;
    if (daysOverdue <= 90)
        return Bucket::days90;
    return Bucket::older;
}

AgingReport AgingReport::make(Context *context, const QDateTime &today, const QString &currencyCode,
    const DayCalendar &calendar)
{
    ReportData::ClientRows<Row> rows(QCoreApplication::translate("AgingReport", "No client"));
    for (const ReportRow &invoice : ReportRow::fetch(context,
             {{DocumentKind::invoice}, currencyCode, DocumentStatus::sent},
             ReportRow::Payments::skipped)) {
        // Checked again for each invoice, so the result does not rest on the fetch's selection
        // alone.
        if (invoice.statusRaw != rawValue(DocumentStatus::sent))
            continue;
        // Settled and overpaid invoices stop here, before rowOf(), so they cannot give a client an
        // empty row.
        const int64_t due = invoice.cachedAmountDueMinorUnits();
        if (due < 1)
            continue;
        Row &row = rows.rowOf(invoice);
        // The enumerator's value is the array index: 45 days overdue gives days60, column 2.
        // Reordering Bucket therefore reorders the amounts.
        const auto column = size_t(bucket(Payments::daysOverdue(invoice.dueDate, today, calendar)));
        row.amounts[column] = Saturating::add(row.amounts[column], due);
        ++row.invoices;
    }
    return {currencyCode, std::move(rows).sortedBy([](const Row &row) { return row.total(); })};
}
