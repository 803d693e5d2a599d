#pragma once

#include "core/values/Decimal.h"

#include <QLocale>
#include <QStringView>

#include <cstdint>
#include <optional>

// The one reading of numbers that people type, in any locale: currency symbols,
// units, stray spaces and grouping marks around or inside the number are
// tolerated, and a lone point or comma is told apart as grouping or decimal mark
// by the locale only where the text itself leaves it open ("1,234" in en_US and
// de_DE). A minus is the hyphen-minus or U+2212 MINUS SIGN. Everything else is
// refused as absent.
namespace DecimalInput {

[[nodiscard]] std::optional<Decimal> parse(QStringView text, const QLocale &locale);

// value × 10^scale rounded to a whole number, halves away from zero; absent
// outside the 64-bit range.
[[nodiscard]] std::optional<int64_t> scaled(const Decimal &value, int scale);

} // namespace DecimalInput
