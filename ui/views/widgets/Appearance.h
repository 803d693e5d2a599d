#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The few text styles the forms share, derived from the application's font and palette.
namespace Appearance {

// Slightly smaller than the body text, for hints and warnings under a control.
[[nodiscard]] QFont calloutFont(const QFont &base);
// The large, semibold title of a full-window message (locked, placeholder, store error).
[[nodiscard]] QFont titleFont(const QFont &base);
// The semibold heading over a section's screen: between body text and a title.
[[nodiscard]] QFont headingFont(const QFont &base);
// The dimmed colour of secondary text.
[[nodiscard]] QColor secondaryTextColor(const QWidget &widget);
[[nodiscard]] QColor warningColor();
[[nodiscard]] QColor errorColor();
// Sets the widget's text colour.
void setTextColor(QWidget &widget, const QColor &color);

} // namespace Appearance
