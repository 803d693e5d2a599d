#pragma once

#include <QList>

#include <algorithm>

// The ordered parts of a record (lines, discounts, fees, presets): relationships are
// unordered, so order comes from `sortIndex` alone.
namespace SortedParts {

// Records deleted in the context but not yet saved still answer to their
// relationships; they no longer belong to their owner and are left out. Equal
// indexes keep the order the relationship gave.
template<class T>
[[nodiscard]] QList<T *> bySortIndex(QList<T *> records)
{
    records.removeIf([](const T *record) { return record->isDeleted(); });
    std::stable_sort(records.begin(), records.end(),
        [](const T *a, const T *b) { return a->sortIndex() < b->sortIndex(); });
    return records;
}

} // namespace SortedParts
