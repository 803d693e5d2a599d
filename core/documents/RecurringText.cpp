/*
 * Replaces three fixed placeholders in a copy of the text with words for the billing period or,
 * without one, the issue date.
 */
#include "core/documents/RecurringText.h"

#include "core/values/DateText.h"

namespace RecurringText {

QString fill(const QString &text, const QDateTime &issueDate,
    const std::optional<DatePeriod> &period, DocumentLanguage language, const QLocale &locale,
    const QTimeZone &timeZone)
{
    // The words come from the locale, which the caller forms from the language.
    Q_UNUSED(language);
    if (!text.contains(QLatin1Char('{')))
        return text;

    // An invoice issued on 1 April for the period 1 to 31 March says March, not April.
    const QDateTime reference = period ? period->start : issueDate;
    const QString month = DateText::skeleton(reference, "LLLL", locale, timeZone);
    const QString year = DateText::skeleton(reference, "yyyy", locale, timeZone);
    const QString periodText = period
        ? DateText::longDate(period->start, locale, timeZone) + QStringLiteral(" \u2013 ")
            + DateText::longDate(period->end, locale, timeZone)
        : DateText::skeleton(reference, "LLLL yyyy", locale, timeZone);

    QString filled = text;
    // Matching is exact and case-sensitive, so "{Month}" or an unknown name in braces stays in the
    // text as written.
    filled.replace(QLatin1String("{month}"), month);
    filled.replace(QLatin1String("{year}"), year);
    filled.replace(QLatin1String("{period}"), periodText);
    return filled;
}

} // namespace RecurringText
