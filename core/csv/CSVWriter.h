#pragma once

#include "core/csv/CSVFormat.h"
#include "core/csv/CSVValue.h"
#include "core/values/SystemZone.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>

// Writes tables of typed cells as CSV files for spreadsheet apps: UTF-8 with a byte-order
// mark, CR LF after every line, amounts without symbol or grouping, dates as year-month-day,
// and an apostrophe before any text (headings included) that a spreadsheet would read as a
// formula. Pure functions, safe on any thread; dates are cut into days in `timeZone`.
namespace CSVWriter {

// The byte-order mark followed by string() in UTF-8.
[[nodiscard]] QByteArray data(const QStringList &header, const QList<QList<CSVValue>> &rows,
    const CSVFormat &format, const QTimeZone &timeZone = SystemZone::current());
// The header line, then each row with the cells it has; every line ends with CR LF.
[[nodiscard]] QString string(const QStringList &header, const QList<QList<CSVValue>> &rows,
    const CSVFormat &format, const QTimeZone &timeZone = SystemZone::current());
[[nodiscard]] QString cell(const CSVValue &value, const CSVFormat &format,
    const QTimeZone &timeZone = SystemZone::current());
// The text in double quotes, its quotes doubled, when it holds the format's separator, a
// quote, CR or LF; otherwise unchanged.
[[nodiscard]] QString field(const QString &text, const CSVFormat &format);
// An apostrophe before a text that begins with "=", "+", "-", "@", a tab or CR.
[[nodiscard]] QString guarded(const QString &text);
// `value` scaled down by 10^digits, with `separator` before the fraction and ASCII digits
// without grouping; the smallest int64_t is written exactly. With `trimZeros`, trailing zeros
// of the fraction go, and the separator with them when none is left.
[[nodiscard]] QString decimal(int64_t value, int digits, const QString &separator, bool trimZeros);

} // namespace CSVWriter
