#pragma once

#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/StoreError.h"

#include <QList>

// Fetches of lookups that only inform, where a failing store reads as "nothing found", and so
// does a missing context (a record's, once the record was deleted or merged away).
// Rules that an empty answer would mislead (numbering, tax rates, units, the business)
// let StoreError through instead.
namespace QuietFetch {

template<class T>
[[nodiscard]] QList<T *> all(Context *context, const FetchRequest &request)
{
    if (!context)
        return {};
    try {
        return context->fetchAs<T>(request);
    } catch (const StoreError &) {
        return {};
    }
}

// The first match in the request's order, or null.
template<class T>
[[nodiscard]] T *first(Context *context, FetchRequest request)
{
    request.fetchLimit = 1;
    const QList<T *> found = all<T>(context, request);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace QuietFetch
