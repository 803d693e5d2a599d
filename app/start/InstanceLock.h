#pragma once

#include <QString>

#include <chrono>

// One running app per data folder: an exclusive flock on a lock file in the data directory,
// held for the life of the run and released by the system when the process ends, however it
// ends. The lock file is not the folder itself, which the store locks while it opens.
class InstanceLock
{
public:
    static constexpr QStringView fileName = u".Quillmoor.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock of `dataDirectory`, trying again until `wait` has passed (zero: once).
    // False when another process holds it, or the lock file can't be opened.
    [[nodiscard]] bool acquire(
        const QString &dataDirectory, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // Why the last acquire() failed to open the lock file (errno: EACCES, EROFS … for a folder
    // that can't be written); 0 when it opened, so that another process held the lock.
    [[nodiscard]] int openError() const { return m_openError; }
    void release();

private:
    int m_fd = -1;
    int m_openError = 0;
};
