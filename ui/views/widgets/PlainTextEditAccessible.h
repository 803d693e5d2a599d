#pragma once

#include <QAccessibleWidget>

class PlainTextEdit;
class QTextCursor;

// The accessible interface of every multi-line field of the app (PlainTextEdit). Qt 6.4's own
// replaces text that an assistive tool sets (dictation, voice control: SetTextContents) by
// deleting, then inserting, which are two undo steps: the first Ctrl+Z left the field empty,
// and the empty text was saved. Here each change a tool makes is one edit of the user's, one
// undo step, as in a line edit (LineEditAccessible); a read-only or disabled field takes none.
// Reading is as Qt's interface offers it: the text, lines as laid out, the caret and the
// selection, the field's states.
class PlainTextEditAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface
{
public:
    explicit PlainTextEditAccessible(PlainTextEdit *field);

    // Makes every multi-line field made from now on answer with this interface. Main thread
    // only.
    static void install();

    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int *startOffset, int *endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface: each one edit of the user's.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    [[nodiscard]] PlainTextEdit *field() const;
    // A cursor on the field's text at `offset` (-2: the caret), clamped to the text.
    [[nodiscard]] QTextCursor cursorAt(int offset) const;
    // The text of the range around the cursor that `boundaryType` makes.
    [[nodiscard]] QString around(const QTextCursor &cursor,
        QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const;
};
