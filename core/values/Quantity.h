#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Quantities are whole thousandths in a signed 64-bit integer: 1 piece is 1000,
// 1.5 hours 1500, 0.25 kg 250. There is no quantity type, only these conversions.
namespace Quantity {

// A typed number (see DecimalInput) in thousandths, halves away from zero;
// negative quantities are accepted.
[[nodiscard]] std::optional<int64_t> parse(QStringView text, const QLocale &locale);

// Up to three decimals without trailing zeros, with the locale's marks.
[[nodiscard]] QString format(int64_t thousandths, const QLocale &locale);

} // namespace Quantity
