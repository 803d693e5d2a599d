#pragma once

#include "ui/models/navigation/Navigator.h"

#include <QSettings>
#include <QTemporaryDir>

// A navigator over a settings file of its own.
class ScratchNavigator
{
public:
    ScratchNavigator()
        : settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , navigator(&settings)
    { }

    QTemporaryDir directory;
    QSettings settings;
    Navigator navigator;
};
