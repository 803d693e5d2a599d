/*
 * Sums invoices and credit notes per client in one pass. Each revenue document first fills a
 * scratch row with what it contributes, and only then is the client's row looked up and increased,
 * so a document without a contribution creates none. total() works afterwards on the finished
 * rows.
 */
#include "core/reports/ClientReport.h"

#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportRow.h"

#include <QCoreApplication>

#include <algorithm>

ClientReport::Row ClientReport::total() const
{
    Row sum;
    sum.client = QCoreApplication::translate("ClientReport", "Total");
    for (const Row &row : rows) {
        sum.documents = Saturating::add(sum.documents, row.documents);
        sum.net = Saturating::add(sum.net, row.net);
        sum.gross = Saturating::add(sum.gross, row.gross);
        sum.paid = Saturating::add(sum.paid, row.paid);
        sum.open = Saturating::add(sum.open, row.open);
    }
    return sum;
}

ClientReport ClientReport::make(
    Context *context, const DocumentFilter::Range &range, const QString &currencyCode)
{
    ReportData::ClientRows<Row> rows(QCoreApplication::translate("ClientReport", "No client"));
    // Only what can add something: issued or paid on in the range, or open.
    ReportRow::Selection selection {{DocumentKind::invoice, DocumentKind::creditNote}, currencyCode};
    selection.issuedIn = {range};
    selection.paidIn = {range};
    selection.orStatus = DocumentStatus::sent;
    const QList<ReportRow> documents = ReportRow::fetch(context, selection);
    for (const ReportRow &document : documents) {
        if (!ReportData::countsAsRevenue(document))
            continue;
        Row added;
        // A document without an issue date is never in range, but it can still add paid and open
        // amounts.
        const bool inRange = document.issueDate && ReportData::contains(range, *document.issueDate);
        if (inRange) {
            added.documents = 1;
            added.net = document.cachedNetMinorUnits;
            added.gross = document.cachedTotalMinorUnits;
        }
        // Credit notes count towards documents, net and gross only. For an invoice, payments are
        // looked up even when it was issued outside the range: issued in March and paid in April,
        // it adds only its payment to April's report.
        if (document.kind() != DocumentKind::creditNote) {
            added.paid = ReportData::amountPaid(document, range);
            // Clamped at zero so that an overpaid invoice cannot hide another one's debt: a total
            // of 10000 with 12000 paid gives 0, not -2000.
            if (document.statusRaw == rawValue(DocumentStatus::sent))
                added.open = std::max<int64_t>(document.cachedAmountDueMinorUnits(), 0);
        }
        // A document that adds nothing lists no client.
        if (!inRange && added.paid == 0 && added.open == 0 && !rows.contains(document.client))
            continue;
        // A document in range gets here even with zero amounts, because it still counts as one
        // document.
        Row &row = rows.rowOf(document);
        row.documents = Saturating::add(row.documents, added.documents);
        row.net = Saturating::add(row.net, added.net);
        row.gross = Saturating::add(row.gross, added.gross);
        row.paid = Saturating::add(row.paid, added.paid);
        row.open = Saturating::add(row.open, added.open);
    }
    return {currencyCode, std::move(rows).sortedBy([](const Row &row) { return row.gross; })};
}
