#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What the delivery line of a document states (Document.deliveryKindRaw).
enum class DeliveryKind : int16_t {
    none = 0,
    deliveryDate = 1,
    serviceDate = 2,
    deliveryPeriod = 3,
    servicePeriod = 4
};

inline constexpr std::array<DeliveryKind, 5> allDeliveryKinds {DeliveryKind::none,
    DeliveryKind::deliveryDate, DeliveryKind::serviceDate, DeliveryKind::deliveryPeriod,
    DeliveryKind::servicePeriod};

[[nodiscard]] constexpr int16_t rawValue(DeliveryKind value)
{
    return static_cast<int16_t>(value);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<DeliveryKind> deliveryKindFromRawValue(int rawValue);

[[nodiscard]] QString title(DeliveryKind value);

// The period kinds carry a start and an end.
[[nodiscard]] constexpr bool isPeriod(DeliveryKind kind)
{
    return kind == DeliveryKind::deliveryPeriod || kind == DeliveryKind::servicePeriod;
}

[[nodiscard]] inline size_t qHash(DeliveryKind value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
