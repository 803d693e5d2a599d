#pragma once

#include <QClipboard>
#include <QObject>

class QLineEdit;
class QString;

// Text that reaches a one-line field other than by single keys, kept as a one-line field can
// hold it (PlainText::entered): a paste (Ctrl+V, the context menu's Paste, a middle click), a
// drop, an input method's text, a key press carrying several characters, an assistive tool's
// (LineEditAccessible) and the Edit menu's Paste (paste()). Control characters would be stored
// as they came (a NUL ends the text for tools reading the library) and a line break would split
// an e-mail's subject. Pastes and drops take plain text in any form it comes (MimeText); Qt's
// line edit takes a drag only when it offers "text/plain" itself. Qt pastes clean text in its
// own form itself; only text that needs cleaning or another form is taken over. Multi-line
// fields clean their own text (PlainTextEdit). Installed on the application; main thread only.
class FieldInput : public QObject
{
    Q_OBJECT

public:
    // Watches every line edit of the application; `parent` owns it.
    explicit FieldInput(QObject *parent = nullptr);

    // Puts `text` in place of `field`'s characters from `start` to `end` (-1: the end) as a
    // paste does: an undoable edit of the user's (textEdited(), isModified()), checked by the
    // field's validator and length, with control characters dropped and line breaks as spaces.
    // Does nothing to a read-only or disabled field.
    static void replace(QLineEdit &field, int start, int end, const QString &text);
    // Pastes the clipboard into `field` as Ctrl+V there does, for every other command that
    // pastes (the Edit menu): cleaned, one undo step. Does nothing to a read-only field.
    static void paste(QLineEdit &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pastes the clipboard's text (MimeText) cleaned, when it needs cleaning or comes in a
    // form Qt doesn't read; false leaves it to Qt.
    static bool pasteCleaned(QLineEdit &field, QClipboard::Mode mode);
    static bool showMenu(QLineEdit &field, const QPoint &at);
};
