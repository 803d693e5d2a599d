#pragma once

#include <QString>

#include <array>
#include <optional>

// What assistants may do, ordered: each level allows what the ones below it do. The raw value
// is what the settings store.
enum class AssistantAccess : int { readOnly = 0, drafts = 1, everything = 2 };

inline constexpr std::array<AssistantAccess, 3> allAssistantAccess {
    AssistantAccess::readOnly, AssistantAccess::drafts, AssistantAccess::everything};

[[nodiscard]] constexpr int rawValue(AssistantAccess value)
{
    return static_cast<int>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<AssistantAccess> assistantAccessFromRawValue(int rawValue);

// "Look only", "Make invoices and quotes", "Everything".
[[nodiscard]] QString title(AssistantAccess value);
// The sentence under the title in the settings and the approval question.
[[nodiscard]] QString detail(AssistantAccess value);
