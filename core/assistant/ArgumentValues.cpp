/*
 * Reads the JSON values and texts an assistant sends as dates, numbers, money, units, languages
 * and identifiers, and writes a few back as text. Lookups by word pass both sides through fold()
 * and then compare for equality. Amounts go from number() through a decimal text into Money, so
 * that rounding follows the digits a person would read and not the binary value. Input that can't
 * be used ends as an empty optional or as an AssistantError whose sentence goes back to the
 * assistant.
 */
#include "core/assistant/ArgumentValues.h"

#include "core/assistant/AssistantError.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/store/ValueCoding.h"
#include "core/values/Money.h"
#include "core/values/TextTrim.h"
#include "core/values/UnitLibrary.h"
#include "core/values/Units.h"

#include <QRegularExpression>

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ArgumentValues {

namespace {

struct Alias
{
    // Must be written as fold() leaves it, lower case with single blanks, and without outer full
    // stops: unitID() compares it with the folded key as it stands.
    const char16_t *word;
    const char *unit;
};

// Searched before the built-in and custom units, so a word listed here hides a custom unit of the
// same name.
constexpr Alias kUnitAliases[] = {
    {u"h", "hour"},
    {u"hr", "hour"},
    {u"hrs", "hour"},
    {u"std", "hour"},
    {u"d", "day"},
    {u"pc", "piece"},
    {u"pcs", "piece"},
    {u"stk", "piece"},
    {u"flat", "flatRate"},
    {u"flatrate", "flatRate"},
    {u"lump sum", "flatRate"},
    {u"pauschale", "flatRate"},
    {u"min", "minute"},
};

AssistantError notADate(const QString &text)
{
    return AssistantError(QStringLiteral("Dates are YYYY-MM-DD, e.g. 2026-11-30; “") + text
        + QStringLiteral("” isn't one."));
}

// Only what the C grammar of decimal numbers uses: strtod's hexadecimal, infinity and NaN
// forms have letters other than an exponent's.
bool isDecimalText(std::string_view text)
{
    // Checks the characters but not their order: "1-2" passes here and is refused in number(),
    // where the parse stops after the 1.
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    }
    return !text.empty();
}

} // namespace

// The ends lose their white space too, so a text of blanks alone folds to an empty one.
QString fold(const QString &text)
{
    // simplified() collapses every run of Unicode white space into one blank.
    return ValueCoding::fold(text).simplified();
}

std::optional<QDateTime> day(const JSON &value, const DayCalendar &calendar)
{
    const std::optional<QString> text = value.text();
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch())
        throw notADate(*text);
    // The pattern admits at most four ASCII digits, so toInt() can neither fail nor overflow.
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int dayOfMonth = match.captured(3).toInt();
    // QDate refuses days a month lacks and months outside the year, where a calendar's carry
    // would turn 2026-13-05 into a day of 2027.
    const QDate date(year, month, dayOfMonth, calendar.calendar());
    if (!date.isValid())
        throw notADate(*text);
    return calendar.startOfDay(date);
}

// The day is taken in the calendar first, since an instant near midnight can fall on another day
// elsewhere. The padding turns year 2026, month 3, day 5 into 2026-03-05, which day() reads back.
JSON iso(const std::optional<QDateTime> &instant, const DayCalendar &calendar)
{
    if (!instant)
        return JSON();
    const QDate date = calendar.day(*instant);
    return JSON(QStringLiteral("%1-%2-%3")
                    .arg(calendar.year(date), 4, 10, QLatin1Char('0'))
                    .arg(calendar.month(date), 2, 10, QLatin1Char('0'))
                    .arg(calendar.dayOfMonth(date), 2, 10, QLatin1Char('0')));
}

std::optional<DocumentLanguage> language(const QString &text)
{
    const QString folded = fold(text);
    if (const std::optional<DocumentLanguage> coded = documentLanguageFromRawValue(folded))
        return coded;
    for (DocumentLanguage candidate : allDocumentLanguages) {
        // The English name comes from QLocale by way of the code, so "de" is also found as
        // "German".
        const QString english = QLocale::languageToString(QLocale(rawValue(candidate)).language());
        if (folded == fold(nativeName(candidate)) || folded == fold(english))
            return candidate;
    }
    return std::nullopt;
}

