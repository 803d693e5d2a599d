#include "core/values/LocaleNumbers.h"

#include "core/values/Decimal.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>

namespace LocaleNumbers {

namespace {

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

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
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

QString format(const icu::number::LocalizedNumberFormatter &formatter, const Decimal &value)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string text = value.toString();
    const icu::number::FormattedNumber formatted = formatter.formatDecimal(text, status);
    icu::UnicodeString result = formatted.toString(status);
    if (U_FAILURE(status))
        return QString::fromStdString(text);
    return toQString(result);
}

} // namespace

Separators separators(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icuLocale(locale), status);
    if (U_FAILURE(status))
        return {QStringLiteral("."), QStringLiteral(",")};
    return {toQString(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)),
        toQString(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))};
}

QString formatNumber(
    const Decimal &value, int minFractionDigits, int maxFractionDigits, const QLocale &locale)
{
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .precision(icu::number::Precision::minMaxFraction(
                                   minFractionDigits, maxFractionDigits))
                               .roundingMode(UNUM_ROUND_HALFUP);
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
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit unit(reinterpret_cast<const char16_t *>(currencyCode.utf16()), status);
    if (U_FAILURE(status)) {
        const int digits = currencyFractionDigits(currencyCode);
        return formatNumber(value, digits, digits, locale) + QChar(0x00A0) + currencyCode;
    }
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .unit(unit)
                               .roundingMode(UNUM_ROUND_HALFUP);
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
