#pragma once

#include "core/documents/NumberFormatError.h"
#include "core/model/DocumentKind.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

class Business;

// What gets numbered from a pattern of the business; the raw value (also the `id`) is the
// text that starts the kind's sequence keys.
enum class NumberedKind : uint8_t { invoice, quote, creditNote, client };

inline constexpr std::array<NumberedKind, 4> allNumberedKinds {
    NumberedKind::invoice, NumberedKind::quote, NumberedKind::creditNote, NumberedKind::client};

[[nodiscard]] QString rawValue(NumberedKind kind);
[[nodiscard]] inline QString id(NumberedKind kind)
{
    return rawValue(kind);
}
// No value for a text that is none of the raw values.
[[nodiscard]] std::optional<NumberedKind> numberedKindFromRawValue(QStringView rawValue);
[[nodiscard]] QString title(NumberedKind kind);
// The sequence a document kind numbers in: a recurring template numbers as an invoice.
[[nodiscard]] NumberedKind numbered(DocumentKind kind);
// Whether the kind's pattern may show the client's number or count per client.
[[nodiscard]] bool allowsClient(NumberedKind kind);

// The kind's pattern, as the business stores it.
[[nodiscard]] QString format(NumberedKind kind, const Business &business);
// Stores `text` exactly as given when it parses for the kind; otherwise returns the parse
// error and leaves the business untouched. The caller saves.
[[nodiscard]] std::optional<NumberFormatError> setFormat(
    NumberedKind kind, const QString &text, Business &business);

// One ready-made pattern offered in the numbering settings.
struct NumberPreset
{
    QString title;
    QString pattern;

    bool operator==(const NumberPreset &) const = default;
};

[[nodiscard]] QList<NumberPreset> presets(NumberedKind kind);

[[nodiscard]] inline size_t qHash(NumberedKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
