#pragma once

#include <QDateTime>
#include <QString>

// One backup archive in a folder, as the backups list shows it.
struct BackupFile
{
    // Absolute path of the zip file.
    QString path;
    // From the time stamp in the name; else when the file was made (or last
    // changed, where the file system keeps no birth time).
    QDateTime date;
    // The name marks a backup made by the schedule.
    bool isAutomatic = false;
    // In bytes; 0 when it cannot be read.
    qint64 size = 0;

    bool operator==(const BackupFile &) const = default;
};
