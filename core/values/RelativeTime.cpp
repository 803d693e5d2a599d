/*
 * Words the gap between two moments by trying units from years down to seconds and handing the
 * first one that fits at least once to ICU. The two moments are put in order first, so counting
 * only ever runs forward, and the sign comes back at the end. Formatters are kept in a per-thread
 * cache.
 */
#include "core/values/RelativeTime.h"

#include "core/values/IcuLocale.h"

#include <QHash>

#include <unicode/reldatefmt.h>

#include <array>
#include <memory>

namespace {

struct RelativeUnit
{
    URelativeDateTimeUnit unit;
    // Moves a moment on by n units.
    QDateTime (*step)(const QDateTime &, qint64);
    // A unit's usual length, for a first guess of the count.
    qint64 seconds;
};

const std::array<RelativeUnit, 7> kRelativeUnits {{
    {UDAT_REL_UNIT_YEAR, [](const QDateTime &t, qint64 n) { return t.addYears(int(n)); },
        365 * 86400},
    {UDAT_REL_UNIT_MONTH, [](const QDateTime &t, qint64 n) { return t.addMonths(int(n)); },
        28 * 86400},
    {UDAT_REL_UNIT_WEEK, [](const QDateTime &t, qint64 n) { return t.addDays(7 * n); }, 7 * 86400},
    {UDAT_REL_UNIT_DAY, [](const QDateTime &t, qint64 n) { return t.addDays(n); }, 86400},
    {UDAT_REL_UNIT_HOUR, [](const QDateTime &t, qint64 n) { return t.addSecs(3600 * n); }, 3600},
    {UDAT_REL_UNIT_MINUTE, [](const QDateTime &t, qint64 n) { return t.addSecs(60 * n); }, 60},
    {UDAT_REL_UNIT_SECOND, [](const QDateTime &t, qint64 n) { return t.addSecs(n); }, 1},
}};

// The most whole units that fit from `from` to the later `to`.
qint64 wholeUnits(const RelativeUnit &unit, const QDateTime &from, const QDateTime &to)
{
    // The guess can be too high or too low, so the calendar step decides. January 1 to March 31 of
    // a common year is 89 days, 89 / 28 guesses 3 months, but three steps reach April 1, so the
    // count drops to 2.
    qint64 count = from.secsTo(to) / unit.seconds;
    while (count > 0 && unit.step(from, count) > to)
        --count;
    // Needed where a unit runs shorter than its usual length: a day of 23 hours guesses 0, yet one
    // calendar step already reaches the same time next day.
    while (unit.step(from, count + 1) <= to)
        ++count;
    return count;
}

const icu::RelativeDateTimeFormatter *relativeFormatter(const QLocale &locale)
{
    thread_local QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> cache;
    // Script and territory matter, as for DateText.
    const QString key = QString::number(locale.language()) + u'-' + QString::number(locale.script())
        + u'-' + QString::number(locale.territory());
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Bounds the cache. Clearing frees the formatters, so a returned pointer must not be kept
        // past a later call on the same thread.
        if (cache.size() >= 64)
            cache.clear();
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_shared<icu::RelativeDateTimeFormatter>(IcuLocale::fromQLocale(locale),
            nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
        // A failure is stored as null, so the locale isn't tried again while the entry lasts.
        it = cache.insert(key, U_SUCCESS(status) ? made : nullptr);
    }
    return it->get();
}

} // namespace

namespace RelativeTime {

QString phrase(
    const QDateTime &date, const QDateTime &now, const QLocale &locale, const QTimeZone &zone)
{
    const icu::RelativeDateTimeFormatter *formatter = relativeFormatter(locale);
    if (!formatter || !date.isValid() || !now.isValid())
        return {};
    const QTimeZone in = zone.isValid() ? zone : QTimeZone::utc();
    const bool past = date < now;
    // The steps count in the zone the moment carries, so both are converted before any counting.
    const QDateTime from = (past ? date : now).toTimeZone(in);
    const QDateTime to = (past ? now : date).toTimeZone(in);
    const RelativeUnit *chosen = &kRelativeUnits.back();
    qint64 count = 0;
    // Ten days give 0 years, 0 months and 1 week, and the search stops there. Under a second,
    // every count is 0 and the unit stays the second.
    for (const RelativeUnit &unit : kRelativeUnits) {
        count = wholeUnits(unit, from, to);
        chosen = &unit;
        if (count > 0)
            break;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    formatter->format(double(past ? -count : count), chosen->unit, text, status);
    return U_SUCCESS(status) ? IcuLocale::toQString(text) : QString();
}

} // namespace RelativeTime
