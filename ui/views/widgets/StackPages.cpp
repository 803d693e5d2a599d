#include "ui/views/widgets/StackPages.h"

#include "ui/views/widgets/QuietFocus.h"
#include "ui/views/widgets/TabOrder.h"

#include <QStackedWidget>
#include <QWidget>

namespace {

bool takesFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

namespace StackPages {

void show(QStackedWidget &stack, QWidget &page, QWidget *into)
{
    QWidget *const leaving = stack.currentWidget();
    QWidget *const focus = stack.window()->focusWidget();
    const bool handOver = leaving && leaving != &page && focus && leaving->isAncestorOf(focus);
    // No focus event on the way: the cleared focus reaches no reader.
    if (handOver)
        QuietFocus::clear(*focus);
    stack.setCurrentWidget(&page);
    if (!handOver)
        return;
    if (takesFocus(into) && page.isAncestorOf(into))
        into->setFocus(Qt::OtherFocusReason);
    else
        focusInto(page);
}

void focusInto(QWidget &page)
{
    QWidget *target = page.focusWidget();
    if (!takesFocus(target))
        target = TabOrder::firstShownStop(page);
    // A page that is a control itself (a table).
    if (!target && takesFocus(&page))
        target = &page;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace StackPages
