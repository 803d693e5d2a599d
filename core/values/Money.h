#pragma once

#include "core/values/Decimal.h"

#include <QHashFunctions>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class JSON;

// An amount of money: a whole count of the currency's minor units (cents for
// "USD", whole yen for "JPY") with its ISO 4217 code. Every way of making one
// upper-cases the code, except decoding, which keeps what was stored.
struct Money
{
    int64_t minorUnits = 0;
    QString currencyCode;

    Money() = default;
    Money(int64_t minorUnits, const QString &currencyCode);

    [[nodiscard]] static Money zero(const QString &currencyCode);
    // The currency's default decimals in the CLDR data (2 for "USD" and most,
    // 0 for "JPY"), independent of any locale; 2 for unknown codes.
    [[nodiscard]] static int fractionDigits(const QString &currencyCode);

    // What a person typed, read in their locale (see DecimalInput), rounded to
    // the currency's minor units halves away from zero.
    [[nodiscard]] static std::optional<Money> fromTyped(
        QStringView text, const QString &currencyCode, const QLocale &locale);
    // Plain program text: "-?[0-9]+(\.[0-9]+)?" after trimming spaces and tabs.
    [[nodiscard]] static std::optional<Money> fromDecimalString(
        QStringView text, const QString &currencyCode);

    // The exact amount in whole currency units; the exponent is minus the
    // currency's fraction digits.
    [[nodiscard]] Decimal decimalValue() const;
    // With the currency symbol, in the locale's currency format.
    [[nodiscard]] QString formatted(const QLocale &locale = QLocale()) const;
    // A plain number with exactly the currency's decimals and the locale's
    // grouping, which fromTyped reads back in the same locale.
    [[nodiscard]] QString editingText(const QLocale &locale) const;

    // {"minorUnits": integer, "currencyCode": text}.
    [[nodiscard]] JSON toJSON() const;
    // Needs both keys, an integer amount and a text code, which is kept as stored.
    [[nodiscard]] static std::optional<Money> fromJSON(const JSON &json);

    bool operator==(const Money &other) const = default;
};

// These throw MoneyError for different codes, for a result beyond 64 bits and
// for negating the smallest amount, rather than return a wrong amount.
[[nodiscard]] Money operator+(const Money &a, const Money &b);
[[nodiscard]] Money operator-(const Money &a, const Money &b);
[[nodiscard]] Money operator-(const Money &a);

[[nodiscard]] size_t qHash(const Money &money, size_t seed = 0) noexcept;

template<>
struct std::hash<Money>
{
    size_t operator()(const Money &money) const noexcept { return qHash(money); }
};
