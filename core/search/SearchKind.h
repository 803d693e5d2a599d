#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The group of a quick-open entry; raw-value order is the order of the groups shown for an
// empty query.
enum class SearchKind : int16_t {
    action = 0,
    invoice = 1,
    quote = 2,
    recurring = 3,
    client = 4,
    catalogItem = 5,
    project = 6,
};

inline constexpr std::array<SearchKind, 7> allSearchKinds {SearchKind::action, SearchKind::invoice,
    SearchKind::quote, SearchKind::recurring, SearchKind::client, SearchKind::catalogItem,
    SearchKind::project};

[[nodiscard]] constexpr int16_t rawValue(SearchKind value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<SearchKind> searchKindFromRawValue(int rawValue);

// The heading of the kind's group.
[[nodiscard]] QString title(SearchKind value);

[[nodiscard]] inline size_t qHash(SearchKind value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
