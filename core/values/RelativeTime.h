#pragma once

#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// How long ago (or ahead) a moment is, in a locale's own words: "yesterday", "3 hours ago",
// "in 2 weeks". The largest whole calendar unit between the two moments, counted in the given
// zone, is named; the language's word for it is used where one exists. The formatters are
// kept per thread and locale, as DateText's are.
namespace RelativeTime {

// Empty when either moment is invalid or ICU can't format for the locale.
[[nodiscard]] QString phrase(const QDateTime &date, const QDateTime &now, const QLocale &locale,
    const QTimeZone &zone = SystemZone::current());

} // namespace RelativeTime
