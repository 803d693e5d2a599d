#include "core/documents/DocumentSort.h"

#include "core/documents/DocumentRow.h"
#include "core/values/CollationKeys.h"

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

} // namespace

QList<DocumentSort> DocumentSort::defaultOrder()
{
    return {DocumentSort {Key::number, false}};
}

void DocumentSort::sortPositions(const QList<DocumentRow> &rows, std::vector<qsizetype> &positions,
    const QList<DocumentSort> &order)
{
    if (order.isEmpty() || positions.size() < 2)
        return;
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype left, qsizetype right) {
        const DocumentRow &a = rows.at(left);
        const DocumentRow &b = rows.at(right);
        for (const DocumentSort &comparator : order) {
            const int result = compare(a, b, comparator.key);
            if (result != 0)
                return comparator.ascending ? result < 0 : result > 0;
        }
        return false;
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
