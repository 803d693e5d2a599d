#pragma once

#include "core/store/ObjectModel.h"

#include <QList>

// The schema of the app's one database, built in code for every version it has
// had. Only the current model names the record classes, so that within one
// process each record class belongs to exactly one model; older versions exist
// for upgrading databases written by earlier releases.
class DataModel
{
public:
    DataModel() = delete;

    static constexpr int currentVersion = 10;

    // The current model with the record classes, built once per process on first
    // use (thread-safe) and never changed afterwards.
    [[nodiscard]] static const ObjectModel &model();

    // A newly built model of the given version without classes (every entity's
    // class is "NSManagedObject"). A version outside 1 to currentVersion gives an
    // empty model of version 0.
    [[nodiscard]] static ObjectModel model(int version);

    // The models of versions currentVersion - 1 down to 1, built once per process.
    [[nodiscard]] static QList<ObjectModel> olderModels();
};
