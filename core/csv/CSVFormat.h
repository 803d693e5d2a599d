#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QLocale>
#include <QString>

// How a written CSV file separates cells and the two parts of a decimal number.
struct CSVFormat
{
    QChar separator = u',';
    QString decimalSeparator = QStringLiteral(".");

    // Commas and full stops.
    [[nodiscard]] static CSVFormat standard();
    // What spreadsheet apps in `locale` read by default: the locale's decimal mark ("." when
    // it has none), and semicolons between cells where that mark is a comma.
    [[nodiscard]] static CSVFormat spreadsheet(const QLocale &locale);

    bool operator==(const CSVFormat &) const = default;
};

[[nodiscard]] inline size_t qHash(const CSVFormat &format, size_t seed = 0) noexcept
{
    return qHashMulti(seed, format.separator, format.decimalSeparator);
}
