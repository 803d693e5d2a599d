#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// How reminders add a late fee (Business.lateFeeKindRaw).
enum class LateFeeKind : int16_t { none = 0, fixed = 1, percentage = 2 };

inline constexpr std::array<LateFeeKind, 3> allLateFeeKinds {
    LateFeeKind::none, LateFeeKind::fixed, LateFeeKind::percentage};

[[nodiscard]] constexpr int16_t rawValue(LateFeeKind value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<LateFeeKind> lateFeeKindFromRawValue(int rawValue);

[[nodiscard]] QString title(LateFeeKind value);

[[nodiscard]] inline size_t qHash(LateFeeKind value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
