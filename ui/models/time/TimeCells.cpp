/*
 * Works out the texts and sums of a time table from the values passed in, and keeps no state
 * between calls. Time becomes money only in price(): minorUnits(), the amount cell and the
 * footer's unbilled sums all go through it, so a stopped billable row adds the same minor units
 * its own cell is formatted from.
 */
#include "ui/models/time/TimeCells.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Saturating.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"

#include <QCoreApplication>
#include <QMap>

namespace TimeCells {

QString day(const std::optional<QDateTime> &date, const QDateTime &now, const DayCalendar &calendar,
    const QLocale &locale)
{
    if (!date || !date->isValid())
        return {};
    // Both instants are cut into days by the calendar before their years are compared, so around
    // New Year its time zone decides whether the year is shown.
    const bool thisYear = calendar.year(calendar.day(*date)) == calendar.year(calendar.day(now));
    return DateText::skeleton(date, thisYear ? "EEEMMMd" : "yEEEMMMd", locale, calendar.timeZone());
}

QString timeRange(const TimeRow &entry, const DayCalendar &calendar, const QLocale &locale)
{
    const std::optional<QDateTime> &start = entry.start;
    if (!start)
        return {};
    const auto time = [&](const QDateTime &instant) {
        return locale.toString(
            instant.toTimeZone(calendar.timeZone()).time(), QLocale::ShortFormat);
    };
    const std::optional<QDateTime> &end = entry.end;
    // Only clock times appear: an entry from 23:00 to 01:00 on the next day gives no hint of the
    // change of day.
    return time(*start) + QChar(0x2013) + (end ? time(*end) : QString());
}

QString hours(const TimeRow &entry, const QDateTime &now)
{
    const int64_t seconds = entry.duration(now);
    return entry.isRunning() ? TimeMath::clock(seconds) : TimeMath::hoursAndMinutes(seconds);
}

namespace {

int64_t price(const TimeRow &entry, int64_t roundingMinutes, const QDateTime &now)
{
    // Each stopped entry is rounded by itself, before any summing, so a sum can exceed the price
    // of the total time. A running one follows its seconds.
    const int64_t seconds = entry.isRunning()
        ? entry.duration(now)
        : TimeMath::roundUp(entry.duration(now), roundingMinutes);
    return TimeMath::amount(seconds, entry.hourlyRate());
}

} // namespace

int64_t minorUnits(const TimeRow &entry, const Business &business, const QDateTime &now)
{
    return price(entry, business.timeRoundingMinutes(), now);
}

QString amount(
    const TimeRow &entry, const Business &business, const QDateTime &now, const QLocale &locale)
{
    // Checked here because minorUnits() prices entries that aren't billable too.
    if (!entry.isBillable)
        return QString(QChar(0x2013));
    return Money(minorUnits(entry, business, now), entry.currencyCode()).formatted(locale);
}

QString status(const TimeRow &entry, const std::optional<QString> &invoiceNumber)
{
    if (entry.isRunning())
        return QStringLiteral("Running");
    // Asked before the billable flag, so a billed entry reads as billed whatever that flag says.
    if (entry.isBilled())
        return invoiceNumber ? QStringLiteral("Billed on ") + *invoiceNumber
                             : QStringLiteral("Billed");
    return entry.isBillable ? QStringLiteral("Unbilled") : QStringLiteral("Not billable");
}

QList<Sum> unbilled(const QList<TimeRow> &entries, const Business &business)
{
    QMap<QString, int64_t> sums;
    const int64_t rounding = business.timeRoundingMinutes();
    // Rows of one client follow each other often: the last sum found serves the next.
    QString lastCode;
    // Null until the first billable entry, which forces a lookup even if its currency code equals
    // the still empty lastCode. Codes EUR, EUR, USD, EUR take three lookups.
    int64_t *sum = nullptr;
    for (const TimeRow &entry : entries) {
        if (!entry.isBillableNow())
            continue;
        if (!sum || entry.currencyCode() != lastCode) {
            lastCode = entry.currencyCode();
            sum = &sums[lastCode];
        }
        // Stopped entries only, so `now` plays no part.
        *sum = Saturating::add(*sum, price(entry, rounding, QDateTime()));
    }
    QList<Sum> ordered;
    // QMap iterates in ascending key order, which gives the order by code.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        ordered.append({it.key(), it.value()});
    return ordered;
}

Totals totals(const QList<TimeRow> &entries, const Business &business, const QDateTime &now)
{
    Totals totals;
    // Running and non-billable entries count here but not in the unbilled sums, so the hours shown
    // can exceed those behind the money.
    for (const TimeRow &entry : entries)
        totals.seconds = Saturating::add(totals.seconds, entry.duration(now));
    totals.unbilled = unbilled(entries, business);
    return totals;
}

QString totalText(int64_t seconds)
{
    return QCoreApplication::translate("TimeFooter", "%1 h")
        .arg(TimeMath::hoursAndMinutes(seconds));
}

} // namespace TimeCells
