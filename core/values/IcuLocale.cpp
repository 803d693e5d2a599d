#include "core/values/IcuLocale.h"

namespace IcuLocale {

icu::Locale fromQLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");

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
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace IcuLocale
