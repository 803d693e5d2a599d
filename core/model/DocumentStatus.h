#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The stored status of a document (Document.statusRaw); lists show the display status.
enum class DocumentStatus : int16_t { draft = 0, sent = 1, paid = 2, accepted = 3, declined = 4 };

inline constexpr std::array<DocumentStatus, 5> allDocumentStatuses {DocumentStatus::draft,
    DocumentStatus::sent, DocumentStatus::paid, DocumentStatus::accepted, DocumentStatus::declined};

[[nodiscard]] constexpr int16_t rawValue(DocumentStatus value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<DocumentStatus> documentStatusFromRawValue(int rawValue);

[[nodiscard]] inline size_t qHash(DocumentStatus value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
