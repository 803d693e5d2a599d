#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentSort.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// What a document table is built for: its list filter, the search in force and the sort
// order. A new identity rebuilds the table from its first row; changes of the documents
// under the same identity update the rows in place.
struct ListIdentity
{
    DocumentFilter filter;
    QString search;
    QList<DocumentSort> sort;

    bool operator==(const ListIdentity &) const = default;
};

[[nodiscard]] inline size_t qHash(const DocumentSort &sort, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(sort.key), sort.ascending);
}

[[nodiscard]] inline size_t qHash(const ListIdentity &identity, size_t seed = 0)
{
    seed = qHashMulti(seed, identity.filter, identity.search);
    for (const DocumentSort &sort : identity.sort)
        seed = qHash(sort, seed);
    return seed;
}
