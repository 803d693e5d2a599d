/*
 * Resolves the data directory's path, making the user's data folder on the way.
 */
#include "core/values/Identity.h"

#include "core/values/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString Identity::defaultDataDirectory()
{
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty()) {
        throw Error(
            QCoreApplication::translate("Identity", "The folder for application data is unknown."));
    }
    // Folder failures are rethrown as Identity's Error, so callers handle one type for both
    // causes.
    try {
        Folders::make(dataFolder);
    } catch (const Folders::Error &error) {
        throw Error(error.message());
    }
    return QDir(dataFolder).absoluteFilePath(bundleIdentifier());
}
