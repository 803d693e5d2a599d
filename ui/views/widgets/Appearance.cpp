#include "ui/views/widgets/Appearance.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

// Sizes are given against a 13-point body text, whether the font is set in points or pixels.
QFont scaled(const QFont &base, int thirteenths)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * thirteenths / 13.0);
    else
        font.setPixelSize(std::max(1, base.pixelSize() * thirteenths / 13));
    return font;
}

} // namespace

namespace Appearance {

QFont calloutFont(const QFont &base)
{
    return scaled(base, 12);
}

QFont titleFont(const QFont &base)
{
    QFont font = scaled(base, 17);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont headingFont(const QFont &base)
{
    QFont font = scaled(base, 15);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor secondaryTextColor(const QWidget &widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

QColor warningColor()
{
    // Orange dark enough to read on a light background, light enough on a dark one.
    return QColor(0xE0, 0x7A, 0x00);
}

QColor errorColor()
{
    return QColor(0xD7, 0x26, 0x1E);
}

void setTextColor(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

} // namespace Appearance
