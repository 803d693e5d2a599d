/*
 * Turns finished reports into tables of text cells and serves one such table to Qt views. The
 * static builders (taxRates, taxDocuments, aging, clients) make a Table by value from a report;
 * setTable then puts it in the model, and data and headerData answer from it by role. The builders
 * touch no model state, so they can be called without an instance. Headings, cells and
 * firstAmountColumn are written separately in each builder and have to agree in order and number.
 * The remaining functions word the headings and explanations around the tables.
 */
#include "ui/models/reports/ReportTableModel.h"

#include "core/model/DocumentKind.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"
#include "core/values/PlainText.h"

namespace {

// Marks the totals line in lineIdRole. It can't collide with the other ids of the rates table,
// which are numbers.
const QString totalLineId = QStringLiteral("total");
constexpr QChar enDash = u'\u2013';

ReportTableModel::Cell textCell(const QString &text, bool bold = false)
{
    ReportTableModel::Cell cell;
    cell.text = text;
    cell.bold = bold;
    return cell;
}

ReportTableModel::Cell countCell(int64_t count)
{
    return textCell(QString::number(count));
}

// The report's row without a client record gets the fixed id "none", so that its line can still be
// told from the others.
QString clientLineId(const std::optional<ObjectID> &id)
{
    return id ? id->uriRepresentation() : QStringLiteral("none");
}

} // namespace

