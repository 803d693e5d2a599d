/*
 * Formats a double through ICU's compact short notation in the conventions of the given locale,
 * falling back to Qt's plain number text when ICU reports an error.
 */
#include "core/values/CompactNumber.h"

#include "core/values/IcuLocale.h"

#include <unicode/numberformatter.h>

#include <cmath>

QString CompactNumber::format(double value, const QLocale &locale)
{
    if (std::isnan(value))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(
        IcuLocale::fromQLocale(locale))
                                        .notation(icu::number::Notation::compactShort())
                                        .formatDouble(value, status)
                                        .toString(status);
    // One status runs through the whole chain, so this single check covers both steps.
    if (U_FAILURE(status))
        return QString::number(value);
    return IcuLocale::toQString(text);
}
