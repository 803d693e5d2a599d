#pragma once

#include "ui/views/widgets/LineEditAccessible.h"
#include "ui/views/widgets/PlainTextEdit.h"
#include "ui/views/widgets/PlainTextEditAccessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// What dictation, voice control and a screen reader's editing commands do to a field through
// the accessibility bus's editable-text interface, as Qt's AT-SPI bridge passes each call on.
// The app's interfaces for line edits and multi-line fields are installed first, as main() does.
namespace AccessibleText {

inline QAccessibleInterface *of(QWidget &field)
{
    LineEditAccessible::install();
    PlainTextEditAccessible::install();
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(&field);
    // Qt made one of its own before the install, when the field took the focus: made again.
    const bool ours = qobject_cast<QLineEdit *>(&field)
        ? dynamic_cast<LineEditAccessible *>(shown) != nullptr
        : !qobject_cast<PlainTextEdit *>(&field)
            || dynamic_cast<PlainTextEditAccessible *>(shown) != nullptr;
    if (!ours) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown));
        shown = QAccessible::queryAccessibleInterface(&field);
    }
    return shown;
}

// SetTextContents: the whole text replaced.
inline void setTextContents(QWidget &field, const QString &text)
{
    QAccessibleInterface *const shown = of(field);
    shown->editableTextInterface()->replaceText(
        0, shown->textInterface()->characterCount(), text);
}

// InsertText at the caret.
inline void insertText(QWidget &field, const QString &text)
{
    QAccessibleInterface *const shown = of(field);
    shown->editableTextInterface()->insertText(shown->textInterface()->cursorPosition(), text);
}

} // namespace AccessibleText
