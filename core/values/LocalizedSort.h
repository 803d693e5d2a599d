#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>

#include <algorithm>

// The localized standard comparison used for every list of names that users read: letter
// case ignored, runs of digits compared by their numeric value, rules of the given locale.
namespace LocalizedSort {

[[nodiscard]] inline QCollator standardCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Sorts values that have a `name` field ascending by it.
template<typename T>
void sortByName(QList<T> &items, const QLocale &locale)
{
    const QCollator collator = standardCollator(locale);
    std::sort(items.begin(), items.end(),
        [&collator](const T &a, const T &b) { return collator.compare(a.name, b.name) < 0; });
}

} // namespace LocalizedSort
