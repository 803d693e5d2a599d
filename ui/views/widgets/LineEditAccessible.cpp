/*
 * Lets assistive tools read, select and edit the text of line edits. install() registers a factory
 * with Qt, which then makes one of these objects for a QLineEdit when a tool first asks about it.
 * Answers are read from the field at each call, so there is no copy of the text to keep in step.
 * showsText() guards what is read out, while the methods that change text end in
 * FieldInput::replace(). Offsets count the QChars of the field's text, from 0.
 */
#include "ui/views/widgets/LineEditAccessible.h"

#include "ui/views/widgets/FieldInput.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace {

QAccessibleInterface *lineEditInterface(const QString &className, QObject *object)
{
    // Asked for each class of the object's hierarchy: a subclass's field is answered here.
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto *field = qobject_cast<QLineEdit *>(object);
    // A spin box speaks for its line edit.
    if (!field || field->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    // Qt keeps the interface in its accessibility cache and deletes it from there.
    return new LineEditAccessible(field);
}

} // namespace

LineEditAccessible::LineEditAccessible(QLineEdit *field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
    // Objects connected to these signals are reported to tools as controlled by the field.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

void LineEditAccessible::install()
{
    // Qt asks the factory installed last first, so this one answers ahead of those already there.
    QAccessible::installFactory(lineEditInterface);
}

QLineEdit *LineEditAccessible::field() const
{
    // The cast holds because the constructor takes nothing but a QLineEdit.
    return static_cast<QLineEdit *>(widget());
}

bool LineEditAccessible::showsText() const
{
    // Only the normal mode counts as shown, so a field that reveals its text just while it is
    // edited is treated as hidden all the time.
    return field()->echoMode() == QLineEdit::Normal;
}

QString LineEditAccessible::text(QAccessible::Text t) const
{
    QString text;
    if (t == QAccessible::Value) {
        // A hidden text of six characters reads as "******"; with NoEcho the result stays empty,
        // as the field itself shows nothing.
        if (showsText())
            text = field()->text();
        else if (field()->echoMode() != QLineEdit::NoEcho)
            text = QString(field()->text().size(), QLatin1Char('*'));
    }
    // Other kinds of text, such as the name or description, and an empty value are left to the
    // base class.
    return text.isEmpty() ? QAccessibleWidget::text(t) : text;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // Setting the value is an edit of the whole range, so it becomes one replacement like the
    // other edits.
    replaceText(0, characterCount(), text);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (field()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    if (!showsText())
        state.passwordEdit = true;
    state.selectableText = true;
    return state;
}

void *LineEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts matter: with several base classes each has its own address within the object, and
    // a plain "this" turned into void * would point at the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LineEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, index 0; any other index gets the empty range 0 to 0.
    if (selectionIndex != 0 || !field()->hasSelectedText())
        return;
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

int LineEditAccessible::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int startOffset, int endOffset)
{
    // There is just one selection to have, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        field()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit wants a start and a length: offsets 2 to 5 become start 2, length 3.
    if (selectionIndex == 0)
        field()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const
{
    return field()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset || !showsText())
        return {};
    // mid() stops at the end of the text: 4 to 9 of "INV-7" gives "7".
    return field()->text().mid(startOffset, endOffset - startOffset);
}

QString LineEditAccessible::textBeforeOffset(int offset,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    // Hidden text answers with no text and -1 for both ends, before the base class looks for
    // boundaries; textAfterOffset() and textAtOffset() do the same.
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // -2 stands for the caret.
    return QAccessibleTextInterface::textBeforeOffset(
        offset == -2 ? cursorPosition() : offset, boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset,
    QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return QAccessibleTextInterface::textAfterOffset(
        offset == -2 ? cursorPosition() : offset, boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
    int *startOffset, int *endOffset) const
{
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return QAccessibleTextInterface::textAtOffset(
        offset == -2 ? cursorPosition() : offset, boundaryType, startOffset, endOffset);
}

int LineEditAccessible::characterCount() const
{
    // The real length, for hidden text too; the range of setText() depends on it.
    return int(field()->text().size());
}

QRect LineEditAccessible::characterRect(int offset) const
{
    // The text as drawn, so that the widths of a password are those of its mask characters.
    const QString shown = field()->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    // Measured from the caret, whose place already counts the margins and the scrolling.
    const QFontMetrics metrics(field()->font());
    const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // With the caret at 3 in "Total", offset 1 lies at the caret's x plus the width of "T" minus
    // the width of "Tot". An offset right of the caret comes out larger than the caret's x in the
    // same way.
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset))
        - metrics.horizontalAdvance(shown.left(field()->cursorPosition()));
    const QRect rect(x, caret.y(), metrics.horizontalAdvance(shown.at(offset)), caret.height());
    // Tools expect screen coordinates, while the caret's rectangle is in the field's own.
    return rect.translated(field()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint &point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The field scrolls to keep its caret in view. The end goes first and the start last, so the
    // start is visible even when the range is wider than the field; the caret stays at the start.
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One format throughout: the run is the whole text. Qt's interface answers an empty run at
    // each offset, and Orca, which reads a field's text run by run, dropped the last character
    // ("SAMPLE-" for "SAMPLE-1").
    if (offset == -2)
        offset = cursorPosition();
    // The place after the last character is accepted, as the caret can stand there: for the eight
    // characters of "SAMPLE-1", offset 8 is answered and 9 is not.
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void LineEditAccessible::deleteText(int startOffset, int endOffset)
{
    FieldInput::replace(*field(), startOffset, endOffset, QString());
}

void LineEditAccessible::insertText(int offset, const QString &text)
{
    // An empty range removes nothing, so the text goes in between the characters at the offset.
    FieldInput::replace(*field(), offset, offset, text);
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    FieldInput::replace(*field(), startOffset, endOffset, text);
}
