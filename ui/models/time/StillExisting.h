#pragma once

#include "core/store/Context.h"
#include "core/store/Record.h"

// The record of the same object as it is in `context` now: null when it was deleted
// meanwhile, never existed there, or is of another kind, so that no link to a deleted record
// is ever written. Throws StoreError when the store can't be read.
template<class T>
[[nodiscard]] T *stillExisting(Context *context, const Record *record)
{
    if (!record)
        return nullptr;
    Record *found = context->existingObject(record->objectID());
    if (!found || found->isDeleted())
        return nullptr;
    return dynamic_cast<T *>(found);
}
