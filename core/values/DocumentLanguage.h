#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The languages in which documents, reminders, default e-mail texts and unit words are
// written; chosen per business, client and document, independently of the interface language.
// Records store the two-letter raw value.
enum class DocumentLanguage : uint8_t { english, german, french, spanish, dutch, italian };

// Every language, in the order of language pickers.
inline constexpr std::array<DocumentLanguage, 6> allDocumentLanguages {
    DocumentLanguage::english,
    DocumentLanguage::german,
    DocumentLanguage::french,
    DocumentLanguage::spanish,
    DocumentLanguage::dutch,
    DocumentLanguage::italian,
};

// The language whose code is exactly `rawValue` (lower case), or nothing.
[[nodiscard]] std::optional<DocumentLanguage> documentLanguageFromRawValue(QStringView rawValue);

// The two-letter code; also the language's id.
[[nodiscard]] QString rawValue(DocumentLanguage language);

// The language's name in that language ("Français").
[[nodiscard]] QString nativeName(DocumentLanguage language);

// The locale that formats a document's numbers and dates: the language with the business's
// country where the language is spoken there (German in Austria is de_AT), else the language's
// default country.
[[nodiscard]] QLocale formattingLocale(DocumentLanguage language, const QString &country);
// The same as a locale name ("de_AT").
[[nodiscard]] QString formattingLocaleName(DocumentLanguage language, const QString &country);

[[nodiscard]] inline size_t qHash(DocumentLanguage language, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<uint8_t>(language), seed);
}
