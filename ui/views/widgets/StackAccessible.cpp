/*
 * Answers accessibility queries about a stacked widget from its live state: the factory that
 * install() registers builds the interface, whose children are the stack's pages by index, hidden
 * ones included. Only childAt() narrows to the page on display.
 */
#include "ui/views/widgets/StackAccessible.h"

#include <QStackedWidget>

namespace {

QAccessibleInterface *stackInterface(const QString &className, QObject *object)
{
    // Asked for each class of the object's hierarchy: a subclass's stack is answered here.
    if (className != QLatin1String("QStackedWidget"))
        return nullptr;
    auto *stack = qobject_cast<QStackedWidget *>(object);
    return stack ? new StackAccessible(stack) : nullptr;
}

} // namespace

StackAccessible::StackAccessible(QStackedWidget *stack)
    : QAccessibleWidget(stack, QAccessible::LayeredPane)
{
}

void StackAccessible::install()
{
    QAccessible::installFactory(stackInterface);
}

QStackedWidget *StackAccessible::stack() const
{
    // The cast holds because the constructor accepts nothing but a QStackedWidget.
    return static_cast<QStackedWidget *>(widget());
}

QAccessible::Role StackAccessible::role() const
{
    // Worked out at each call, so a name set later changes the role.
    return text(QAccessible::Name).isEmpty() ? QAccessible::Client : QAccessible::LayeredPane;
}

int StackAccessible::childCount() const
{
    return stack()->count();
}

QAccessibleInterface *StackAccessible::child(int index) const
{
    if (index < 0 || index >= stack()->count())
        return nullptr;
    return QAccessible::queryAccessibleInterface(stack()->widget(index));
}

int StackAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // An object that is no page of this stack gives -1 too.
    return stack()->indexOf(qobject_cast<QWidget *>(child->object()));
}

QAccessibleInterface *StackAccessible::childAt(int x, int y) const
{
    QWidget *const page = stack()->currentWidget();
    // The point is in screen coordinates: with the page's corner at (100, 50), (130, 60) is tested
    // as (30, 10).
    if (!stack()->isVisible() || !page || !page->rect().contains(page->mapFromGlobal(QPoint(x, y))))
        return nullptr;
    return child(stack()->currentIndex());
}
