#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

// Pictures of screens under the offscreen platform, to be looked at.
namespace ScreenGrab {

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

} // namespace ScreenGrab
