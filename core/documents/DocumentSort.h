#pragma once

#include <QList>
#include <QMetaType>

#include <cstdint>
#include <vector>

struct DocumentRow;

// One comparator of a document list's sort order: a sortable column and its direction.
// Numbers compare as file names do (case ignored, digit runs by value: INV-9 before INV-10),
// statuses by their stored code, dates by the issue date (else the creation date) and totals
// as plain integers, whatever their currencies.
struct DocumentSort
{
    enum class Key : uint8_t { number, status, date, total };

    Key key = Key::number;
    bool ascending = false;

    bool operator==(const DocumentSort &) const = default;

    // By number, highest first.
    [[nodiscard]] static QList<DocumentSort> defaultOrder();

    // The first comparator decides, later ones break ties, and rows still equal keep their
    // order. Rows without a number sort key (not made by DocumentRow::fetch) compare their
    // numbers as plain text.
    static void sort(QList<DocumentRow> &rows, const QList<DocumentSort> &order);
    // Whether the rows compare equal by every comparator of `order`, so that one may take
    // the other's place in a sorted list.
    [[nodiscard]] static bool sameKeys(
        const DocumentRow &a, const DocumentRow &b, const QList<DocumentSort> &order);
    // The same order applied to `positions` (indexes into `rows`), leaving the rows alone.
    static void sortPositions(const QList<DocumentRow> &rows, std::vector<qsizetype> &positions,
        const QList<DocumentSort> &order);
};

Q_DECLARE_METATYPE(DocumentSort)
