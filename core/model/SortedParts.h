#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <limits>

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

// The index after `index`. Past the largest possible index, new parts share it rather
// than wrap to the front.
[[nodiscard]] constexpr qint32 indexAfter(qint32 index)
{
    return index < std::numeric_limits<qint32>::max() ? index + 1 : index;
}

// The index of a part added after every one of `records`: one past the largest, 0 for
// none.
template<class T>
[[nodiscard]] qint32 indexAfterAll(const QList<T *> &records)
{
    if (records.isEmpty())
        return 0;
    const auto largest = std::max_element(records.begin(), records.end(),
        [](const T *a, const T *b) { return a->sortIndex() < b->sortIndex(); });
    return indexAfter((*largest)->sortIndex());
}

} // namespace SortedParts
