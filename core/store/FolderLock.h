#pragma once

#include <QString>

// An exclusive lock (flock) on a folder for as long as the object lives. Every
// store takes it on its data folder while it opens, upgrades or makes the library,
// so that one process never removes as a leftover what another is still making.
// Where the file system has no such locks it holds nothing.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};
