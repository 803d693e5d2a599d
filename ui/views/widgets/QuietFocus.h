#pragma once

class QWidget;

// Letting go of the keyboard focus without a reader hearing the control that loses it. Qt tells
// assistive technology that a control whose focus is cleared is focused, once more, just as the
// app clears it to hide the control or move the focus elsewhere; a reader would speak it before
// the control that takes the focus next.
namespace QuietFocus {

// QWidget::clearFocus() without that event; every other event of the moment reaches the reader
// as usual. Main thread.
void clear(QWidget &widget);

} // namespace QuietFocus