std::optional<double> number(const JSON &value)
{
    switch (value.type()) {
    case JSON::Type::integer:
    case JSON::Type::floating:
        return value.doubleValue();
    case JSON::Type::string:
        break;
    default:
        return std::nullopt;
    }
    QString text = TextTrim::spacesAndTabs(*value.string());
    // "12,5" reads as 12.5. "1,250.50" becomes "1.250.50", where the parse stops at the second
    // point and the whole text is refused, so a thousands separator never passes for a decimal
    // one.
    text.replace(u',', u'.');
    const QByteArray bytes = text.toLatin1();
    std::string_view digits(bytes.constData(), size_t(bytes.size()));
    if (!isDecimalText(digits))
        return std::nullopt;
    // strtod takes a leading plus sign; from_chars doesn't.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // Both checks are needed: 1e999 reports a range error, while "12e" parses as 12 without an
    // error but leaves the "e" unread.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return result;
}

// Works on decimal digits because 2.675 * 100 in binary falls just below 267.5 and would round
// down. Here "2" and "675" give 2, 26, 267, and the next digit 5 lifts it to 268. The text must
// carry no exponent, which this loop can't read. Below 10^12, up to six digits fit an int64_t.
int64_t scaled(double magnitude, int digits)
{
    const QString text = JSON::decimalText(magnitude);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    int64_t result = whole.toLongLong();
    // Missing fraction digits count as zeros: 90 at two digits goes 90, 900, 9000.
    for (int i = 0; i < digits; ++i)
        result = result * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    // The digits after the kept ones only add to the first of them.
    if (digits < fraction.size() && fraction[digits].digitValue() >= 5)
        ++result;
    return result;
}

int64_t minorUnits(
    const JSON &value, const QString &currencyCode, const QString &what, bool allowNegatives)
{
    const AssistantError notANumber(QStringLiteral("The ") + what
        + QStringLiteral(" must be a number, e.g. 90 or 1250.50 (no currency sign)."));
    const std::optional<double> amount = number(value);
    // number() hands on a floating JSON value unchecked, and NaN would slip through the size
    // comparison, hence isfinite().
    if (!amount || !std::isfinite(*amount) || std::fabs(*amount) >= 1e12)
        throw notANumber;
    // Converted without its sign, which is put back below, so both signs round alike: -2.675 EUR
    // becomes 268 and then -268. Negative zero is not below 0 and leaves as plain zero.
    const std::optional<Money> money
        = Money::fromDecimalString(JSON::decimalText(std::fabs(*amount)), currencyCode);
    if (!money)
        throw notANumber;
    if (*amount < 0) {
        if (!allowNegatives)
            throw AssistantError(
                QStringLiteral("The ") + what + QStringLiteral(" can't be negative."));
        return -money->minorUnits;
    }
    return money->minorUnits;
}

std::optional<QString> unitID(const QString &text, const UnitLibrary &library)
{
    QString key = fold(text);
    // "Std." folds to "std." and becomes "std" here, which the alias table knows. A text of full
    // stops alone ends up empty and names no unit.
    while (key.startsWith(u'.'))
        key.remove(0, 1);
    while (key.endsWith(u'.'))
        key.chop(1);
    if (key.isEmpty())
        return std::nullopt;
    for (const Alias &alias : kUnitAliases) {
        if (key == QStringView(alias.word))
            return QString::fromLatin1(alias.unit);
    }
    for (const BuiltInUnit &unit : Units::builtIn()) {
        QStringList candidates {unit.id, unit.title};
        for (DocumentLanguage language : allDocumentLanguages)
            candidates << unit.singular(language) << unit.plural(language);
        for (const QString &candidate : std::as_const(candidates)) {
            if (fold(candidate) == key)
                return unit.id;
        }
    }
    // Custom units come last, so a word shared with a built-in unit gives the built-in one.
    for (const CustomUnitValues &unit : library.custom()) {
        if (fold(unit.singular) == key || fold(unit.plural) == key)
            return Units::customUnitID(unit.id);
    }
    return std::nullopt;
}

std::optional<QUuid> identifier(const QString &text)
{
    // The pattern settles the form before QUuid::fromString(), which also takes other spellings,
    // such as one in braces. \z allows no line break at the end.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString caseFolded(const QString &text)
{
    // For ASCII, lower case and full folding agree, so ICU is needed only beyond it.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    // Full folding can lengthen a text (ß is ss), at most threefold.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()),
        int32_t(folded.size()), reinterpret_cast<const UChar *>(text.constData()),
        int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    // Cuts off the unwritten rest of the buffer: "Straße" gets room for 18 units and uses 7.
    folded.resize(length);
    return folded;
}

QString identifierText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString name(const Document &document)
{
    const QString kind = title(document.kind());
    if (!document.number().isEmpty())
        return kind + u' ' + document.number();
    return QStringLiteral("the ") + kind.toLower();
}

bool isDraft(const Document &document)
{
    const std::optional<DocumentStatus> status = documentStatusFromRawValue(document.statusRaw());
    return !status || *status == DocumentStatus::draft;
}

} // namespace ArgumentValues
