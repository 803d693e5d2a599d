#pragma once

#include <QObject>
#include <QPointer>

// How screens bring up the settings window (or bring it to the front); it shows the tab the
// navigator holds, so callers set that first. The settings window installs the shared opener
// once it exists; until then there is none, and controls that lead to settings are disabled
// rather than doing nothing. Main thread only.
class SettingsOpener : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Null until the settings window installs one.
    [[nodiscard]] static QPointer<SettingsOpener> shared();
    static void setShared(SettingsOpener *opener);

    virtual void openSettings() = 0;
};
