#pragma once

#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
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

// Grabs the widget; saves it as `name` into $QUILLMOOR_SHOTS_DIR when that is set, so the
// picture can be looked at.
inline QImage grab(QWidget &widget, const QString &name)
{
    // Layouts settle in posted events; the picture should show them settled.
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("QUILLMOOR_SHOTS_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name), "PNG");
    return image;
}

inline bool hasSeveralColours(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace CatalogViewTesting
