/*
 * Orders document rows by a list of comparators. A three-way compare for one key feeds a
 * before-test, which walks the comparators until one tells the rows apart. sort has sortPositions
 * order a list of indexes and then moves the rows to match. sortPositions takes a faster route,
 * sorted in parts and merged, when the first comparator is the number and each row concerned has a
 * sort key; otherwise it runs one stable sort.
 */
#include "core/documents/DocumentSort.h"

#include "core/documents/DocumentRow.h"
#include "core/values/CollationKeys.h"
#include "core/values/Parallel.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

template<class T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const DocumentRow &a, const DocumentRow &b)
{
    // A sort key cannot be compared with a plain number, so one missing key puts both rows on
    // text.
    if (!a.numberSortKey.isEmpty() && !b.numberSortKey.isEmpty())
        return CollationKeys::compare(a.numberSortKey, b.numberSortKey);
    return compareValues(a.number, b.number);
}

int compare(const DocumentRow &a, const DocumentRow &b, DocumentSort::Key key)
{
    switch (key) {
    case DocumentSort::Key::number:
        return compareNumbers(a, b);
    case DocumentSort::Key::status:
        return compareValues(a.statusRaw, b.statusRaw);
    case DocumentSort::Key::date:
        return compareValues(a.createdAtForSorting(), b.createdAtForSorting());
    case DocumentSort::Key::total:
        return compareValues(a.cachedTotalMinorUnits, b.cachedTotalMinorUnits);
    }
    return 0;
}

// Whether `a` goes before `b` by the comparators of `order` from `first` on.
bool sortsBefore(const DocumentRow &a, const DocumentRow &b, const QList<DocumentSort> &order,
    qsizetype first = 0)
{
    for (qsizetype i = first; i < order.size(); ++i) {
        const int result = compare(a, b, order.at(i).key);
        // Descending flips the test, not the order of the arguments' ties: equal rows come before
        // each other in neither direction, as std::stable_sort requires.
        if (result != 0)
            return order.at(i).ascending ? result < 0 : result > 0;
    }
    return false;
}

} // namespace

QList<DocumentSort> DocumentSort::defaultOrder()
{
    return {DocumentSort {Key::number, false}};
}

// Direction plays no part here, and an empty `order` makes any two rows equal.
bool DocumentSort::sameKeys(
    const DocumentRow &a, const DocumentRow &b, const QList<DocumentSort> &order)
{
    return std::all_of(order.cbegin(), order.cend(),
        [&](const DocumentSort &sort) { return compare(a, b, sort.key) == 0; });
}

void DocumentSort::sortPositions(const QList<DocumentRow> &rows, std::vector<qsizetype> &positions,
    const QList<DocumentSort> &order)
{
    if (order.isEmpty() || positions.size() < 2)
        return;
    const auto keyed = [&rows](qsizetype at) { return !rows.at(at).numberSortKey.isEmpty(); };
    // One row without a key sends the whole list to the general sort below.
    if (order.first().key == Key::number && std::all_of(positions.cbegin(), positions.cend(), keyed)) {
        // Sorted by number keys held side by side, so that most comparisons touch no row.
        struct Keyed
        {
            // A view into the row's own key, so `rows` must stay unchanged while `keys` is in use.
            QByteArrayView key;
            qsizetype position;
        };
        std::vector<Keyed> keys;
        keys.reserve(positions.size());
        for (const qsizetype at : positions)
            keys.push_back({QByteArrayView(rows.at(at).numberSortKey), at});
        const bool ascending = order.first().ascending;
        const auto before = [&](const Keyed &a, const Keyed &b) {
            const int byNumber = CollationKeys::compare(a.key, b.key);
            if (byNumber != 0)
                return ascending ? byNumber < 0 : byNumber > 0;
            // Starts at 1 because the number, comparator 0, has just tied.
            return sortsBefore(rows.at(a.position), rows.at(b.position), order, 1);
        };
        // A long list is sorted in a few parts at once, then merged; merging takes the left
        // part's row first among equals, so the whole stays stable.
        const auto count = qsizetype(keys.size());
        const int parts = Parallel::parts(count, 8'000);
        Parallel::forParts(count, parts, [&](int, qsizetype begin, qsizetype end) {
            std::stable_sort(keys.begin() + begin, keys.begin() + end, before);
        });
        // Must match the part size forParts used, as inplace_merge needs both halves sorted. With
        // 20,000 rows in 3 parts step is 6,667: the first round merges the first two parts and
        // leaves the last alone, the second, at width 13,334, merges that one in.
        const qsizetype step = (count + parts - 1) / parts;
        for (qsizetype width = step; width > 0 && width < count; width *= 2) {
            for (qsizetype left = 0; left + width < count; left += 2 * width) {
                std::inplace_merge(keys.begin() + left, keys.begin() + left + width,
                    keys.begin() + std::min(count, left + 2 * width), before);
            }
        }
        for (size_t i = 0; i < keys.size(); ++i)
            positions[i] = keys[i].position;
        return;
    }
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype left, qsizetype right) {
        return sortsBefore(rows.at(left), rows.at(right), order);
    });
}

void DocumentSort::sort(QList<DocumentRow> &rows, const QList<DocumentSort> &order)
{
    if (order.isEmpty() || rows.size() < 2)
        return;
    // Rows are large: sort their positions, then move each row once.
    std::vector<qsizetype> positions(size_t(rows.size()));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    sortPositions(rows, positions, order);
    // Apply the order in place, one cycle at a time: no second list of rows.
    for (qsizetype start = 0; start < rows.size(); ++start) {
        if (positions[size_t(start)] == start)
            continue;
        // positions[i] names the row that belongs at i. With {2, 0, 1} row 0 is held, row 2 moves
        // to 0, row 1 to 2, and the held row ends at 1. Each filled place is set to its own index,
        // so the outer loop skips it later.
        DocumentRow held = std::move(rows[start]);
        qsizetype at = start;
        while (positions[size_t(at)] != start) {
            const qsizetype from = positions[size_t(at)];
            rows[at] = std::move(rows[from]);
            positions[size_t(at)] = at;
            at = from;
        }
        rows[at] = std::move(held);
        positions[size_t(at)] = at;
    }
}
