/*
 * Supplies a valid zone in every case by putting UTC in place of an invalid one; only current()
 * also reports the fallback, while usable() substitutes silently.
 */
#include "core/values/SystemZone.h"

#include <atomic>
#include <cstdio>

namespace SystemZone {

namespace {

void reportFallbackOnce()
{
    static std::atomic_bool reported = false;
    // The exchange hands back the former value in one atomic step, so of several threads arriving
    // together just one prints.
    if (reported.exchange(true))
        return;
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty())
        std::fprintf(stderr, "quillmoor: The system's time zone is unknown; working in UTC.\n");
    else
        std::fprintf(stderr,
            "quillmoor: There is no data for the time zone \"%s\" (tzdata is missing or TZ names "
            "no zone); working in UTC.\n",
            id.constData());
    std::fflush(stderr);
}

} // namespace

QTimeZone current()
{
    QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid())
        return zone;
    reportFallbackOnce();
    return QTimeZone::utc();
}

QTimeZone usable(const QTimeZone &zone)
{
    return zone.isValid() ? zone : QTimeZone::utc();
}

} // namespace SystemZone
