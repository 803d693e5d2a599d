#include "core/documents/RecurringText.h"

#include "core/values/IcuLocale.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

UDate toUDate(const QDateTime &instant)
{
    return static_cast<UDate>(instant.toMSecsSinceEpoch());
}

// Formats by a skeleton ("LLLL", "yyyy") the way the locale orders and spells
// those fields; empty when ICU cannot. The generator is the locale's, or null.
QString formatSkeleton(const char *skeleton, const QDateTime &instant, const icu::Locale &locale,
    icu::DateTimePatternGenerator *generator, const QTimeZone &timeZone)
{
    if (!generator)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern
        = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    format.adoptTimeZone(IcuLocale::timeZone(timeZone).release());
    icu::UnicodeString text;
    format.format(toUDate(instant), text);
    return IcuLocale::toQString(text);
}

QString formatLongDate(
    const QDateTime &instant, const icu::Locale &locale, const QTimeZone &timeZone)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
    if (!format)
        return {};
    format->adoptTimeZone(IcuLocale::timeZone(timeZone).release());
    icu::UnicodeString text;
    format->format(toUDate(instant), text);
    return IcuLocale::toQString(text);
}

} // namespace

namespace RecurringText {

QString fill(const QString &text, const QDateTime &issueDate,
    const std::optional<DatePeriod> &period, DocumentLanguage language, const QLocale &locale,
    const QTimeZone &timeZone)
{
    // The words come from the locale, which the caller forms from the language.
    Q_UNUSED(language);
    if (!text.contains(QLatin1Char('{')))
        return text;

    const QDateTime reference = period ? period->start : issueDate;
    const icu::Locale icu = IcuLocale::fromQLocale(locale);
    // Made once for the three skeletons: loading a locale's patterns is the costly part.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu, status));
    if (U_FAILURE(status))
        generator.reset();
    const QString month = formatSkeleton("LLLL", reference, icu, generator.get(), timeZone);
    const QString year = formatSkeleton("yyyy", reference, icu, generator.get(), timeZone);
    const QString periodText = period
        ? formatLongDate(period->start, icu, timeZone) + QStringLiteral(" \u2013 ")
            + formatLongDate(period->end, icu, timeZone)
        : formatSkeleton("LLLL yyyy", reference, icu, generator.get(), timeZone);

    QString filled = text;
    filled.replace(QLatin1String("{month}"), month);
    filled.replace(QLatin1String("{year}"), year);
    filled.replace(QLatin1String("{period}"), periodText);
    return filled;
}

} // namespace RecurringText
