#pragma once

#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include "tests/support/ScratchNavigator.h"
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

namespace CatalogViewTesting {

using ScreenGrab::grab;
using ScreenGrab::hasSeveralColours;

} // namespace CatalogViewTesting
