#include "ui/models/time/TimeCells.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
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
    const bool thisYear = calendar.year(calendar.day(*date)) == calendar.year(calendar.day(now));
    return DateText::skeleton(date, thisYear ? "EEEMMMd" : "yEEEMMMd", locale, calendar.timeZone());
}

QString timeRange(const TimeEntry &entry, const DayCalendar &calendar, const QLocale &locale)
{
    const std::optional<QDateTime> start = entry.start();
    if (!start)
        return {};
    const auto time = [&](const QDateTime &instant) {
        return locale.toString(
            instant.toTimeZone(calendar.timeZone()).time(), QLocale::ShortFormat);
    };
    const std::optional<QDateTime> end = entry.end();
    return time(*start) + QChar(0x2013) + (end ? time(*end) : QString());
}

QString hours(const TimeEntry &entry, const QDateTime &now)
{
    const int64_t seconds = entry.duration(now);
    return entry.isRunning() ? TimeMath::clock(seconds) : TimeMath::hoursAndMinutes(seconds);
}

QString currencyCode(const TimeEntry &entry, const Business &business)
{
    if (const Client *client = entry.client())
        return client->effectiveCurrencyCode(business);
    return business.currencyCode();
}

int64_t minorUnits(const TimeEntry &entry, const Business &business, const QDateTime &now)
{
    const int64_t seconds = entry.isRunning()
        ? entry.duration(now)
        : TimeMath::billedSeconds(entry, business.timeRoundingMinutes(), now);
    return TimeMath::amount(seconds, TimeMath::hourlyRate(entry.client(), business));
}

QString amount(
    const TimeEntry &entry, const Business &business, const QDateTime &now, const QLocale &locale)
{
    if (!entry.isBillable())
        return QString(QChar(0x2013));
    return Money(minorUnits(entry, business, now), currencyCode(entry, business)).formatted(locale);
}

QString status(const TimeEntry &entry, const std::optional<QString> &invoiceNumber)
{
    if (entry.isRunning())
        return QStringLiteral("Running");
    if (entry.isBilled())
        return invoiceNumber ? QStringLiteral("Billed on ") + *invoiceNumber
                             : QStringLiteral("Billed");
    return entry.isBillable() ? QStringLiteral("Unbilled") : QStringLiteral("Not billable");
}

QList<Sum> unbilled(const QList<TimeEntry *> &entries, const Business &business)
{
    QMap<QString, int64_t> sums;
    for (const TimeEntry *entry : entries) {
        if (!entry->isBillableNow())
            continue;
        int64_t &sum = sums[currencyCode(*entry, business)];
        // Stopped entries only, so `now` plays no part.
        sum = Saturating::add(sum, minorUnits(*entry, business, QDateTime()));
    }
    QList<Sum> ordered;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        ordered.append({it.key(), it.value()});
    return ordered;
}

Totals totals(const QList<TimeEntry *> &entries, const Business &business, const QDateTime &now)
{
    Totals totals;
    for (const TimeEntry *entry : entries)
        totals.seconds = Saturating::add(totals.seconds, entry->duration(now));
    totals.unbilled = unbilled(entries, business);
    return totals;
}

QString totalText(int64_t seconds)
{
    return QCoreApplication::translate("TimeFooter", "%1 h")
        .arg(TimeMath::hoursAndMinutes(seconds));
}

} // namespace TimeCells
