#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An exact base-10 number used only inside conversions between text and whole
// counts (minor units, thousandths, basis points): a sign, a significand of at
// most 38 decimal digits and a power-of-ten exponent. Never stored.
class Decimal
{
public:
    __extension__ typedef unsigned __int128 Significand;
    static constexpr int maxDigits = 38;

    Decimal() = default;
    // Significands beyond 38 digits are truncated toward zero, which keeps every
    // later rounding to a whole number exact.
    Decimal(bool negative, Significand significand, int32_t exponent);

    [[nodiscard]] static Decimal fromInt64(int64_t value, int32_t exponent = 0);
    // Reads "-?[0-9]*(\.[0-9]*)?" with at least one digit, independent of any
    // locale; absent for anything else.
    [[nodiscard]] static std::optional<Decimal> fromPlainText(std::string_view text);

    [[nodiscard]] bool isNegative() const { return m_negative; }
    [[nodiscard]] bool isZero() const { return m_significand == 0; }
    [[nodiscard]] Significand significand() const { return m_significand; }
    [[nodiscard]] int32_t exponent() const { return m_exponent; }

    [[nodiscard]] Decimal negated() const;
    // Exact; absent only when the exponent would leave its range.
    [[nodiscard]] std::optional<Decimal> multipliedByPowerOfTen(int power) const;
    // To a whole number, halves away from zero.
    [[nodiscard]] Decimal rounded() const;
    // Only when the value is whole and fits.
    [[nodiscard]] std::optional<int64_t> toInt64() const;

    // "-1234.56", or with an exponent ("12E+30") where plain digits would be long;
    // the form ICU's decimal formatting reads.
    [[nodiscard]] std::string toString() const;

    // Numeric equality: 1.50 equals 1.5, and zero has no sign.
    bool operator==(const Decimal &other) const;

private:
    bool m_negative = false;
    Significand m_significand = 0;
    int32_t m_exponent = 0;
};
