#pragma once

#include "core/store/Context.h"

#include <QLatin1StringView>

#include <algorithm>
#include <initializer_list>

// Whether a context's changes touch a record of an entity that `named` accepts (called with
// the entity's name), other writers' merged ones included.
template<class Named>
[[nodiscard]] bool touchesEntitiesWhere(const ObjectChanges &changes, Named named)
{
    const auto ofRecord = [&](const Record *record) {
        return named(record->entity().name);
    };
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        if (std::any_of(records->cbegin(), records->cend(), ofRecord))
            return true;
    }
    const auto ofID = [&](const ObjectID &id) {
        return id.entity() && named(id.entity()->name);
    };
    for (const QList<ObjectID> *ids :
        {&changes.merged.inserted, &changes.merged.updated, &changes.merged.deleted}) {
        if (std::any_of(ids->cbegin(), ids->cend(), ofID))
            return true;
    }
    return false;
}

// Whether a context's changes touch records of any of the named entities, other writers' merged
// ones included: the test that screens use to skip work for changes that don't concern them.
[[nodiscard]] inline bool touchesEntities(
    const ObjectChanges &changes, std::initializer_list<const char *> entityNames)
{
    return touchesEntitiesWhere(changes, [&](const QString &entity) {
        return std::any_of(entityNames.begin(), entityNames.end(),
            [&](const char *name) { return entity == QLatin1StringView(name); });
    });
}
