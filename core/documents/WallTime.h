#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Clock times on calendar days, as people type them. A day may skip an hour or have one
// twice when clocks change; the rule here is the one every time sheet uses.
namespace WallTime {

// The instant at hour:minute:00 on the day in the zone, in UTC. A time the day skips
// (clocks put forward) becomes the next time that exists; a time that occurs twice (clocks
// put back) is its first occurrence. An invalid day gives an invalid instant; a time the
// calendar can't place gives the start of the day.
[[nodiscard]] QDateTime on(QDate day, int hour, int minute, const QTimeZone &zone);

// As above at hour:minute:second, except that a time occurring twice is the occurrence at
// `offsetFromUtc` seconds ahead of UTC when that is one of the two; so an edited entry keeps
// the occurrence it had.
[[nodiscard]] QDateTime on(QDate day, int hour, int minute, int second, const QTimeZone &zone,
    std::optional<int> offsetFromUtc);

// As above, except that a time occurring twice is its later occurrence.
[[nodiscard]] QDateTime laterOn(QDate day, int hour, int minute, int second, const QTimeZone &zone);

} // namespace WallTime
