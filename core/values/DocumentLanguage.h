#pragma once

#include <QHashFunctions>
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

[[nodiscard]] inline size_t qHash(DocumentLanguage language, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<uint8_t>(language), seed);
}
