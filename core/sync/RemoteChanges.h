#pragma once

#include "core/store/ObjectID.h"

#include <QHash>
#include <QSet>
#include <QString>

// Changes that another computer made, or an assistant tool, after they were merged into the
// store's main context: what the screens holding records of their own need to look at.
namespace RemoteChanges {

struct Batch
{
    // Entity name to the objects inserted.
    QHash<QString, QSet<ObjectID>> inserted;
    QSet<ObjectID> updated;
    QSet<ObjectID> deleted;

    bool operator==(const Batch &) const = default;
};

} // namespace RemoteChanges
