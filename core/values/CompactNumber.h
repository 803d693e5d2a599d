#pragma once

#include <QLocale>
#include <QString>

// Numbers shortened the way the locale says them: "1.2K", "1.5M", "12 Tsd.". For axis
// labels, where the exact amount would crowd the chart.
namespace CompactNumber {

// Empty for a value that is not a number.
[[nodiscard]] QString format(double value, const QLocale &locale);

} // namespace CompactNumber
