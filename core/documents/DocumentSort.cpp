#include "core/documents/DocumentSort.h"

#include "core/documents/DocumentRow.h"

#include <algorithm>

namespace {

template<class T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const DocumentRow &a, const DocumentRow &b)
{
    if (a.numberSortKey && b.numberSortKey)
        return a.numberSortKey->compare(*b.numberSortKey);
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

void DocumentSort::sort(QList<DocumentRow> &rows, const QList<DocumentSort> &order)
{
    if (order.isEmpty())
        return;
    std::stable_sort(rows.begin(), rows.end(), [&order](const DocumentRow &a, const DocumentRow &b) {
        for (const DocumentSort &comparator : order) {
            const int result = compare(a, b, comparator.key);
            if (result != 0)
                return comparator.ascending ? result < 0 : result > 0;
        }
        return false;
    });
}
