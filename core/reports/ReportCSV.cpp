/*
 * Turns finished report structs, and for the invoice list the result of a store query, into tables
 * of typed cells. Each function writes a header and then appends one list of cells per record in
 * the same column order, so a new column has to go into both lists at the same position. Values
 * that are absent still get an empty text cell, which keeps later cells under their headings. The
 * functions share no state: sums are kept in local variables and added with Saturating. Only the
 * invoice list reads from the Context; the others work from the report they are given.
 */
#include "core/reports/ReportCSV.h"

#include "core/reports/AgingReport.h"
#include "core/reports/ClientReport.h"
#include "core/reports/TaxReport.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DisplayStatus.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/Project.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"

#include <QCoreApplication>

namespace ReportCSV {

namespace {

// Free functions have no QObject::tr, so the lookup names its translation context itself. Without
// a matching translation Qt returns the source text unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("ReportCSV", text);
}

// "Net (EUR)".
QString withCurrency(const QString &heading, const QString &currencyCode)
{
    return heading + QStringLiteral(" (") + currencyCode + u')';
}

CSVValue text(const QString &value)
{
    return CSVValue::text(value);
}

} // namespace

Table tax(const TaxReport &report, const QString &taxLabel)
{
    const QString &currency = report.currencyCode;
    Table table;
    table.header = {tr("Tax"), tr("Rate %"), withCurrency(tr("Net"), currency),
        withCurrency(taxLabel, currency), withCurrency(tr("Gross"), currency)};
    int64_t netSum = 0;
    int64_t taxSum = 0;
    for (const TaxReport::Row &row : report.rows) {
        // The test is whether a rate is present, not whether it is zero: a row with 0 basis points
        // keeps the plain label and shows a rate, while a row without one is labelled, for a label
        // "VAT", "No VAT" and has an empty rate cell.
        const CSVValue label = row.basisPoints ? text(taxLabel) : text(tr("No ") + taxLabel);
        const CSVValue rate = row.basisPoints ? CSVValue::percent(*row.basisPoints) : text({});
        table.rows.append(
            {label, rate, CSVValue::money(row.net, currency), CSVValue::money(row.tax, currency),
                CSVValue::money(Saturating::add(row.net, row.tax), currency)});
        netSum = Saturating::add(netSum, row.net);
        taxSum = Saturating::add(taxSum, row.tax);
    }
    // The total gross is formed from the two column sums, not from the gross cells: net 10000 and
    // 5000 with tax 1900 and 0 give 15000, 1900 and 16900.
    table.rows.append({text(tr("Total")), text({}), CSVValue::money(netSum, currency),
        CSVValue::money(taxSum, currency),
        CSVValue::money(Saturating::add(netSum, taxSum), currency)});
    return table;
}

Table taxDocuments(const TaxReport &report, const QString &taxLabel)
{
    const QString &currency = report.currencyCode;
    Table table;
    // The date column takes its heading from the basis because the entry's date changes meaning
    // with it: the issue date when invoiced, a payment or paid date when paid.
    table.header
        = {tr("Number"), tr("Type"), report.basis == ReportBasis::paid ? tr("Paid on") : tr("Date"),
            tr("Client"), withCurrency(tr("Net"), currency), withCurrency(taxLabel, currency),
            withCurrency(tr("Gross"), currency)};
    for (const TaxReport::Entry &entry : report.entries) {
        table.rows.append({text(entry.number), text(title(entry.kind)), CSVValue::date(entry.date),
            text(entry.client), CSVValue::money(entry.net, currency),
            CSVValue::money(entry.tax, currency),
            CSVValue::money(Saturating::add(entry.net, entry.tax), currency)});
    }
    return table;
}

