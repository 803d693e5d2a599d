#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// Finds text fields by what they show and types into them the way the keyboard does: the field
// takes the focus, the text arrives as a committed input-method string and keys arrive as key
// events, so that the field's signals and validators see typing, never a programmatic
// setText(). Editing is not ended: the caller presses Return or moves on. Main thread only.
namespace Typing {

// The first widget under `window` that `matches`, depth first: the window itself, then its
// children in order, hidden ones and windows of their own left out; null when there is none.
[[nodiscard]] QWidget *firstWidget(QWidget *window, const std::function<bool(QWidget *)> &matches);

// The first shown, enabled, editable line edit (a spin box's included) under `window`, in
// depth-first order, whose text is exactly `text`; null when there is none.
[[nodiscard]] QLineEdit *field(QWidget *window, const QString &text);

// Selects all of the field's text and types `text` in its place. Does nothing when the field
// can't take the focus.
void replace(QLineEdit *field, const QString &text);
// Types `text` at the cursor.
void insert(QLineEdit *field, const QString &text);
// Presses and releases Return in the field.
void pressReturn(QLineEdit *field);

// The window's focus widget when it is an editable text input (a line edit that isn't a spin
// box's own field, a text edit or a plain text edit); null otherwise.
[[nodiscard]] QWidget *focusedText(QWidget *window);
// Types `text` at the cursor of the window's focused text input, leaving the focus where it
// is; nothing when no text input has the focus.
void insertAtFocus(QWidget *window, const QString &text);
// Presses and releases Return in the window's focused text input; nothing without one.
void pressReturnAtFocus(QWidget *window);
// Multi-line editors (a QTextEdit or QPlainTextEdit) take the same path; anything else is left
// alone and reads as empty.
[[nodiscard]] QString editorText(const QWidget *editor);
// Selects all of the editor's text and types `text` in its place.
void replaceText(QWidget *editor, const QString &text);
// Puts the caret at the end of the text and types `text` there.
void appendText(QWidget *editor, const QString &text);

} // namespace Typing
