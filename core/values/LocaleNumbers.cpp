#include "core/values/LocaleNumbers.h"

#include "core/values/Decimal.h"
#include "core/values/IcuLocale.h"

#include <QHash>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>
#include <unicode/ucurr.h>

#include <memory>

namespace LocaleNumbers {

namespace {

using Formatter = icu::number::LocalizedNumberFormatter;
using IcuLocale::toQString;

icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    // Qt's BCP 47 name drops likely subtags ("en" for en_US, "pt-PT" for Portugal),
    // which is how CLDR arranges ICU's data, so ICU falls back along the right path.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return icu::Locale::getRoot();
    return result;
}

// Plain numbers go into input fields that read only ASCII digits back, so they use
// Latin digits (and the marks that go with them) even where the locale's own
// numbering system has others.
icu::Locale latinDigitsLocale(const QLocale &locale)
{
    icu::Locale result = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    result.setKeywordValue("numbers", "latn", status);
    return result;
}

bool isPointOrComma(const icu::UnicodeString &mark)
{
    return mark == u"." || mark == u",";
}

// A grouping mark that typed numbers read: a point or a comma, or one they drop (white
// space, apostrophes).
bool isReadableGrouping(const icu::UnicodeString &mark)
{
    if (isPointOrComma(mark))
        return true;
    if (mark.length() != 1)
        return false;
    const char16_t c = mark.charAt(0);
    return c == u'\'' || c == u'\u2019' || u_isUWhiteSpace(c);
}

// The locale's symbols for plain numbers in Latin digits, with marks that typed numbers read
// back. CLDR gives a few locales other marks beside Latin digits (U+2E41 in Fulah in Adlam
// script, U+060C in Kashmiri); those take the point or comma that the decimal mark leaves,
// and the minus sign is the ASCII one.
icu::DecimalFormatSymbols plainSymbols(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(latinDigitsLocale(locale), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        symbols = icu::DecimalFormatSymbols(icu::Locale("en_US_POSIX"), status);
    }
    using Symbol = icu::DecimalFormatSymbols::ENumberFormatSymbol;
    const Symbol decimalSymbol = icu::DecimalFormatSymbols::kDecimalSeparatorSymbol;
    const Symbol groupingSymbol = icu::DecimalFormatSymbols::kGroupingSeparatorSymbol;
    icu::UnicodeString decimal = symbols.getSymbol(decimalSymbol);
    icu::UnicodeString grouping = symbols.getSymbol(groupingSymbol);
    if (!isPointOrComma(decimal))
        decimal = grouping == u"." ? u"," : u".";
    if (!grouping.isEmpty() && (!isReadableGrouping(grouping) || grouping == decimal))
        grouping = decimal == u"." ? u"," : u".";
    symbols.setSymbol(decimalSymbol, decimal);
    symbols.setSymbol(groupingSymbol, grouping);
    // Some locales print U+2212 or wrap the sign in direction marks.
    symbols.setSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol, u"-");
    return symbols;
}

QString localeKey(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QStringLiteral("C") : locale.bcp47Name();
}

bool isCurrencyCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

// Building an ICU formatter costs far more than formatting with one, and lists
// format an amount per row, so each thread keeps the few it has built. Nothing is
// shared between threads.
constexpr qsizetype kCacheLimit = 64;

template<typename Value, typename Make>
const Value &cached(
    QHash<QString, std::shared_ptr<const Value>> &cache, const QString &key, Make make)
{
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        if (cache.size() >= kCacheLimit)
            cache.clear();
        it = cache.insert(key, std::make_shared<const Value>(make()));
    }
    return **it;
}

QString format(const Formatter &formatter, const Decimal &value)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string text = value.toString();
    const icu::number::FormattedNumber formatted = formatter.formatDecimal(text, status);
    const icu::UnicodeString result = formatted.toString(status);
    if (U_FAILURE(status))
        return QString::fromStdString(text);
    return toQString(result);
}

} // namespace

Separators separators(const QLocale &locale)
{
    thread_local QHash<QString, std::shared_ptr<const Separators>> cache;
    return cached(cache, localeKey(locale), [&locale]() -> Separators {
        const icu::DecimalFormatSymbols symbols = plainSymbols(locale);
        return {toQString(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)),
            toQString(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))};
    });
}

QString formatNumber(
    const Decimal &value, int minFractionDigits, int maxFractionDigits, const QLocale &locale)
{
    thread_local QHash<QString, std::shared_ptr<const Formatter>> cache;
    const QString key = localeKey(locale) + u' ' + QString::number(minFractionDigits) + u' '
        + QString::number(maxFractionDigits);
    const Formatter &formatter = cached(cache, key, [&]() -> Formatter {
        return icu::number::NumberFormatter::withLocale(latinDigitsLocale(locale))
            .symbols(plainSymbols(locale))
            .precision(icu::number::Precision::minMaxFraction(minFractionDigits, maxFractionDigits))
            .roundingMode(UNUM_ROUND_HALFUP);
    });
    return format(formatter, value);
}

QString formatCurrency(const Decimal &value, const QString &currencyCode, const QLocale &locale)
{
    if (!isCurrencyCode(currencyCode)) {
        // No currency format exists for such a code: the number, then the code.
        const int digits = currencyFractionDigits(currencyCode);
        const QString number = formatNumber(value, digits, digits, locale);
        return currencyCode.isEmpty() ? number : number + QChar(0x00A0) + currencyCode;
    }
    thread_local QHash<QString, std::shared_ptr<const Formatter>> cache;
    const Formatter &formatter
        = cached(cache, localeKey(locale) + u' ' + currencyCode, [&]() -> Formatter {
              UErrorCode status = U_ZERO_ERROR;
              const icu::CurrencyUnit unit(
                  reinterpret_cast<const char16_t *>(currencyCode.utf16()), status);
              // A code ICU rejects formats as a plain number.
              const auto base = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                    .roundingMode(UNUM_ROUND_HALFUP);
              return U_SUCCESS(status) ? base.unit(unit) : base;
          });
    return format(formatter, value);
}

int currencyFractionDigits(const QString &currencyCode)
{
    if (!isCurrencyCode(currencyCode))
        return 2;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(
        reinterpret_cast<const char16_t *>(currencyCode.utf16()), &status);
    if (U_FAILURE(status) || digits < 0)
        return 2;
    return digits;
}

} // namespace LocaleNumbers
