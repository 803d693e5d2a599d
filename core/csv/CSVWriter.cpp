/*
 * Turns a table into CSV text in layers: data() encodes what string() builds, string() joins the
 * cells of each line, cell() formats one value by its kind, and field() quotes the result where
 * needed. Headings take the same path as text cells, through guarded() and then field(). Numbers
 * and amounts skip guarded(), so a negative one keeps its plain leading minus.
 */
#include "core/csv/CSVWriter.h"

#include "core/values/Money.h"

#include <charconv>

namespace CSVWriter {

namespace {

const QString lineEnd = QStringLiteral("\r\n");

} // namespace

QByteArray data(const QStringList &header, const QList<QList<CSVValue>> &rows,
    const CSVFormat &format, const QTimeZone &timeZone)
{
    return QByteArray("\xEF\xBB\xBF") + string(header, rows, format, timeZone).toUtf8();
}

QString string(const QStringList &header, const QList<QList<CSVValue>> &rows,
    const CSVFormat &format, const QTimeZone &timeZone)
{
    QStringList headings;
    headings.reserve(header.size());
    for (const QString &heading : header)
        headings.append(field(guarded(heading), format));
    // An empty header still gives a line, holding nothing but the line end.
    QString result = headings.join(format.separator) + lineEnd;
    for (const QList<CSVValue> &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const CSVValue &value : row)
            cells.append(cell(value, format, timeZone));
        result += cells.join(format.separator) + lineEnd;
    }
    return result;
}

QString cell(const CSVValue &value, const CSVFormat &format, const QTimeZone &timeZone)
{
    switch (value.kind) {
    case CSVValue::Kind::text:
        // Guarding comes first, so that the apostrophe lands inside the quotes: =A1,B1 becomes
        // "'=A1,B1". After quoting, the first character would be the quote and the guard would not
        // act.
        return field(guarded(value.string), format);
    case CSVValue::Kind::money:
        // With two fraction digits and a decimal comma, 1234 becomes 12,34; field() then quotes it
        // if cells are separated by commas as well.
        return field(decimal(value.integer, Money::fractionDigits(value.currencyCode),
                         format.decimalSeparator, false),
            format);
    case CSVValue::Kind::number:
        return QString::number(value.integer);
    case CSVValue::Kind::date: {
        // An empty string keeps the cell's place in the row, so later columns do not shift.
        if (!value.dateTime || !value.dateTime->isValid())
            return QString();
        // The zone can change the day: 23:30 UTC on 31 March is 1 April two hours further east.
        const QDate day = value.dateTime->toTimeZone(timeZone).date();
        return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    }
    case CSVValue::Kind::percent:
        // Two digits turn basis points into percent, without a percent sign: 1250 gives 12.5 and
        // 1900 gives 19.
        return field(decimal(value.integer, 2, format.decimalSeparator, true), format);
    }
    return QString();
}

QString field(const QString &text, const CSVFormat &format)
{
    const bool needsQuotes = text.contains(format.separator) || text.contains(u'"')
        || text.contains(u'\n') || text.contains(u'\r');
    if (!needsQuotes)
        return text;
    QString escaped = text;
    // Doubling has to precede wrapping, or the enclosing quotes would be doubled too.
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString guarded(const QString &text)
{
    // The first code unit decides, so that a combining mark after "=" cannot slip a formula
    // past the guard.
    if (text.isEmpty())
        return text;
    const char16_t first = text.front().unicode();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
        || first == u'\r')
        return u'\'' + text;
    return text;
}

QString decimal(int64_t value, int digits, const QString &separator, bool trimZeros)
{
    // The magnitude as unsigned, so that the smallest value has one too.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    // A uint64_t has at most 20 digits. to_chars writes no terminator, hence the explicit length
    // below.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    QString digitsText = QString::fromLatin1(buffer, end - buffer);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (digits < 1)
        return sign + digitsText;

    // Zeros in front leave at least one digit before the separator: -5 with two digits becomes
    // 005, splits into 0 and 05, and ends as -0.05.
    if (digitsText.size() <= digits)
        digitsText = QString(digits + 1 - digitsText.size(), u'0') + digitsText;
    const QString whole = digitsText.left(digitsText.size() - digits);
    QString fraction = digitsText.right(digits);
    if (trimZeros) {
        qsizetype length = fraction.size();
        while (length > 0 && fraction[length - 1] == u'0')
            --length;
        fraction.truncate(length);
        if (fraction.isEmpty())
            return sign + whole;
    }
    return sign + whole + separator + fraction;
}

} // namespace CSVWriter
