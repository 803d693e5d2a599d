#include "core/values/DocumentLanguage.h"

#include <array>
#include <initializer_list>

namespace {

struct LanguageInfo
{
    QStringView rawValue;
    QStringView nativeName;
};

// Indexed by the enumeration's value.
constexpr std::array<LanguageInfo, 6> kLanguages {{
    {u"en", u"English"},
    {u"de", u"Deutsch"},
    {u"fr", u"Français"},
    {u"es", u"Español"},
    {u"nl", u"Nederlands"},
    {u"it", u"Italiano"},
}};

const LanguageInfo &info(DocumentLanguage language)
{
    return kLanguages[static_cast<size_t>(language)];
}

} // namespace

std::optional<DocumentLanguage> documentLanguageFromRawValue(QStringView rawValue)
{
    for (DocumentLanguage language : allDocumentLanguages) {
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
    struct Entry
    {
        DocumentLanguage language;
        std::initializer_list<const char *> countries;
        const char *fallback;
    };
    static const std::array<Entry, 6> table {{
        {DocumentLanguage::english,
            {"GB", "US", "IN", "AU", "CA", "NZ", "IE", "ZA", "SG", "PH", "MY", "NG", "KE", "HK"},
            "en_GB"},
        {DocumentLanguage::german, {"DE", "AT", "CH", "LI", "LU", "BE"}, "de_DE"},
        {DocumentLanguage::french, {"FR", "BE", "CH", "CA", "LU", "MC"}, "fr_FR"},
        {DocumentLanguage::spanish,
            {"ES", "MX", "AR", "CO", "CL", "PE", "US", "UY", "VE", "EC", "GT", "CR", "PA", "DO",
                "BO", "PY"},
            "es_ES"},
        {DocumentLanguage::dutch, {"NL", "BE", "SR"}, "nl_NL"},
        {DocumentLanguage::italian, {"IT", "CH", "SM"}, "it_IT"},
    }};
    const QString code = country.toUpper();
    for (const Entry &entry : table) {
        if (entry.language != language)
            continue;
        for (const char *candidate : entry.countries) {
            if (code == QLatin1String(candidate))
                return rawValue(language) + u'_' + code;
        }
        return QLatin1String(entry.fallback);
    }
    return QStringLiteral("en_GB");
}

QLocale formattingLocale(DocumentLanguage language, const QString &country)
{
    return QLocale(formattingLocaleName(language, country));
}
