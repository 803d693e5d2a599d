/*
 * Turns basis points into percent text and back with integer arithmetic alone, so no rate is
 * rounded. Whatever format() writes for 0 to 10000 reads back as the same number; negative text
 * doesn't, since basisPoints() takes no sign.
 */
#include "core/values/Percent.h"

#include "core/values/TextTrim.h"

#include <cstdlib>

namespace Percent {

QString format(int32_t basisPoints)
{
    // No input produces negative rates; they print as the positive text with a
    // minus sign in front, so that the fraction never carries a sign of its own.
    const int64_t magnitude = std::llabs(int64_t(basisPoints));
    // -50 has a whole part of 0, which can't carry the sign, so it is kept apart: "-0.5%".
    const QString sign = basisPoints < 0 ? QStringLiteral("-") : QString();
    const int64_t whole = magnitude / 100;
    const int64_t rest = magnitude % 100;
    if (rest == 0)
        return sign + QString::number(whole) + u'%';
    if (rest % 10 == 0)
        return sign + QString::number(whole) + u'.' + QString::number(rest / 10) + u'%';
    // 5 leaves a rest of 5, padded to "05", which gives "0.05%" and not "0.5%".
    return sign + QString::number(whole) + u'.' + QString::number(rest).rightJustified(2, u'0')
        + u'%';
}

std::optional<int32_t> basisPoints(QStringView text)
{
    QString trimmed = TextTrim::spacesAndTabs(text);
    if (trimmed.endsWith(u'%')) {
        trimmed.chop(1);
        trimmed = TextTrim::spacesAndTabs(trimmed);
    }
    trimmed.replace(u',', u'.');

    // "([0-9]{1,3})(?:\.([0-9]{1,2}))?"
    const auto isDigit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    qsizetype i = 0;
    int32_t whole = 0;
    // A fourth digit stays unread and fails the end check below.
    while (i < trimmed.size() && isDigit(trimmed[i]) && i < 3) {
        whole = whole * 10 + (trimmed[i].unicode() - u'0');
        ++i;
    }
    if (i == 0)
        return std::nullopt;
    int32_t fraction = 0;
    if (i < trimmed.size() && trimmed[i] == u'.') {
        ++i;
        const qsizetype start = i;
        while (i < trimmed.size() && isDigit(trimmed[i]) && i - start < 2) {
            fraction = fraction * 10 + (trimmed[i].unicode() - u'0');
            ++i;
        }
        const qsizetype digits = i - start;
        if (digits == 0)
            return std::nullopt;
        // "7,5" reads a 5 that counts as 50, so the result is 7 * 100 + 50 = 750.
        if (digits == 1)
            fraction *= 10; // tenths
    }
    if (i != trimmed.size())
        return std::nullopt;
    const int32_t result = whole * 100 + fraction;
    // Three digits reach 999.99, so "100.01" (10001) is turned away here.
    if (result > 10000)
        return std::nullopt;
    return result;
}

} // namespace Percent
