/*
 * Converts Qt locales and time zones to ICU objects and ICU text to QString, with a fallback where
 * there is no direct counterpart.
 */
#include "core/values/IcuLocale.h"

#include <QDateTime>

#include <unicode/simpletz.h>

namespace IcuLocale {

icu::Locale fromQLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");

    // Unspecified parts stay out of the tag; a full one reads like "de-Latn-AT".
    QString tag = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript)
        tag += u'-' + QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        tag += u'-' + QLocale::territoryToCode(locale.territory());

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(tag.toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

QString toQString(const icu::UnicodeString &text)
{
    if (text.isBogus())
        return {};
    // Both sides use UTF-16 units; the length is passed because ICU's buffer need not be
    // terminated.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

std::unique_ptr<icu::TimeZone> timeZone(const QTimeZone &zone)
{
    const QByteArray id = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    const icu::UnicodeString icuID
        = icu::UnicodeString::fromUTF8(icu::StringPiece(id.constData(), int32_t(id.size())));
    std::unique_ptr<icu::TimeZone> result(icu::TimeZone::createTimeZone(icuID));
    // ICU answers its unknown zone, not null, for an id it lacks. "UTC+02:00" gives 7200 seconds,
    // so 7200000 milliseconds.
    if (zone.isValid() && *result == icu::TimeZone::getUnknown())
        result = std::make_unique<icu::SimpleTimeZone>(
            zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) * 1000, icuID);
    return result;
}

} // namespace IcuLocale
