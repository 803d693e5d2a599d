#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What a document is; the raw value is stored in Document.kindRaw.
enum class DocumentKind : int16_t { invoice = 0, quote = 1, creditNote = 2, recurring = 3 };

inline constexpr std::array<DocumentKind, 4> allDocumentKinds {
    DocumentKind::invoice, DocumentKind::quote, DocumentKind::creditNote, DocumentKind::recurring};

[[nodiscard]] constexpr int16_t rawValue(DocumentKind value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<DocumentKind> documentKindFromRawValue(int rawValue);

[[nodiscard]] QString title(DocumentKind value);
// The word for several; credit notes are listed with the invoices, so theirs is "Invoices".
[[nodiscard]] QString pluralTitle(DocumentKind value);

[[nodiscard]] inline size_t qHash(DocumentKind value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
