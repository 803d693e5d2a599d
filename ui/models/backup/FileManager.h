#pragma once

#include <QString>

// The desktop's file manager, as the backups screen asks it; injected so that models are
// tested with a fake.
class FileManager
{
public:
    virtual ~FileManager() = default;

    // Opens the file's folder with the file selected.
    virtual void showItem(const QString &path) = 0;
    // Opens the folder.
    virtual void openFolder(const QString &path) = 0;
};
