#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The level of a payment reminder (Reminder.level, Business.lateFeeFromLevel); levels
// escalate in raw-value order.
enum class ReminderLevel : int16_t { first = 1, second = 2, final = 3 };

inline constexpr std::array<ReminderLevel, 3> allReminderLevels {
    ReminderLevel::first, ReminderLevel::second, ReminderLevel::final};

[[nodiscard]] constexpr int16_t rawValue(ReminderLevel value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<ReminderLevel> reminderLevelFromRawValue(int rawValue);

[[nodiscard]] QString title(ReminderLevel value);

// The word of the document list's column and of summaries.
[[nodiscard]] QString shortTitle(ReminderLevel level);

[[nodiscard]] inline size_t qHash(ReminderLevel value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
