/*
 * Imitates typing by sending Qt events straight to widgets, with no state of its own. The line
 * edit functions first pass the field through takeFocus() and send everything to the receiver it
 * returns; a null receiver ends the call. The multi-line functions check the widget's type before
 * that, then select or move the caret, since a committed string lands wherever the cursor or
 * selection is. The functions for the focused input skip takeFocus() and work on the application's
 * current focus widget. Events are delivered synchronously, so the widget has handled them by the
 * time a call returns.
 */
#include "app/selfcheck/Typing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Typing {

namespace {

// Tests the widget itself before its children, so the starting widget is accepted even if it is
// hidden; the filters below apply to descendants only.
QWidget *searchWidgets(QWidget *widget, const std::function<bool(QWidget *)> &matches)
{
    if (matches(widget))
        return widget;
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        // Layouts, actions and other non-widget children fail the cast. A skipped child takes its
        // whole subtree with it. isHidden() is true only for a widget that is hidden itself, so
        // the contents of a window that isn't on screen are still searched.
        if (!childWidget || childWidget->isHidden() || childWidget->isWindow())
            continue;
        if (QWidget *found = searchWidgets(childWidget, matches))
            return found;
    }
    return nullptr;
}

// The widget that receives the keys typed into the field: the field, or the control it hands
// its focus to (a spin box for its line edit); null when it can't take the focus.
QWidget *takeFocus(QWidget *field)
{
    if (!field || !field->window())
        return nullptr;
    QWidget *receiver = field;
    // Proxies can be chained, and setFocus() ends up on the last one, so the comparison below has
    // to be made with that widget.
    while (receiver->focusProxy())
        receiver = receiver->focusProxy();
    field->window()->activateWindow();
    receiver->setFocus(Qt::OtherFocusReason);
    // Asks the window for its focus widget, not the application: activation is only a request to
    // the window system and may not have happened yet. A disabled widget ignores setFocus(), which
    // normally shows up here as a different focus widget.
    return field->window()->focusWidget() == receiver ? receiver : nullptr;
}

// The events live on the stack, which sendEvent() permits because it delivers them before
// returning and takes no ownership.
void sendKey(QWidget *receiver, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &release);
}

// A commit string replaces the current selection, or is inserted at the cursor when there is none.
// The replacing functions depend on this and select everything first.
void commit(QWidget *receiver, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(receiver, &event);
}

// A spin box's inner line edit is recognised by its parent and rejected.
bool isEditableText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(line->parentWidget());
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

// Checked before takeFocus(), so that a widget of another type doesn't gain the focus for nothing.
bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// Moves the caret of a multi-line editor: all selected, or at the end. False for anything else.
bool placeCaret(QWidget *editor, bool selectAll)
{
    // The two editor classes share no base class with a text cursor, so each operation here needs
    // a branch for both.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        if (selectAll)
            plain->selectAll();
        else
            plain->moveCursor(QTextCursor::End);
        return true;
    }
    if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        if (selectAll)
            rich->selectAll();
        else
            rich->moveCursor(QTextCursor::End);
        return true;
    }
    return false;
}

// Right after a select-all this tells whether the editor holds any text, as an empty document
// leaves nothing selected.
bool hasSelection(const QWidget *editor)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->textCursor().hasSelection();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->textCursor().hasSelection();
    return false;
}

} // namespace

QWidget *firstWidget(QWidget *window, const std::function<bool(QWidget *)> &matches)
{
    return window ? searchWidgets(window, matches) : nullptr;
}

QLineEdit *field(QWidget *window, const QString &text)
{
    // The cast is valid because the predicate accepts nothing but line edits; a null result passes
    // through it unchanged.
    return static_cast<QLineEdit *>(firstWidget(window, [&text](QWidget *widget) {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        return edit && !edit->isReadOnly() && edit->isEnabled() && edit->text() == text;
    }));
}

void replace(QLineEdit *field, const QString &text)
{
    QWidget *const receiver = takeFocus(field);
    if (!receiver)
        return;
    // The selection is made on the field while the events go to the receiver; the two differ when
    // the field has a focus proxy.
    field->selectAll();
    // An empty commit leaves the selection alone; erasing it is a key of its own.
    if (text.isEmpty()) {
        if (field->hasSelectedText())
            sendKey(receiver, Qt::Key_Backspace);
        return;
    }
    commit(receiver, text);
}

void insert(QLineEdit *field, const QString &text)
{
    // The focus moves to the field even when the text is empty; only the commit is skipped.
    if (QWidget *receiver = takeFocus(field); receiver && !text.isEmpty())
        commit(receiver, text);
}

void pressReturn(QLineEdit *field)
{
    if (QWidget *receiver = takeFocus(field))
        sendKey(receiver, Qt::Key_Return, QStringLiteral("\r"));
}

QWidget *focusedText(QWidget *window)
{
    // This is null while none of the application's windows is active. Comparing window() on both
    // sides lets the caller pass any widget inside the window.
    QWidget *const focus = QApplication::focusWidget();
    return focus && window && focus->window() == window->window() && isEditableText(focus)
        ? focus
        : nullptr;
}

void insertAtFocus(QWidget *window, const QString &text)
{
    if (QWidget *receiver = focusedText(window); receiver && !text.isEmpty())
        commit(receiver, text);
}

void pressReturnAtFocus(QWidget *window)
{
    if (QWidget *receiver = focusedText(window))
        sendKey(receiver, Qt::Key_Return, QStringLiteral("\r"));
}

QString editorText(const QWidget *editor)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->toPlainText();
    return {};
}

void replaceText(QWidget *editor, const QString &text)
{
    QWidget *const receiver = isTextEditor(editor) ? takeFocus(editor) : nullptr;
    if (!receiver || !placeCaret(editor, true))
        return;
    if (text.isEmpty()) {
        // Backspace goes out only when there is something to erase, so an empty editor sees no
        // stray key.
        if (hasSelection(editor))
            sendKey(receiver, Qt::Key_Backspace);
        return;
    }
    commit(receiver, text);
}

void appendText(QWidget *editor, const QString &text)
{
    QWidget *const receiver = isTextEditor(editor) ? takeFocus(editor) : nullptr;
    // The caret has to move before the commit, and it moves to the end even when there is no text
    // to add.
    if (receiver && placeCaret(editor, false) && !text.isEmpty())
        commit(receiver, text);
}

} // namespace Typing
