#pragma once

#include <QLocale>
#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

// Bridges between Qt's and ICU's locale and text types, for the locale data Qt lacks
// (names of regions and currencies). Include only from .cpp files.
namespace IcuLocale {

// The ICU locale with the same language, script and territory; the C locale becomes
// "en_US_POSIX", the locale of text that does not depend on the user.
[[nodiscard]] icu::Locale fromQLocale(const QLocale &locale);

[[nodiscard]] QString toQString(const icu::UnicodeString &text);

} // namespace IcuLocale
