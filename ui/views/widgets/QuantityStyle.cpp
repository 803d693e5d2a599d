/*
 * Converts quantities in thousandths to and from field text in one locale, with Quantity doing the
 * formatting and parsing. A style hands its locale to the strategy it creates, so both sides
 * follow the same conventions. The two share their JSON form and base their hashes on the locale
 * alone.
 */
#include "ui/views/widgets/QuantityStyle.h"

#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"
#include "core/values/Quantity.h"

#include <utility>

namespace {

JSON encode(const QLocale &locale)
{
    return JSON(JSON::Object {{QStringLiteral("locale"), JSON(locale.bcp47Name())}});
}

std::optional<QLocale> decodeLocale(const JSON &json)
{
    // A missing key and a value of another type both give no locale, which makes either fromJSON()
    // return nothing. The type check has to come before the string is dereferenced.
    const std::optional<JSON> locale = json[QStringLiteral("locale")];
    if (!locale || locale->type() != JSON::Type::string)
        return std::nullopt;
    return QLocale(*locale->string());
}

} // namespace

QuantityStyle::Strategy::Strategy(QLocale locale)
    : m_locale(std::move(locale))
{ }

int64_t QuantityStyle::Strategy::parse(QStringView text) const
{
    const std::optional<int64_t> thousandths = Quantity::parse(text, m_locale);
    if (!thousandths)
        throw FormattingError();
    return *thousandths;
}

JSON QuantityStyle::Strategy::toJSON() const
{
    return encode(m_locale);
}

std::optional<QuantityStyle::Strategy> QuantityStyle::Strategy::fromJSON(const JSON &json)
{
    const std::optional<QLocale> locale = decodeLocale(json);
    if (!locale)
        return std::nullopt;
    return Strategy(*locale);
}

QuantityStyle::QuantityStyle(QLocale locale)
    : m_locale(std::move(locale))
{ }

QString QuantityStyle::format(int64_t thousandths) const
{
    return Quantity::format(thousandths, m_locale);
}

JSON QuantityStyle::toJSON() const
{
    return encode(m_locale);
}

std::optional<QuantityStyle> QuantityStyle::fromJSON(const JSON &json)
{
    const std::optional<QLocale> locale = decodeLocale(json);
    if (!locale)
        return std::nullopt;
    return QuantityStyle(*locale);
}

size_t qHash(const QuantityStyle &style, size_t seed) noexcept
{
    // The locale is all that equality compares, so equal styles get equal hashes for the same
    // seed.
    return qHash(style.locale(), seed);
}

size_t qHash(const QuantityStyle::Strategy &strategy, size_t seed) noexcept
{
    return qHash(strategy.locale(), seed);
}
