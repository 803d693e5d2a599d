#pragma once

#include <QByteArray>
#include <QColor>

// The logo of the sample studio, "Northwind Studio": a rounded square and the word
// "Northwind" in DejaVu Sans Bold, one of the packaged fonts, so that pictures of it are the
// same on every machine. Needs a QGuiApplication for the font. Main thread.
namespace SampleLogo {

// Height of the picture in pixels; a point of the drawing is one pixel.
inline constexpr int height = 140;

// The logo on a transparent picture `width` × height pixels, the square filled with
// `squareColour`, as PNG; empty when any step fails (no GUI application, no picture, no PNG).
[[nodiscard]] QByteArray png(int width, const QColor &squareColour);

} // namespace SampleLogo
