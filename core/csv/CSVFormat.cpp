/*
 * Picks the cell separator from the locale's decimal mark, so that an amount such as 1,50 needs no
 * quotes between cells.
 */
#include "core/csv/CSVFormat.h"

#include "core/values/LocaleNumbers.h"

CSVFormat CSVFormat::standard()
{
    return CSVFormat {};
}

CSVFormat CSVFormat::spreadsheet(const QLocale &locale)
{
    QString decimal = LocaleNumbers::separators(locale).decimal;
    if (decimal.isEmpty())
        decimal = QStringLiteral(".");
    const QChar separator = decimal == QStringLiteral(",") ? u';' : u',';
    return CSVFormat {separator, decimal};
}