Table aging(const AgingReport &report)
{
    const QString &currency = report.currencyCode;
    Table table;
    table.header = {tr("Client"), tr("Invoices")};
    // These headings follow AgingReport::buckets, while the cells below follow the order of
    // Amounts. Both must list the buckets in the same order, or amounts land under the wrong
    // heading.
    for (AgingReport::Bucket bucket : AgingReport::buckets)
        table.header.append(withCurrency(title(bucket), currency));
    table.header.append(withCurrency(tr("Total"), currency));

    // Gives the bucket cells followed by their sum, so amounts of 100, 0 and 250 become four cells
    // ending in 350. Client rows and the total row both use it and so keep the same width.
    const auto amountCells = [&](const AgingReport::Amounts &amounts) {
        QList<CSVValue> cells;
        int64_t sum = 0;
        for (int64_t amount : amounts) {
            cells.append(CSVValue::money(amount, currency));
            sum = Saturating::add(sum, amount);
        }
        cells.append(CSVValue::money(sum, currency));
        return cells;
    };
    int64_t invoices = 0;
    for (const AgingReport::Row &row : report.rows) {
        table.rows.append(QList<CSVValue> {text(row.client), CSVValue::number(row.invoices)}
            + amountCells(row.amounts));
        invoices = Saturating::add(invoices, row.invoices);
    }
    // The amounts of this row come from the report's own totals; only the number of invoices is
    // summed here.
    table.rows.append(QList<CSVValue> {text(tr("Total")), CSVValue::number(invoices)}
        + amountCells(report.totals()));
    return table;
}

Table clients(const ClientReport &report)
{
    const QString &currency = report.currencyCode;
    Table table;
    table.header = {tr("Client"), tr("Documents"), withCurrency(tr("Net"), currency),
        withCurrency(tr("Gross"), currency), withCurrency(tr("Paid"), currency),
        withCurrency(tr("Open now"), currency)};
    // The total is appended to a temporary copy of the rows, so it passes through the same cell
    // list as a client and the report stays unchanged. Its first cell is the client text that
    // total() supplies.
    for (const ClientReport::Row &row : report.rows + QList {report.total()}) {
        table.rows.append({text(row.client), CSVValue::number(row.documents),
            CSVValue::money(row.net, currency), CSVValue::money(row.gross, currency),
            CSVValue::money(row.paid, currency), CSVValue::money(row.open, currency)});
    }
    return table;
}

Table invoices(Context *context, const QDateTime &from, const QDateTime &until,
    const QDateTime &today, const DayCalendar &calendar)
{
    Table table;
    table.header = {tr("Number"), tr("Type"), tr("Status"), tr("Date"), tr("Due"), tr("Client"),
        tr("Client no."), tr("Currency"), tr("Net"), tr("Tax"), tr("Total"), tr("Paid"),
        tr("Due amount"), tr("Paid on"), tr("Project"), tr("Tags")};

    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("kindRaw"),
                            {rawValue(DocumentKind::invoice), rawValue(DocumentKind::creditNote)})
        && Predicate::greaterOrEqual(QStringLiteral("issueDate"), from)
        && Predicate::less(QStringLiteral("issueDate"), until);
    // The issue date is an instant, so two documents of one day are ordered by time first; the
    // number decides only between equal instants.
    request.sortDescriptors
        = {{QStringLiteral("issueDate"), true}, {QStringLiteral("number"), true}};
    const QList<Document *> documents = context->fetchAs<Document>(request);

    for (const Document *document : documents) {
        // kind() and status() read unknown raw values as an invoice and a draft.
        const DocumentKind kind = document->kind();
        const QString currency = document->currencyCode();
        const int64_t net = document->cachedNetMinorUnits();
        const int64_t total = document->cachedTotalMinorUnits();
        // Only a sent invoice shows an amount due. Other statuses and credit notes show 0, and so
        // does an overpaid invoice: a cached amount of -500 is raised to 0.
        int64_t due = 0;
        if (kind == DocumentKind::invoice && document->status() == DocumentStatus::sent)
            due = std::max<int64_t>(document->cachedAmountDueMinorUnits(), 0);
        const Client *client = document->client();
        const Project *project = document->project();
        // Tax is derived as total minus net, so 11900 and 10000 give 1900. Client and project may
        // be null, in which case their cells are empty text.
        table.rows.append({text(document->number()), text(title(kind)),
            text(title(displayStatus(*document, today, calendar), kind)),
            CSVValue::date(document->issueDate()), CSVValue::date(document->dueDate()),
            text(client ? client->displayName() : QString()),
            text(client ? client->number() : QString()), text(currency),
            CSVValue::money(net, currency),
            CSVValue::money(Saturating::subtract(total, net), currency),
            CSVValue::money(total, currency),
            CSVValue::money(document->cachedPaidMinorUnits(), currency),
            CSVValue::money(due, currency), CSVValue::date(document->paidAt()),
            text(project ? project->name() : QString()), text(document->tags())});
    }
    return table;
}

} // namespace ReportCSV
