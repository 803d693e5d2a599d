#pragma once

#include <QString>

#include <optional>

// Whether this computer can sync through the chosen folder.
enum class SyncAvailability {
    available,
    // Built without sync.
    notInThisBuild,
    // No sync folder chosen.
    noAccount,
    // The folder may not be written.
    restricted,
    // The folder is missing or on a disk that isn't mounted.
    temporarilyUnavailable,
    unknown,
};

// The sentence that says why sync can't be used; absent when it can.
[[nodiscard]] std::optional<QString> problem(SyncAvailability availability);
