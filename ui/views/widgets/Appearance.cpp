#include "ui/views/widgets/Appearance.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace Appearance {

QFont calloutFont(const QFont &base)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 12.0 / 13.0);
    else
        font.setPixelSize(std::max(1, base.pixelSize() * 12 / 13));
    return font;
}

QFont titleFont(const QFont &base)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 17.0 / 13.0);
    else
        font.setPixelSize(std::max(1, base.pixelSize() * 17 / 13));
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
