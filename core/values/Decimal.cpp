/*
 * Implements exact decimal arithmetic on a 128-bit significand and a power-of-ten exponent, so no
 * step passes through binary floating point. Conversions typically read text or an integer, shift
 * the exponent to reach the wanted unit, round, and take the whole number out. Values are not kept
 * in one normal form: 150 with exponent -2 and 15 with exponent -1 are the same number, and
 * equality allows for that.
 */
#include "core/values/Decimal.h"

#include <algorithm>

namespace {

using u128 = Decimal::Significand;

// Far beyond anything a conversion needs; keeps exponent arithmetic in range.
constexpr int64_t kExponentLimit = 1'000'000'000;

// Valid for n from 0 to 38 only: 10^39 no longer fits in 128 bits, whose limit is about 3.4 ×
// 10^38. Callers test the exponent first.
constexpr u128 pow10(int n)
{
    u128 value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

constexpr u128 kSignificandLimit = pow10(Decimal::maxDigits); // exclusive

// The significand with its trailing zeros moved into the exponent.
void normalize(u128 &significand, int64_t &exponent)
{
    // Zero must leave here, because 0 % 10 is 0 and the loop below would never end.
    if (significand == 0) {
        exponent = 0;
        return;
    }
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
}

} // namespace

Decimal::Decimal(bool negative, Significand significand, int32_t exponent)
    : m_negative(negative)
    , m_significand(significand)
    , m_exponent(exponent)
{
    while (m_significand >= kSignificandLimit) {
        m_significand /= 10;
        ++m_exponent;
    }
}

Decimal Decimal::fromInt64(int64_t value, int32_t exponent)
{
    // The magnitude as unsigned, so that the smallest value converts too.
    const uint64_t magnitude
        = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // For example, -1234 with exponent -2 stands for -12.34.
    return Decimal(value < 0, magnitude, exponent);
}

std::optional<Decimal> Decimal::fromPlainText(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    u128 significand = 0;
    int digits = 0; // significant digits held
    int64_t exponent = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (const char c : text) {
        if (c == '.') {
            if (sawPoint)
                return std::nullopt;
            sawPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        sawDigit = true;
        const int digit = c - '0';
        if (digits < maxDigits) {
            significand = significand * 10 + static_cast<unsigned>(digit);
            // Leading zeros don't use up the 38 digits, yet after the point they still lower the
            // exponent: "0.05" becomes 5 with exponent -2.
            if (significand != 0)
                ++digits;
            if (sawPoint)
                --exponent;
        } else if (!sawPoint) {
            ++exponent; // truncated digit of the whole part
        }
        // Tested at every character, so the exponent still fits the 32-bit cast at the end however
        // long the text is.
        if (exponent < -kExponentLimit || exponent > kExponentLimit)
            return std::nullopt;
    }
    if (!sawDigit)
        return std::nullopt;
    return Decimal(negative, significand, static_cast<int32_t>(exponent));
}

Decimal Decimal::negated() const
{
    Decimal result = *this;
    result.m_negative = !m_negative;
    return result;
}

std::optional<Decimal> Decimal::multipliedByPowerOfTen(int power) const
{
    // Added in 64 bits, so the sum can't overflow before its range is tested.
    const int64_t exponent = int64_t(m_exponent) + power;
    if (exponent < -kExponentLimit || exponent > kExponentLimit)
        return std::nullopt;
    Decimal result = *this;
    result.m_exponent = static_cast<int32_t>(exponent);
    return result;
}

Decimal Decimal::rounded() const
{
    if (m_exponent >= 0 || m_significand == 0)
        return *this;
    // With exponent -39 the value is at most 0.1. Leaving here also keeps the pow10 call below
    // within its 38.
    if (m_exponent < -maxDigits) // below one half: the significand has at most 38 digits
        return Decimal(m_negative, 0, 0);
    const u128 divisor = pow10(-m_exponent);
    u128 whole = m_significand / divisor;
    const u128 rest = m_significand % divisor;
    // The divisor is at least 10 and so even, which makes its half exact. For 12.5 the significand
    // is 125 and the divisor 10: whole is 12, rest is 5, and the result is 13; -12.5 gives -13.
    if (rest >= divisor / 2) // halves away from zero
        ++whole;
    // The fields are set directly because the constructor would turn 10^38 into 10^37 with
    // exponent 1.
    Decimal result;
    result.m_negative = m_negative;
    result.m_significand = whole; // at most 10^38, which u128 holds
    result.m_exponent = 0;
    return result;
}

std::optional<int64_t> Decimal::toInt64() const
{
    u128 magnitude = m_significand;
    // Zero may carry a huge exponent, and the multiplying loop below would run through all of it
    // without ever passing the limit.
    if (magnitude == 0)
        return 0;
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const u128 limit = m_negative ? u128(1) << 63 : (u128(1) << 63) - 1;
    if (m_exponent < 0) {
        if (m_exponent < -maxDigits)
            return std::nullopt; // not whole
        const u128 divisor = pow10(-m_exponent);
        // 1200 with exponent -2 gives 12, while 1250 leaves a remainder of 50 and is refused.
        if (magnitude % divisor != 0)
            return std::nullopt;
        magnitude /= divisor;
    } else {
        for (int32_t i = 0; i < m_exponent; ++i) {
            magnitude *= 10;
            if (magnitude > limit)
                return std::nullopt;
        }
    }
    if (magnitude > limit)
        return std::nullopt;
    const auto bits = static_cast<uint64_t>(magnitude);
    // Negated as unsigned, so that a magnitude of 2^63 becomes the smallest int64_t without signed
    // overflow.
    return m_negative ? static_cast<int64_t>(0 - bits) : static_cast<int64_t>(bits);
}

std::string Decimal::toString() const
{
    if (m_significand == 0)
        return "0";
    std::string digits;
    // The digits come out lowest first, hence the reversal after the loop.
    for (u128 rest = m_significand; rest != 0; rest /= 10)
        digits.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
    std::reverse(digits.begin(), digits.end());

    std::string text;
    if (m_negative)
        text.push_back('-');
    // Exponents from 0 to 40 are written as trailing zeros and those from -80 to -1 with a point.
    // Others use the E form: 12 with exponent 50 gives "12E50".
    if (m_exponent >= 0 && m_exponent <= 40) {
        text += digits;
        text.append(static_cast<size_t>(m_exponent), '0');
    } else if (m_exponent < 0 && m_exponent >= -80) {
        const auto fraction = static_cast<size_t>(-m_exponent);
        // Pads so that one zero stands before the point: 5 with exponent -2 becomes "005" and then
        // "0.05".
        if (digits.size() <= fraction)
            digits.insert(0, fraction - digits.size() + 1, '0');
        digits.insert(digits.size() - fraction, 1, '.');
        text += digits;
    } else {
        text += digits;
        text += 'E';
        text += std::to_string(m_exponent);
    }
    return text;
}

bool Decimal::operator==(const Decimal &other) const
{
    u128 a = m_significand;
    u128 b = other.m_significand;
    int64_t ea = m_exponent;
    int64_t eb = other.m_exponent;
    normalize(a, ea);
    normalize(b, eb);
    // Zero is settled before the signs are compared, so a negated zero equals a plain one.
    if (a == 0 || b == 0)
        return a == b;
    return m_negative == other.m_negative && a == b && ea == eb;
}
