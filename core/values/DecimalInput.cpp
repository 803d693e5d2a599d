#include "core/values/DecimalInput.h"

#include "core/values/LocaleNumbers.h"

#include <QList>

#include <unicode/uchar.h>

#include <string>
#include <vector>

namespace DecimalInput {

namespace {

bool isDroppedMark(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isNumeric(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isMark(char32_t c)
{
    return c == U'.' || c == U',';
}

// The minus sign that ICU prints in many locales (and users paste) reads as the hyphen-minus.
char32_t unifiedMinus(char32_t c)
{
    return c == U'\u2212' ? U'-' : c;
}

// Digits split by one repeated mark read as grouping only in the shape grouping has: a
// lead of one to three digits, then groups of three (two in the middle, as Indian grouping
// writes them). Anything else is a mistyped decimal mark ("12,345,67"), and reading it as
// grouping would take the amount a hundredfold.
bool isGrouped(const std::string &body)
{
    std::vector<size_t> groups {0};
    for (const char c : body) {
        if (c == '.' || c == ',')
            groups.push_back(0);
        else
            ++groups.back();
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const size_t digits = groups[i];
        const bool fits = i == 0   ? digits >= 1 && digits <= 3
            : i + 1 == groups.size() ? digits == 3
                                     : digits == 2 || digits == 3;
        if (!fits)
            return false;
    }
    return true;
}

} // namespace

std::optional<Decimal> parse(QStringView text, const QLocale &locale)
{
    // Code points, so that numeric characters beyond the BMP are seen whole.
    std::u32string chars;
    chars.reserve(static_cast<size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        if (!isDroppedMark(c))
            chars.push_back(unifiedMinus(c));
    }

    size_t begin = 0;
    while (begin < chars.size() && !isNumeric(chars[begin]) && !isMark(chars[begin])
        && chars[begin] != U'-')
        ++begin;
    size_t end = chars.size();
    while (end > begin && !isNumeric(chars[end - 1]) && !isMark(chars[end - 1]))
        --end;

    bool negative = false;
    if (begin < end && chars[begin] == U'-') {
        negative = true;
        ++begin;
    }
    if (begin == end)
        return std::nullopt;

    std::string body;
    body.reserve(end - begin);
    int points = 0;
    int commas = 0;
    for (size_t i = begin; i < end; ++i) {
        const char32_t c = chars[i];
        if (c == U'.')
            ++points;
        else if (c == U',')
            ++commas;
        else if (c < U'0' || c > U'9')
            return std::nullopt;
        body.push_back(static_cast<char>(c));
    }

    std::string number;
    number.reserve(body.size() + 1);
    if (points > 0 && commas > 0) {
        const char decimal = body.find_last_of('.') > body.find_last_of(',') ? '.' : ',';
        int decimals = 0;
        for (const char c : body) {
            if (c == decimal) {
                ++decimals;
                number.push_back('.');
            } else if (c >= '0' && c <= '9') {
                number.push_back(c);
            }
        }
        if (decimals > 1)
            return std::nullopt;
    } else if (points + commas >= 2) {
        if (!isGrouped(body))
            return std::nullopt;
        for (const char c : body) {
            if (c >= '0' && c <= '9')
                number.push_back(c);
        }
    } else if (points + commas == 1) {
        const size_t at = body.find_first_of(".,");
        const QChar mark = QLatin1Char(body[at]);
        const size_t before = at;
        const size_t after = body.size() - at - 1;
        bool grouping = false;
        if (after == 3 && before >= 1 && before <= 3) {
            // Only this case depends on the locale, so only it asks for it.
            const LocaleNumbers::Separators separators = LocaleNumbers::separators(locale);
            grouping = separators.grouping == QString(mark)
                && (separators.decimal.isEmpty() || separators.decimal != QString(mark));
        }
        number = body;
        if (grouping)
            number.erase(at, 1);
        else
            number[at] = '.';
    } else {
        number = body;
    }

    if (!number.empty() && number.front() == '.')
        number.insert(number.begin(), '0');
    if (!number.empty() && number.back() == '.')
        number.pop_back();
    if (number.empty())
        return std::nullopt;

    std::optional<Decimal> value = Decimal::fromPlainText(number);
    if (value && negative)
        value = value->negated();
    return value;
}

std::optional<int64_t> scaled(const Decimal &value, int scale)
{
    const std::optional<Decimal> product = value.multipliedByPowerOfTen(scale);
    if (!product)
        return std::nullopt;
    return product->rounded().toInt64();
}

} // namespace DecimalInput
