#include "core/values/DocumentLanguage.h"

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
