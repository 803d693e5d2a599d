#pragma once

#include "core/store/Predicate.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

// One ordering key of a fetch: an attribute or a key path through a to-one
// relationship ("client.name"). Text orders by code point, absent values first.
struct SortDescriptor
{
    QString keyPath;
    bool ascending = true;

    bool operator==(const SortDescriptor &) const = default;
};

// What to fetch: the records of one entity that match the predicate, in the
// order of the sort descriptors (then in store order), at most fetchLimit of
// them (0: no limit). The context's own pending inserts, changes and deletions
// are taken into account unless includesPendingChanges is false.
struct FetchRequest
{
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    int fetchLimit = 0;
    bool includesPendingChanges = true;
};

// One row of a grouped count: the group's value and how many records hold it.
struct GroupCount
{
    QVariant value;
    qint64 count = 0;

    bool operator==(const GroupCount &) const = default;
};

// A sum of 64-bit values, exact: 128 bits hold any sum of fewer than 2^63 of them.
__extension__ typedef __int128 ExactSum;

// One group of a grouped sum (Context::groupedSum): the values of the grouping key paths, how
// many records it holds, and each summed attribute's exact total.
struct GroupSum
{
    QVariantList values;
    qint64 count = 0;
    std::vector<ExactSum> sums;

    bool operator==(const GroupSum &) const = default;
};

// One matching record as plain values (Context::fetchRows).
struct RowSnapshot
{
    ObjectID id;
    QVariantList values;

    bool operator==(const RowSnapshot &) const = default;
};
