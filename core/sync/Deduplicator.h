#pragma once

#include "core/store/ObjectID.h"

#include <QHash>
#include <QString>

#include <cstdint>

// What a clean-up of records made twice (once on each of two computers) did.
namespace Deduplicator {

struct Report
{
    // Entity name to how many duplicates were merged.
    QHash<QString, int64_t> merged;
    // Each removed duplicate to the record kept in its place.
    QHash<ObjectID, ObjectID> replaced;

    bool operator==(const Report &) const = default;
};

} // namespace Deduplicator
