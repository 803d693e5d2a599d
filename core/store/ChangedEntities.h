#pragma once

#include "core/store/Context.h"

#include <QLatin1StringView>

#include <algorithm>
#include <initializer_list>

// Whether a context's changes touch records of any of the named entities, other writers' merged
// ones included: the test that screens use to skip work for changes that don't concern them.
[[nodiscard]] inline bool touchesEntities(
    const ObjectChanges &changes, std::initializer_list<const char *> entityNames)
{
    const auto named = [&](const Record *record) {
        const QString &entity = record->entity().name;
        return std::any_of(entityNames.begin(), entityNames.end(),
            [&](const char *name) { return entity == QLatin1StringView(name); });
    };
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        if (std::any_of(records->cbegin(), records->cend(), named))
            return true;
    }
    const auto namedID = [&](const ObjectID &id) {
        return id.entity()
            && std::any_of(entityNames.begin(), entityNames.end(),
                [&](const char *name) { return id.entity()->name == QLatin1StringView(name); });
    };
    for (const QList<ObjectID> *ids :
        {&changes.merged.inserted, &changes.merged.updated, &changes.merged.deleted}) {
        if (std::any_of(ids->cbegin(), ids->cend(), namedID))
            return true;
    }
    return false;
}
