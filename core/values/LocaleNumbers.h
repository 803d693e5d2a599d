#pragma once

#include <QLocale>
#include <QString>

class Decimal;

// The locale-dependent number conventions of Money, Quantity and DecimalInput,
// taken from ICU (CLDR) so that what is formatted in a locale reads back in it.
// Formatters are kept per thread; nothing is shared between threads.
namespace LocaleNumbers {

struct Separators
{
    QString decimal; // empty when the locale has none
    QString grouping; // empty when the locale has none
};

// The marks that go with Latin digits in the locale, as plain numbers write them: the decimal
// mark is a point or a comma, and the grouping mark one that typed numbers read.
[[nodiscard]] Separators separators(const QLocale &locale);

// A plain number in Latin digits and an ASCII minus, with the marks of separators() and the
// locale's grouping, between minFractionDigits and maxFractionDigits decimals (halves away
// from zero where digits are cut). DecimalInput reads it back in the same locale.
[[nodiscard]] QString formatNumber(
    const Decimal &value, int minFractionDigits, int maxFractionDigits, const QLocale &locale);

// The locale's currency format for an upper-case ISO 4217 code; the currency
// decides the number of decimals.
[[nodiscard]] QString formatCurrency(
    const Decimal &value, const QString &currencyCode, const QLocale &locale);

// The currency's default number of decimals in the CLDR data, or 2 for a code it
// does not know.
[[nodiscard]] int currencyFractionDigits(const QString &currencyCode);

} // namespace LocaleNumbers
