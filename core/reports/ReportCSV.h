#pragma once

#include "core/csv/CSVValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct AgingReport;
struct ClientReport;
class Context;
class DayCalendar;
struct TaxReport;

// The reports laid out as CSV tables for CSVWriter: amounts stay in minor units with their
// currency, rates in basis points and dates as instants, so that the writer formats them
// for the chosen format. Every row has as many cells as the header has headings; totals stop
// at the 64-bit limits instead of wrapping.
namespace ReportCSV {

struct Table
{
    QStringList header;
    QList<QList<CSVValue>> rows;

    bool operator==(const Table &) const = default;
};

// One row per rate, then a total row (also for a report without rows).
[[nodiscard]] Table tax(const TaxReport &report, const QString &taxLabel);
// The documents counted in the tax report; no total row.
[[nodiscard]] Table taxDocuments(const TaxReport &report, const QString &taxLabel);
// One row per client, then a total row.
[[nodiscard]] Table aging(const AgingReport &report);
// The report's rows, then its total row.
[[nodiscard]] Table clients(const ClientReport &report);

// Every invoice and credit note issued from `from` (included) until `until` (excluded), by
// issue date and then number, each in its own currency. Statuses are shown as on `today`,
// cut into days in `calendar`. Throws StoreError when the documents can't be read: an export
// that silently held no rows would pass for a period without invoices.
[[nodiscard]] Table invoices(Context *context, const QDateTime &from, const QDateTime &until,
    const QDateTime &today, const DayCalendar &calendar);

} // namespace ReportCSV
