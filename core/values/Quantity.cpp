/*
 * Turns typed text into whole thousandths and back by way of Decimal: 1.5 scaled by 3 places is
 * 1500, and 1500 with exponent -3 prints as 1.5.
 */
#include "core/values/Quantity.h"

#include "core/values/DecimalInput.h"
#include "core/values/LocaleNumbers.h"

namespace Quantity {

std::optional<int64_t> parse(QStringView text, const QLocale &locale)
{
    const std::optional<Decimal> value = DecimalInput::parse(text, locale);
    if (!value)
        return std::nullopt;
    return DecimalInput::scaled(*value, 3);
}

QString format(int64_t thousandths, const QLocale &locale)
{
    return LocaleNumbers::formatNumber(Decimal::fromInt64(thousandths, -3), 0, 3, locale);
}

} // namespace Quantity
