#pragma once

#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// Dates as people read them, in a locale's own words and order, cut into days in the given
// zone. The formatters are made once per locale, zone and form and kept per thread, since
// loading a locale's patterns is the costly part. An absent or invalid date gives empty text.
namespace DateText {

// "March 14, 2025", "14. März 2025".
[[nodiscard]] QString longDate(const std::optional<QDateTime> &date, const QLocale &locale,
    const QTimeZone &zone = SystemZone::current());

// "Mar 14, 2025", "14.03.2025".
[[nodiscard]] QString abbreviatedDate(const std::optional<QDateTime> &date, const QLocale &locale,
    const QTimeZone &zone = SystemZone::current());

// The fields of a skeleton ("LLLL", "yyyy", "LLLL yyyy") spelt and ordered as the locale
// does; empty when the locale has no pattern for it.
[[nodiscard]] QString skeleton(const std::optional<QDateTime> &date, const char *skeleton,
    const QLocale &locale, const QTimeZone &zone = SystemZone::current());

} // namespace DateText
