#pragma once

#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include "tests/support/ScreenGrab.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

// A settings opener that counts how often it was asked.
class RecordingOpener : public SettingsOpener
{
public:
    void openSettings() override { ++opened; }

    int opened = 0;
};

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

namespace CatalogViewTesting {

using ScreenGrab::grab;
using ScreenGrab::hasSeveralColours;

} // namespace CatalogViewTesting
