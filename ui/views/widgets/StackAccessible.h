#pragma once

#include <QAccessibleWidget>

class QStackedWidget;

// The accessible interface of every stacked widget of the app. Qt 6.4's reads as a layered pane,
// which Orca 43 speaks as "layered pane" whenever the focus comes into one from outside (a
// dialog closed, Quick Open left, the welcome's first field): the app's stacks (sections, list
// and editor, a list's empty state) say nothing of their own. An unnamed stack reads as a plain
// container, which a reader passes over; one given a name stays a layered pane. Its children
// are its pages in the stack's order, as with Qt's interface. Main thread only.
class StackAccessible : public QAccessibleWidget
{
public:
    explicit StackAccessible(QStackedWidget *stack);

    // Makes every stacked widget made from now on answer with this interface.
    static void install();

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;

private:
    [[nodiscard]] QStackedWidget *stack() const;
};
