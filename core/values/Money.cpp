/*
 * Converts amounts between typed or program text, JSON, display text and a count of minor units,
 * and adds, subtracts and negates that count. Both text readers pass a Decimal to exactly(), which
 * scales it by the currency's fraction digits; decimalValue() undoes that scaling for both
 * formatters. Text or JSON that can't be read gives no value, while arithmetic that can't give a
 * right amount throws MoneyError.
 */
#include "core/values/Money.h"

#include "core/values/DecimalInput.h"
#include "core/values/JSON.h"
#include "core/values/LocaleNumbers.h"
#include "core/values/MoneyError.h"
#include "core/values/TextTrim.h"

namespace {

// "-?[0-9]+(\.[0-9]+)?"
bool isPlainDecimal(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    // Moves the shared index past ASCII digits and fails when there are none, so "", "-", ".5" and
    // "5." are all rejected.
    const auto digitRun = [&] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (!digitRun())
        return false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        if (!digitRun())
            return false;
    }
    // Anything left over, such as the exponent of "1e5" or the comma of "1,5", makes the text
    // invalid.
    return i == text.size();
}

} // namespace

Money::Money(int64_t minorUnits, const QString &currencyCode)
    : minorUnits(minorUnits)
    , currencyCode(currencyCode.toUpper())
{ }

Money Money::zero(const QString &currencyCode)
{
    return Money(0, currencyCode);
}

int Money::fractionDigits(const QString &currencyCode)
{
    // LocaleNumbers takes only A to Z as a currency code, so without upper-casing a decoded "jpy"
    // would get the fallback of 2 digits instead of 0.
    return LocaleNumbers::currencyFractionDigits(currencyCode.toUpper());
}

namespace {

// The amount in the currency's minor units, when it has no more fraction digits than those.
std::optional<Money> exactly(const std::optional<Decimal> &value, const QString &currencyCode)
{
    if (!value)
        return std::nullopt;
    const std::optional<int64_t> minor
        = DecimalInput::scaled(*value, Money::fractionDigits(currencyCode));
    if (!minor)
        return std::nullopt;
    return Money(*minor, currencyCode);
}

} // namespace

std::optional<Money> Money::fromTyped(
    QStringView text, const QString &currencyCode, const QLocale &locale)
{
    return exactly(DecimalInput::parse(text, locale), currencyCode);
}

std::optional<Money> Money::fromDecimalString(QStringView text, const QString &currencyCode)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    if (!isPlainDecimal(trimmed))
        return std::nullopt;
    return exactly(Decimal::fromPlainText(trimmed.toStdString()), currencyCode);
}

Decimal Money::decimalValue() const
{
    // 1234 in "USD" becomes 1234 with exponent -2, which is 12.34; 500 in "JPY" has exponent 0.
    return Decimal::fromInt64(minorUnits, -fractionDigits(currencyCode));
}

QString Money::formatted(const QLocale &locale) const
{
    return LocaleNumbers::formatCurrency(decimalValue(), currencyCode.toUpper(), locale);
}

QString Money::editingText(const QLocale &locale) const
{
    const int digits = fractionDigits(currencyCode);
    return LocaleNumbers::formatNumber(decimalValue(), digits, digits, locale);
}

JSON Money::toJSON() const
{
    return JSON(JSON::Object {{QStringLiteral("minorUnits"), JSON(minorUnits)},
        {QStringLiteral("currencyCode"), JSON(currencyCode)}});
}

std::optional<Money> Money::fromJSON(const JSON &json)
{
    const std::optional<JSON> amount = json[QStringLiteral("minorUnits")];
    const std::optional<JSON> code = json[QStringLiteral("currencyCode")];
    if (!amount || amount->type() != JSON::Type::integer || !code
        || code->type() != JSON::Type::string)
        return std::nullopt;
    // The fields are set directly because the two-argument constructor would upper-case the stored
    // code.
    Money money;
    money.minorUnits = *amount->intPayload();
    money.currencyCode = *code->string();
    return money;
}

Money operator+(const Money &a, const Money &b)
{
    // Codes are compared as stored, so a decoded "usd" doesn't combine with "USD".
    if (a.currencyCode != b.currencyCode)
        throw MoneyError(MoneyError::Reason::differentCurrencies);
    int64_t sum = 0;
    if (__builtin_add_overflow(a.minorUnits, b.minorUnits, &sum))
        throw MoneyError(MoneyError::Reason::overflow);
    return Money(sum, a.currencyCode);
}

Money operator-(const Money &a, const Money &b)
{
    if (a.currencyCode != b.currencyCode)
        throw MoneyError(MoneyError::Reason::differentCurrencies);
    int64_t difference = 0;
    if (__builtin_sub_overflow(a.minorUnits, b.minorUnits, &difference))
        throw MoneyError(MoneyError::Reason::overflow);
    return Money(difference, a.currencyCode);
}

Money operator-(const Money &a)
{
    int64_t negated = 0;
    // The smallest int64_t has no positive counterpart; the checked subtraction reports that,
    // where a plain minus would be undefined.
    if (__builtin_sub_overflow(int64_t(0), a.minorUnits, &negated))
        throw MoneyError(MoneyError::Reason::overflow);
    // Copying keeps the code as it is, unlike the sums, whose constructor upper-cases it.
    Money result = a;
    result.minorUnits = negated;
    return result;
}

size_t qHash(const Money &money, size_t seed) noexcept
{
    // Covers the same two fields that equality compares, so equal amounts hash alike.
    return qHashMulti(seed, money.minorUnits, money.currencyCode);
}
