/*
 * Maps each document language to its code, its own name and the locale used for formatting, all
 * from one constant table. The formatting locale joins the language with the customer-facing
 * country where the table lists that pair, and otherwise uses the language's fallback.
 */
#include "core/values/DocumentLanguage.h"

#include <array>
#include <initializer_list>

namespace {

struct LanguageInfo
{
    QStringView rawValue;
    QStringView nativeName;
    // Where the language is spoken, documents follow that country's conventions; elsewhere
    // those of `fallback`.
    std::initializer_list<const char *> countries;
    const char *fallback;
};

// Indexed by the enumeration's value.
constexpr std::array<LanguageInfo, 6> kLanguages {{
    {u"en", u"English",
        {"GB", "US", "IN", "AU", "CA", "NZ", "IE", "ZA", "SG", "PH", "MY", "NG", "KE", "HK"},
        "en_GB"},
    {u"de", u"Deutsch", {"DE", "AT", "CH", "LI", "LU", "BE"}, "de_DE"},
    {u"fr", u"Français", {"FR", "BE", "CH", "CA", "LU", "MC"}, "fr_FR"},
    {u"es", u"Español",
        {"ES", "MX", "AR", "CO", "CL", "PE", "US", "UY", "VE", "EC", "GT", "CR", "PA", "DO", "BO",
            "PY"},
        "es_ES"},
    {u"nl", u"Nederlands", {"NL", "BE", "SR"}, "nl_NL"},
    {u"it", u"Italiano", {"IT", "CH", "SM"}, "it_IT"},
}};

const LanguageInfo &info(DocumentLanguage language)
{
    // The index is not checked, so the table's entries must keep the order of the enumerators, and
    // a new language needs its entry at the matching place.
    return kLanguages[static_cast<size_t>(language)];
}

} // namespace

std::optional<DocumentLanguage> documentLanguageFromRawValue(QStringView rawValue)
{
    for (DocumentLanguage language : allDocumentLanguages) {
        // The match is exact and case-sensitive: "de" is found, "DE" is not.
        if (info(language).rawValue == rawValue)
            return language;
    }
    return std::nullopt;
}

QString rawValue(DocumentLanguage language)
{
    return info(language).rawValue.toString();
}

QString nativeName(DocumentLanguage language)
{
    return info(language).nativeName.toString();
}

QString formattingLocaleName(DocumentLanguage language, const QString &country)
{
    const LanguageInfo &entry = info(language);
    // Upper-cased because the table and locale names write countries that way: German with "at"
    // gives "de_AT".
    const QString code = country.toUpper();
    for (const char *candidate : entry.countries) {
        if (code == QLatin1String(candidate))
            return rawValue(language) + u'_' + code;
    }
    // Reached for an unlisted or empty country: German with "US" gives "de_DE".
    return QLatin1String(entry.fallback);
}

QLocale formattingLocale(DocumentLanguage language, const QString &country)
{
    return QLocale(formattingLocaleName(language, country));
}
