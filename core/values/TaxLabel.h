#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The name under which a business's tax is printed; stored as its raw value in
// `Business.taxLabelRaw`.
enum class TaxLabel : int16_t { vat = 0, gst = 1, salesTax = 2, tax = 3, custom = 4 };

// Every label, in raw order.
inline constexpr std::array<TaxLabel, 5> allTaxLabels {
    TaxLabel::vat, TaxLabel::gst, TaxLabel::salesTax, TaxLabel::tax, TaxLabel::custom};

// The label with this raw value; nothing outside 0 to 4.
[[nodiscard]] std::optional<TaxLabel> taxLabelFromRawValue(int raw);

[[nodiscard]] constexpr int16_t rawValue(TaxLabel label)
{
    return static_cast<int16_t>(label);
}

// "VAT", "GST", "Sales Tax", "Tax" or "Custom".
[[nodiscard]] QString title(TaxLabel label);
