#pragma once

#include <QTimeZone>

// The time zone that days are cut and dates printed in when no other is given.
//
// Without zone data (a system without tzdata, or TZ naming a zone that does not exist) Qt's
// system zone is invalid, and every instant converted into it comes out empty. Here such a
// zone is UTC instead: the app keeps working, with days that start at midnight UTC. The first
// time that happens it is said once on standard error.
namespace SystemZone {

// The system's zone, or UTC when the system's can't be read. Any thread.
[[nodiscard]] QTimeZone current();

// `zone` when it is valid, else UTC.
[[nodiscard]] QTimeZone usable(const QTimeZone &zone);

} // namespace SystemZone
