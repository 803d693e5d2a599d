#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// How a payment was made; stored in Payment.method as its text raw value.
enum class PaymentMethod : uint8_t { bankTransfer, cash, card, paypal, cheque, other };

inline constexpr std::array<PaymentMethod, 6> allPaymentMethods {PaymentMethod::bankTransfer,
    PaymentMethod::cash, PaymentMethod::card, PaymentMethod::paypal, PaymentMethod::cheque,
    PaymentMethod::other};

[[nodiscard]] QString rawValue(PaymentMethod method);
// No value for a text that is none of the raw values.
[[nodiscard]] std::optional<PaymentMethod> paymentMethodFromRawValue(QStringView rawValue);
[[nodiscard]] QString title(PaymentMethod method);

[[nodiscard]] inline size_t qHash(PaymentMethod method, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(method), seed);
}
