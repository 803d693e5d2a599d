#pragma once

#include "ui/models/backup/FileManager.h"

// The desktop's file manager over D-Bus (org.freedesktop.FileManager1), which selects a file
// in its folder; where no file manager answers, the folder opens as any URL would.
class DesktopFileManager final : public FileManager
{
public:
    void showItem(const QString &path) override;
    void openFolder(const QString &path) override;
};
