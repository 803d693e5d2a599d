#include "ui/views/widgets/Appearance.h"

#include <QFontDatabase>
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

QFont subheadlineFont(const QFont &base)
{
    QFont font = scaled(base, 11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont captionFont(const QFont &base)
{
    return scaled(base, 10);
}

QFont monospacedFont(const QFont &base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

QColor secondaryTextColor(const QWidget &widget)
{
    return secondaryTextColor(widget.palette());
}

QColor secondaryTextColor(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor tint(Tint tint, const QPalette &palette)
{
    const bool dark = isDark(palette);
    // The light variants are a shade deeper than the usual system colours so that text in
    // them stays readable on a white window.
    switch (tint) {
    case Tint::secondary:
        return secondaryTextColor(palette);
    case Tint::blue:
        return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x6E, 0xE6);
    case Tint::teal:
        return dark ? QColor(0x40, 0xC8, 0xE0) : QColor(0x1A, 0x9C, 0xB3);
    case Tint::red:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xE6, 0x2E, 0x24);
    case Tint::green:
        return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x28, 0xA7, 0x45);
    case Tint::orange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE0, 0x7A, 0x00);
    case Tint::purple:
        return dark ? QColor(0xBF, 0x5A, 0xF2) : QColor(0x9B, 0x3D, 0xC8);
    case Tint::indigo:
        return dark ? QColor(0x5E, 0x5C, 0xE6) : QColor(0x4B, 0x48, 0xC8);
    }
    return secondaryTextColor(palette);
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

void setDestructive(QWidget &button)
{
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, errorColor());
    button.setPalette(palette);
}

} // namespace Appearance