ReportTableModel::ReportTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// A new table may differ in both rows and columns, so the swap is a full reset: views drop their
// indexes, and persistent indexes become invalid.
void ReportTableModel::setTable(Table table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

// Empty for a row outside the table and also for a line with no document behind it, such as a
// totals line, so callers can pass a view's current row of -1.
std::optional<ObjectID> ReportTableModel::document(int row) const
{
    if (row < 0 || row >= m_table.lines.size())
        return std::nullopt;
    return m_table.lines[row].document;
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_table.lines.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.headers.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of another model and those outside the current rows and columns, which makes
    // the row lookup below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &line = m_table.lines[index.row()];
    // The id belongs to the whole line, so it is answered for every column, before the check for a
    // missing cell.
    if (role == lineIdRole)
        return line.id;
    // The column count comes from the headings, so a line with fewer cells passes checkIndex and
    // must be caught here.
    if (index.column() >= line.cells.size())
        return {};
    const Cell &cell = line.cells[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cell.caption.isEmpty() ? cell.text : cell.text + u'\n' + cell.caption;
    case Qt::AccessibleTextRole:
        // A client's name, a number or a title beside a caption that may be one too.
        return cell.caption.isEmpty() ? cell.text
                                      : PlainText::isolated(cell.text) + QStringLiteral(", ")
                + PlainText::isolated(cell.caption);
    case lineRole:
        return cell.text;
    case captionRole:
        return cell.caption;
    case toneRole:
        // Sent as a plain int, so that a delegate can compare it without the enum being known to
        // QVariant.
        return int(cell.tone);
    case boldRole:
        return cell.bold;
    case amountRole:
        return cell.amount;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (cell.amount ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.headers.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_table.headers[section];
    if (role == Qt::TextAlignmentRole) {
        // Over amounts the heading lines up with them.
        const bool amounts = section >= m_table.firstAmountColumn;
        return QVariant::fromValue(
            Qt::Alignment((amounts ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter));
    }
    return {};
}

QString ReportTableModel::money(int64_t minorUnits, const QString &currencyCode, const QLocale &locale)
{
    // The code is put in upper case first, so "eur" and "EUR" format alike.
    return Money(minorUnits, currencyCode.toUpper()).formatted(locale);
}

ReportTableModel::Table ReportTableModel::taxRates(
    const TaxReport &report, const QString &taxLabel, const QLocale &locale)
{
    Table table;
    table.headers = {taxLabel, tr("Net"), taxLabel, tr("Gross")};
    table.firstAmountColumn = 1;
    const auto amount = [&](int64_t value, bool bold) {
        Cell cell = textCell(money(value, report.currencyCode, locale), bold);
        cell.amount = true;
        return cell;
    };
    // The total's row is labelled by the flag alone; its basisPoints are not looked at, so an
    // empty rate there doesn't read as the line without tax.
    const auto add = [&](const TaxReport::Row &row, bool isTotal) {
        Line line;
        line.isTotal = isTotal;
        QString name;
        if (isTotal) {
            line.id = totalLineId;
            name = tr("Total");
        } else if (row.basisPoints) {
            // A rate of 1900 basis points gets the id "1900"; the row without a rate gets "-1"
            // below, which keeps it apart from a rate of 0.
            line.id = QString::number(*row.basisPoints);
            name = taxLabel + u' ' + Percent::format(*row.basisPoints);
        } else {
            line.id = QStringLiteral("-1");
            name = tr("No %1").arg(taxLabel);
        }
        line.cells = {textCell(name, isTotal), amount(row.net, isTotal), amount(row.tax, isTotal),
            amount(row.gross(), isTotal)};
        table.lines.append(std::move(line));
    };
    for (const TaxReport::Row &row : report.rows)
        add(row, false);
    add(report.total(), true);
    return table;
}

ReportTableModel::Table ReportTableModel::taxDocuments(const TaxReport &report,
    const QString &taxLabel, const QLocale &locale, const QTimeZone &zone)
{
    Table table;
    table.headers = {tr("No."), report.basis == ReportBasis::paid ? tr("Paid on") : tr("Date"),
        tr("Client"), tr("Net"), taxLabel, tr("Gross")};
    table.firstAmountColumn = 3;
    const auto amount = [&](int64_t value) {
        Cell cell = textCell(money(value, report.currencyCode, locale));
        cell.amount = true;
        return cell;
    };
    for (const TaxReport::Entry &entry : report.entries) {
        Line line;
        line.id = entry.id.uriRepresentation();
        line.document = entry.id;
        Cell number = textCell(entry.number);
        // The caption becomes the second line under the number. It explains why the amounts of
        // this line may count against the others.
        if (entry.kind == DocumentKind::creditNote)
            number.caption = tr("Credit note");
        line.cells = {number, textCell(DateText::abbreviatedDate(entry.date, locale, zone)),
            textCell(entry.client), amount(entry.net), amount(entry.tax), amount(entry.gross())};
        table.lines.append(std::move(line));
    }
    return table;
}

ReportTableModel::Table ReportTableModel::aging(const AgingReport &report, const QLocale &locale)
{
    Table table;
    table.headers = {tr("Client"), tr("Invoices")};
    for (AgingReport::Bucket bucket : AgingReport::buckets)
        table.headers.append(title(bucket));
    table.headers.append(tr("Total"));
    table.firstAmountColumn = 2;
    const auto amount = [&](int64_t value, bool bold, bool red) {
        // Zero is drawn as a dash, yet stays an amount cell and keeps its trailing alignment.
        Cell cell = textCell(value == 0 ? QString(enDash) : money(value, report.currencyCode, locale), bold);
        cell.amount = true;
        // Red needs both a late column and a positive value, so a zero or a credit balance in a
        // late column stays in the primary tone.
        cell.tone = red && value > 0 ? Tone::alert : Tone::primary;
        return cell;
    };
    const auto add = [&](const AgingReport::Row &row, bool isTotal) {
        Line line;
        line.isTotal = isTotal;
        line.id = isTotal ? totalLineId : clientLineId(row.id);
        line.cells = {textCell(row.client, isTotal), countCell(row.invoices)};
        for (AgingReport::Bucket bucket : AgingReport::buckets) {
            // Red starts after the days30 bucket: what isn't due yet and the first late bucket
            // keep the primary tone.
            const bool late = bucket != AgingReport::Bucket::current
                && bucket != AgingReport::Bucket::days30;
            // The enum value is the index into amounts. Headings and cells both walk
            // AgingReport::buckets, which keeps each amount under its own title.
            line.cells.append(amount(row.amounts[size_t(bucket)], isTotal, late));
        }
        // The sum across the buckets is bold on every line and never red, since it mixes amounts
        // due and not due.
        line.cells.append(amount(row.total(), true, false));
        table.lines.append(std::move(line));
    };
    if (report.rows.isEmpty())
        return table;
    // A row put together by hand, since the report gives totals for the amounts alone; the invoice
    // count is added up in the loop below. Two clients with 3 and 4 invoices give 7.
    AgingReport::Row total;
    total.client = tr("Total");
    total.amounts = report.totals();
    for (const AgingReport::Row &row : report.rows) {
        add(row, false);
        total.invoices += row.invoices;
    }
    add(total, true);
    return table;
}

ReportTableModel::Table ReportTableModel::clients(const ClientReport &report, const QLocale &locale)
{
    Table table;
    table.headers = {tr("Client"), tr("Documents"), tr("Net"), tr("Gross"), tr("Paid"), tr("Open now")};
    table.firstAmountColumn = 2;
    const auto add = [&](const ClientReport::Row &row, bool isTotal) {
        Line line;
        line.isTotal = isTotal;
        line.id = isTotal ? totalLineId : clientLineId(row.id);
        line.cells = {textCell(row.client, isTotal), countCell(row.documents)};
        // The order here must follow the headings Net, Gross, Paid, Open now; nothing else ties a
        // value to its column.
        for (int64_t value : {row.net, row.gross, row.paid, row.open}) {
            Cell cell = textCell(money(value, report.currencyCode, locale), isTotal);
            cell.amount = true;
            line.cells.append(cell);
        }
        table.lines.append(std::move(line));
    };
    if (report.rows.isEmpty())
        return table;
    for (const ClientReport::Row &row : report.rows)
        add(row, false);
    add(report.total(), true);
    return table;
}

QString ReportTableModel::documentsHeading(qsizetype count)
{
    if (count == 0)
        return tr("No documents in this period");
    return count == 1 ? tr("1 document") : tr("%1 documents").arg(count);
}

QString ReportTableModel::taxExplanation(ReportBasis basis, const QString &period)
{
    if (basis == ReportBasis::paid) {
        return tr("What was paid %1: an invoice paid in part counts in part; credit notes count "
                  "when refunded.")
            .arg(period);
    }
    return tr("Invoices and credit notes dated %1, whether paid or not. Credit notes count against "
              "them.")
        .arg(period);
}

QString ReportTableModel::agingExplanation(
    const QDateTime &today, const QLocale &locale, const QTimeZone &zone)
{
    return tr("What's owed on sent invoices as of %1, by how far past the due date it is.")
        .arg(DateText::longDate(today, locale, zone));
}

QString ReportTableModel::clientExplanation(const QString &period)
{
    return tr("Invoiced and paid %1, and what each client owes now.").arg(period);
}

QString ReportTableModel::periodText(
    const DocumentFilter::Range &range, const DayCalendar &calendar, const QLocale &locale)
{
    // The range's end is the first moment after it: a quarter ending at the start of Apr 1 is
    // shown as ending Mar 31. If the day before can't be computed, the end itself is shown.
    const QDateTime last = calendar.addingDays(-1, range.end).value_or(range.end);
    const QTimeZone &zone = calendar.timeZone();
    return DateText::abbreviatedDate(range.start, locale, zone) + QStringLiteral(" \u2013 ")
        + DateText::abbreviatedDate(last, locale, zone);
}

#include "moc_ReportTableModel.cpp"
