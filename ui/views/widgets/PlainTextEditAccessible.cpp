/*
 * Lets assistive technology read and edit a multi-line field by character offset. install()
 * registers a factory, and Qt asks it for an interface to each PlainTextEdit. Reads and selections
 * work on a copied cursor, usually from cursorAt(), which reaches the field only through
 * setTextCursor(). Changes to the text, including a value set through setText(), end in
 * replaceText(), which refuses them for a read-only or disabled field.
 */
#include "ui/views/widgets/PlainTextEditAccessible.h"

#include "ui/views/widgets/PlainTextEdit.h"

#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QAccessibleInterface *plainTextEditInterface(const QString &className, QObject *object)
{
    // Asked for each class of the object's hierarchy: a subclass's field is answered here.
    if (className != QLatin1String("PlainTextEdit"))
        return nullptr;
    // The name alone doesn't prove the type, so the cast is checked. A null answer lets Qt go on
    // looking; an interface returned here is owned by Qt's accessibility cache.
    auto *field = qobject_cast<PlainTextEdit *>(object);
    return field ? new PlainTextEditAccessible(field) : nullptr;
}

} // namespace

PlainTextEditAccessible::PlainTextEditAccessible(PlainTextEdit *field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

void PlainTextEditAccessible::install()
{
    QAccessible::installFactory(plainTextEditInterface);
}

PlainTextEdit *PlainTextEditAccessible::field() const
{
    return static_cast<PlainTextEdit *>(widget());
}

QTextCursor PlainTextEditAccessible::cursorAt(int offset) const
{
    // textCursor() returns a copy, so moving it leaves the user's caret alone. Clearing the
    // selection matters for -2, where the position isn't set again and the old anchor would
    // remain. In a text of 10 characters, offset 99 becomes 10 and -1 becomes 0.
    QTextCursor cursor = field()->textCursor();
    cursor.clearSelection();
    if (offset != -2)
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
    return cursor;
}

QString PlainTextEditAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return field()->toPlainText();
    return QAccessibleWidget::text(t);
}

void PlainTextEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // The value is the whole text, so the range runs from 0 to the end.
    replaceText(0, characterCount(), text);
}

QAccessible::State PlainTextEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (field()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

void *PlainTextEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts are needed: each base class sits at its own address within the object, and the
    // caller turns the void pointer straight back into the interface it asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void PlainTextEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = field()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PlainTextEditAccessible::selectionCount() const
{
    return field()->textCursor().hasSelection() ? 1 : 0;
}

void PlainTextEditAccessible::addSelection(int startOffset, int endOffset)
{
    // The field has at most one selection, so adding one replaces the one already there.
    setSelection(0, startOffset, endOffset);
}

void PlainTextEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = field()->textCursor();
    cursor.clearSelection();
    field()->setTextCursor(cursor);
}

void PlainTextEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The anchor goes to the start and the caret to the end. A start of 8 with an end of 3 selects
    // the characters between them and leaves the caret at 3.
    QTextCursor cursor = cursorAt(startOffset);
    cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
    field()->setTextCursor(cursor);
}

int PlainTextEditAccessible::cursorPosition() const
{
    return field()->textCursor().position();
}

void PlainTextEditAccessible::setCursorPosition(int position)
{
    field()->setTextCursor(cursorAt(position));
}

QString PlainTextEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return {};
    QTextCursor cursor = cursorAt(startOffset);
    cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
    // The document separates its paragraphs with U+2029; the field's text has line feeds.
    return cursor.selectedText().replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
}

QString PlainTextEditAccessible::around(const QTextCursor &cursor,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    const QPair<int, int> range = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    *startOffset = range.first;
    *endOffset = range.second;
    return text(range.first, range.second);
}

QString PlainTextEditAccessible::textBeforeOffset(int offset,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    // Finds the unit at the offset, steps one character back from its start and takes the unit
    // found there. By characters, offset 3 gives the range 3 to 4, the cursor moves to 2 and the
    // answer is 2 to 3.
    QTextCursor cursor = cursorAt(offset);
    const QPair<int, int> at = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    cursor.setPosition(std::max(at.first - 1, 0));
    return around(cursor, boundaryType, startOffset, endOffset);
}

QString PlainTextEditAccessible::textAfterOffset(int offset,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    QTextCursor cursor = cursorAt(offset);
    const QPair<int, int> at = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    // A range's end is exclusive, so it already lies past the unit. By characters, offset 3 gives
    // 3 to 4 and the answer is 4 to 5.
    cursor.setPosition(std::min(at.second, characterCount()));
    return around(cursor, boundaryType, startOffset, endOffset);
}

QString PlainTextEditAccessible::textAtOffset(int offset,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    return around(cursorAt(offset), boundaryType, startOffset, endOffset);
}

int PlainTextEditAccessible::characterCount() const
{
    // Without the separator the document keeps after its last paragraph.
    return std::max(field()->document()->characterCount() - 1, 0);
}

QRect PlainTextEditAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset >= characterCount())
        return {};
    const QTextCursor cursor = cursorAt(offset);
    // The caret's rectangle gives the character's left edge, top and height, and the font gives
    // its width. It is in viewport coordinates, hence the final move to screen coordinates.
    const QRect caret = field()->cursorRect(cursor);
    const QFontMetrics metrics(field()->font());
    const QRect rect(
        caret.x(), caret.y(), metrics.horizontalAdvance(text(offset, offset + 1)), caret.height());
    return rect.translated(field()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int PlainTextEditAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint at = field()->viewport()->mapFromGlobal(point);
    // cursorForPosition() picks the nearest position even for a point outside, so such points have
    // to be turned away first.
    if (!field()->viewport()->rect().contains(at))
        return -1;
    return field()->cursorForPosition(at).position();
}

void PlainTextEditAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/)
{
    // As Qt's interface of a plain text field: moving the caret to get there would end an
    // edit the user has under way.
}

QString PlainTextEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One format throughout: the run is the whole text.
    if (offset == -2)
        offset = cursorPosition();
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void PlainTextEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void PlainTextEditAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void PlainTextEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (field()->isReadOnly() || !field()->isEnabled())
        return;
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    // A negative end means the end of the text, and an end before the start is raised to it. With
    // 10 characters, 4 and -1 replace 4 to 10, while 4 and 2 only insert at 4.
    const int end = endOffset < 0 ? length : std::clamp(endOffset, start, length);
    // A cursor of its own, so the field's caret and selection move only as the text does; the
    // whole change in one edit block is one undo step, the field's clean-up joined to it.
    QTextCursor cursor(field()->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
}
