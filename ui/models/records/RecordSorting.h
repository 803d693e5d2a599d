#pragma once

#include "core/values/LocalizedSort.h"

#include <QCollator>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <utility>

// The sort rules that record lists share (clients, catalog and lists of that shape). An order is
// a list of sort keys, each a struct with `key` and `ascending`; the first key decides, the next
// ones break ties, and records that tie on every key keep the order they came in.
namespace RecordSorting {

// Sorts the records by `order`; `compare(a, b, key, collator)` gives less than, equal to or
// greater than 0, with the localized standard comparison of `locale` for texts.
template <class Record, class Order, class Compare>
void sort(QList<Record *> &records, const Order &order, const QLocale &locale, Compare compare)
{
    const QCollator collator = LocalizedSort::standardCollator(locale);
    std::stable_sort(records.begin(), records.end(), [&](const Record *a, const Record *b) {
        for (const auto &sort : order) {
            const int result = compare(*a, *b, sort.key, collator);
            if (result != 0)
                return sort.ascending ? result < 0 : result > 0;
        }
        return false;
    });
}

// Sorts the records ascending by their display names.
template <class Record>
void sortByDisplayName(QList<Record *> &records, const QLocale &locale)
{
    const QCollator collator = LocalizedSort::standardCollator(locale);
    std::stable_sort(records.begin(), records.end(), [&](const Record *a, const Record *b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
}

// The order after a click on the column of `key`, as a table header does it: a key that leads
// already flips its direction; any other goes first, ascending, the earlier keys after it.
template <class Order, class Key>
[[nodiscard]] Order clicked(Order order, const Key &key)
{
    if (!order.isEmpty() && order.first().key == key) {
        order.first().ascending = !order.first().ascending;
    } else {
        order.removeIf([&](const auto &sort) { return sort.key == key; });
        order.prepend({key, true});
    }
    return order;
}

// The column of the table model `Rows` whose key leads `order` (the name column for a key no
// column has) and its direction, for a header's sort indicator; -1 for no order. `Rows` names
// its columns `name` and `columnCount_` and maps a column to its key with `sortKey()`.
template <class Rows, class Order>
[[nodiscard]] std::pair<int, Qt::SortOrder> indicator(const Order &order)
{
    if (order.isEmpty())
        return {-1, Qt::AscendingOrder};
    int column = Rows::name;
    for (int candidate = 0; candidate < Rows::columnCount_; ++candidate) {
        if (Rows::sortKey(candidate) == order.first().key)
            column = candidate;
    }
    return {column, order.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder};
}

} // namespace RecordSorting
