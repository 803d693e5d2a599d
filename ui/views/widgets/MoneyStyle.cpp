/*
 * Converts between amounts in minor units and the text of a money field, for one currency code and
 * locale. MoneyStyle writes the text and hands out a Strategy with the same two values to read it
 * back; the number rules for both directions are Money's. Each can be stored as JSON, in one
 * shared shape that encode() and decode() keep.
 */
#include "ui/views/widgets/MoneyStyle.h"

#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"
#include "core/values/Money.h"

#include <utility>

namespace {

JSON encode(const QString &currencyCode, const QLocale &locale)
{
    // The locale is stored by name alone, so number options set on the QLocale are not kept.
    return JSON(JSON::Object {
        {QStringLiteral("currencyCode"), JSON(currencyCode)},
        {QStringLiteral("locale"), JSON(locale.bcp47Name())},
    });
}

std::optional<std::pair<QString, QLocale>> decode(const JSON &json)
{
    const std::optional<JSON> code = json[QStringLiteral("currencyCode")];
    const std::optional<JSON> locale = json[QStringLiteral("locale")];
    // Missing fields and fields of another type are refused together, before either value is read
    // below.
    if (!code || code->type() != JSON::Type::string || !locale
        || locale->type() != JSON::Type::string)
        return std::nullopt;
    return std::pair {*code->string(), QLocale(*locale->string())};
}

} // namespace

MoneyStyle::Strategy::Strategy(QString currencyCode, QLocale locale)
    : m_currencyCode(std::move(currencyCode))
    , m_locale(std::move(locale))
{ }

int64_t MoneyStyle::Strategy::parse(QStringView text) const
{
    const std::optional<Money> money = Money::fromTyped(text, m_currencyCode, m_locale);
    // Money's empty answer becomes an exception here, so a returned amount, zero included, was
    // really typed.
    if (!money)
        throw FormattingError();
    return money->minorUnits;
}

JSON MoneyStyle::Strategy::toJSON() const
{
    return encode(m_currencyCode, m_locale);
}

std::optional<MoneyStyle::Strategy> MoneyStyle::Strategy::fromJSON(const JSON &json)
{
    const auto fields = decode(json);
    if (!fields)
        return std::nullopt;
    return Strategy(fields->first, fields->second);
}

MoneyStyle::MoneyStyle(QString currencyCode, QLocale locale)
    : m_currencyCode(std::move(currencyCode))
    , m_locale(std::move(locale))
{ }

QString MoneyStyle::format(int64_t minorUnits) const
{
    // Upper case is for formatting only. The stored code stays as given, so "eur" and "EUR" give
    // the same text but are unequal styles.
    return Money(minorUnits, m_currencyCode.toUpper()).editingText(m_locale);
}

MoneyStyle::Strategy MoneyStyle::parseStrategy() const
{
    return Strategy(m_currencyCode, m_locale);
}

JSON MoneyStyle::toJSON() const
{
    return encode(m_currencyCode, m_locale);
}

std::optional<MoneyStyle> MoneyStyle::fromJSON(const JSON &json)
{
    const auto fields = decode(json);
    if (!fields)
        return std::nullopt;
    return MoneyStyle(fields->first, fields->second);
}

size_t qHash(const MoneyStyle &style, size_t seed) noexcept
{
    // Hashes the same two fields that equality compares, so equal styles have equal hashes.
    return qHashMulti(seed, style.currencyCode(), style.locale());
}

size_t qHash(const MoneyStyle::Strategy &strategy, size_t seed) noexcept
{
    return qHashMulti(seed, strategy.currencyCode(), strategy.locale());
}
