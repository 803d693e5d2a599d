#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

// Bridges between Qt's and ICU's locale and text types, for the locale data Qt lacks
// (names of regions and currencies). Include only from .cpp files.
namespace IcuLocale {

// The ICU locale with the same language, script and territory; the C locale becomes
// "en_US_POSIX", the locale of text that does not depend on the user.
[[nodiscard]] icu::Locale fromQLocale(const QLocale &locale);

[[nodiscard]] QString toQString(const icu::UnicodeString &text);

// The ICU zone for a Qt zone; an invalid zone gives UTC. Qt's fixed-offset zones
// ("UTC+02:00") have ids ICU does not know, so they become a zone of that offset rather
// than ICU's silent fallback to GMT.
[[nodiscard]] std::unique_ptr<icu::TimeZone> timeZone(const QTimeZone &zone);

} // namespace IcuLocale
