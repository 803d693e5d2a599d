#pragma once

#include <QAccessibleWidget>

class QComboBox;

// The accessible interface of every combo box of the app. Qt 6.4 hands a screen reader a
// non-editable box's value only as the box's name, which Orca 43 replaces by the label; its
// AT-SPI bridge offers no selection interface, and the events it sends when the value changes
// (a name change, a selection change, a description change carrying the box instead of the
// text) are all ones Orca 43 ignores or refuses for a combo box. So this interface offers the
// shown value as the box's text, which Orca reads as a combo box's value on focus, and reports
// a change of the value as that text replaced: the new text inserted, then the old one removed.
// Orca speaks an insertion it can't trace to typing only when the inserted text is the
// selection, so the whole value counts as selected while the box has the focus, as the arrow
// keys replace all of it. An editable box offers no text of its own: its line edit is its
// value, as with Qt's interface. Everything else is as Qt's own interface for combo boxes
// offers it: the popup list and the line edit as children, the value as the name (the label is
// a relation; see ComboBoxLabels), open and press actions; and the widget's focus action besides.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboBoxAccessible(QComboBox *box);

    // Makes every combo box made from now on answer with this interface. Main thread only.
    static void install();

    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] void *interface_cast(QAccessible::InterfaceType type) override;

    [[nodiscard]] QStringList actionNames() const override;
    [[nodiscard]] QString localizedActionDescription(const QString &actionName) const override;
    void doAction(const QString &actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &actionName) const override;

    // QAccessibleTextInterface: the shown value, read-only.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    [[nodiscard]] QComboBox *box() const;
    // The value as the text interface shows it: empty for an editable box.
    [[nodiscard]] QString shownText() const;
    void announce(const QString &value);

    // The value last reported, so that a change can say what it replaced.
    QString m_reported;
};
