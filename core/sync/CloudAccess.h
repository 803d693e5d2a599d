#pragma once

#include "core/sync/FolderThreads.h"
#include "core/sync/SyncAvailability.h"
#include "core/sync/SyncFolder.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>

// Whether this build syncs at all, and whether the chosen sync folder can be used now.
namespace CloudAccess {

// Whether this build has sync (the build option QUILLMOOR_SYNC).
[[nodiscard]] bool isEntitled();

// Looks at the folder: none chosen → noAccount; missing (also on a disk that isn't mounted)
// → temporarilyUnavailable; not writable → restricted; a writable folder → available;
// anything else → unknown. A build without sync is notInThisBuild without looking. Blocks
// on the file system: a network share may take long to answer. `access` is told "look" with
// the folder first, on the thread that looks (tests make the folder hang with it).
[[nodiscard]] SyncAvailability check(const std::optional<QString> &folder,
    bool entitled = isEntitled(), const SyncFolder::Access &access = {});

// check() on a folder thread (FolderThreads); never fails. While a check of the folder is
// still running, another waits for that one instead of starting its own: a hung share holds
// one thread, however often it is asked about. A check that doesn't answer within `timeout`
// finds the folder temporarily unavailable. Main thread.
[[nodiscard]] QCoro::Task<SyncAvailability> availability(std::optional<QString> folder,
    SyncFolder::Access access = {}, std::chrono::milliseconds timeout = FolderThreads::timeout);

} // namespace CloudAccess
