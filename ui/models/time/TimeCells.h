#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

#include "ui/models/time/TimeRow.h"

class Business;

// The texts of the time table's cells and its footer, as pure functions of an entry's row (its
// price already worked out), the business whose rounding applies, and the calendar, locale and
// now passed in.
namespace TimeCells {

// "Tue, Mar 3"; with the year outside the current one ("Wed, Mar 3, 2025"); empty without a date.
[[nodiscard]] QString day(const std::optional<QDateTime> &date, const QDateTime &now,
    const DayCalendar &calendar, const QLocale &locale);
// "9:05 AM–10:30 AM", "9:05 AM–" while running; empty without a start.
[[nodiscard]] QString timeRange(
    const TimeRow &entry, const DayCalendar &calendar, const QLocale &locale);
// The running clock "1:02:05", else "1:07" (no rounding).
[[nodiscard]] QString hours(const TimeRow &entry, const QDateTime &now);

// Minor units of the entry's time: running, the unrounded seconds at `now`; otherwise the
// rounded ones. Not billable or not, as the amount column prices it.
[[nodiscard]] int64_t minorUnits(
    const TimeRow &entry, const Business &business, const QDateTime &now);
// "–" when not billable, else the formatted minorUnits().
[[nodiscard]] QString amount(
    const TimeRow &entry, const Business &business, const QDateTime &now, const QLocale &locale);
// "Running", "Billed on <number>" (`invoiceNumber` when the invoice was found), "Billed",
// "Unbilled" or "Not billable".
[[nodiscard]] QString status(const TimeRow &entry, const std::optional<QString> &invoiceNumber);

// One currency's unbilled sum.
struct Sum
{
    QString currencyCode; // as the rule yields it
    int64_t minorUnits = 0;

    bool operator==(const Sum &) const = default;
};

// What the footer shows: all the time, and the unbilled sums by currency code.
struct Totals
{
    int64_t seconds = 0;
    QList<Sum> unbilled; // ordered by code

    bool operator==(const Totals &) const = default;
};

// The unbilled sums of the entries billable now, ordered by code; sums stop at the 64-bit
// limits.
[[nodiscard]] QList<Sum> unbilled(const QList<TimeRow> &entries, const Business &business);
// Every entry's duration at `now` (running ones too), and unbilled().
[[nodiscard]] Totals totals(
    const QList<TimeRow> &entries, const Business &business, const QDateTime &now);
// "12:30 h".
[[nodiscard]] QString totalText(int64_t seconds);

} // namespace TimeCells
