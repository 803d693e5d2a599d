#include "core/values/Identity.h"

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
    if (!QDir().mkpath(dataFolder)) {
        throw Error(QCoreApplication::translate("Identity", "The folder “%1” could not be created.")
                        .arg(QDir::toNativeSeparators(dataFolder)));
    }
    return QDir(dataFolder).absoluteFilePath(bundleIdentifier());
}
