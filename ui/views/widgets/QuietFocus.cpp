#include "ui/views/widgets/QuietFocus.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QWidget>

#include <utility>

namespace {

// The widget whose focus is being cleared, and the handler that was there before ours.
QWidget *clearing = nullptr;
QAccessible::UpdateHandler passedOn = nullptr;

void holdBack(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus && event->object() == clearing)
        return;
    if (passedOn) {
        passedOn(event);
        return;
    }
    // Qt has applied a table's change to its cached cells before any handler; handed to the
    // bridge through Qt again, a row inserted or removed would be applied twice. The reader
    // asks the table again at its next focus.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    // The bridge hears Qt's events only when no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&holdBack);
}

} // namespace

namespace QuietFocus {

void clear(QWidget &widget)
{
    // Nested (a slot of the focus change clearing another), the outer one holds already.
    if (clearing || !widget.hasFocus() || !QAccessible::isActive()) {
        widget.clearFocus();
        return;
    }
    clearing = &widget;
    passedOn = QAccessible::installUpdateHandler(&holdBack);
    const auto restore = qScopeGuard([] {
        QAccessible::installUpdateHandler(std::exchange(passedOn, nullptr));
        clearing = nullptr;
    });
    widget.clearFocus();
}

} // namespace QuietFocus
