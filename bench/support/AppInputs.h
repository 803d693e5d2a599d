#pragma once

#include "app/start/AppEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

// What the app's composition root gets in an in-process benchmark: a fresh data folder, config
// and temporary folders under `root`, English (United States), no log.
inline AppEnvironment::Inputs benchAppInputs(const QTemporaryDir &root)
{
    for (const char *folder : {"config", "tmp", "data"})
        QDir(root.path()).mkpath(QLatin1String(folder));
    AppEnvironment::Inputs inputs;
    inputs.arguments = {QStringLiteral("quillmoor")};
    inputs.configDirectory = root.filePath(QStringLiteral("config"));
    inputs.temporaryDirectory = root.filePath(QStringLiteral("tmp"));
    const QString data = root.filePath(QStringLiteral("data/com.brell.brindle"));
    inputs.defaultDataDirectory = [data] { return data; };
    inputs.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    inputs.log = [](const QString &) { };
    return inputs;
}
