#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

// The few text styles the forms share, derived from the application's font and palette.
namespace Appearance {

// Slightly smaller than the body text, for hints and warnings under a control.
[[nodiscard]] QFont calloutFont(const QFont &base);
// The large, semibold title of a full-window message (locked, placeholder, store error).
[[nodiscard]] QFont titleFont(const QFont &base);
// The semibold heading over a section's screen: between body text and a title.
[[nodiscard]] QFont headingFont(const QFont &base);
// Smaller than the body text, semibold: the heading of a section inside a form or editor.
[[nodiscard]] QFont subheadlineFont(const QFont &base);
// The smallest text: captions, badges.
[[nodiscard]] QFont captionFont(const QFont &base);
// The system's fixed-pitch font at the size of `base`: patterns, codes, sample numbers.
[[nodiscard]] QFont monospacedFont(const QFont &base);
// The dimmed colour of secondary text.
[[nodiscard]] QColor secondaryTextColor(const QWidget &widget);
[[nodiscard]] QColor secondaryTextColor(const QPalette &palette);
// Whether the palette draws light text on a dark window.
[[nodiscard]] bool isDark(const QPalette &palette);

// The named colours that mark states (a document's status, a note), each in a variant for
// light and one for dark windows so that it reads on both.
enum class Tint { secondary, blue, teal, red, green, orange, purple, indigo };
[[nodiscard]] QColor tint(Tint tint, const QPalette &palette);
[[nodiscard]] QColor warningColor();
[[nodiscard]] QColor errorColor();
// Sets the widget's text colour.
void setTextColor(QWidget &widget, const QColor &color);
// Draws a button's text in the error colour: its action deletes.
void setDestructive(QWidget &button);

} // namespace Appearance
