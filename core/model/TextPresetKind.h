#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Where a text preset goes (TextPreset.kindRaw).
enum class TextPresetKind : int16_t { intro = 0, outro = 1 };

inline constexpr std::array<TextPresetKind, 2> allTextPresetKinds {
    TextPresetKind::intro, TextPresetKind::outro};

[[nodiscard]] constexpr int16_t rawValue(TextPresetKind value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<TextPresetKind> textPresetKindFromRawValue(int rawValue);

[[nodiscard]] QString title(TextPresetKind value);

[[nodiscard]] inline size_t qHash(TextPresetKind value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
