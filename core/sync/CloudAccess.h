#pragma once

#include "core/sync/SyncAvailability.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

// Whether this build syncs at all, and whether the chosen sync folder can be used now.
namespace CloudAccess {

// Whether this build has sync (the build option QUILLMOOR_SYNC).
[[nodiscard]] bool isEntitled();

// Looks at the folder: none chosen → noAccount; missing (also on a disk that isn't mounted)
// → temporarilyUnavailable; not writable → restricted; a writable folder → available;
// anything else → unknown. A build without sync is notInThisBuild without looking. Blocks
// on the file system: a network share may take long to answer.
[[nodiscard]] SyncAvailability check(
    const std::optional<QString> &folder, bool entitled = isEntitled());

// check() on a worker thread; never fails.
[[nodiscard]] QCoro::Task<SyncAvailability> availability(std::optional<QString> folder);

} // namespace CloudAccess
