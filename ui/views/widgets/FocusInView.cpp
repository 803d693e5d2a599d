#include "ui/views/widgets/FocusInView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

FocusInView::FocusInView(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

namespace {

void showIn(QScrollArea &area, QWidget &widget)
{
    area.ensureWidgetVisible(&widget);
    // Qt scrolls a text field only as far as its caret's line: the rest of a field that fits
    // shows too (the closing text's last lines below the view).
    const QRect place(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
    const QRect room = area.viewport()->rect();
    if (place.height() > room.height())
        return;
    QScrollBar *bar = area.verticalScrollBar();
    if (place.bottom() > room.bottom())
        bar->setValue(bar->value() + place.bottom() - room.bottom());
    else if (place.top() < room.top())
        bar->setValue(bar->value() - (room.top() - place.top()));
}

} // namespace

void FocusInView::show(QWidget &widget)
{
    for (QWidget *holder = widget.parentWidget(); holder && !holder->isWindow();
         holder = holder->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(holder);
        if (area && area->widget() && area->widget()->isAncestorOf(&widget))
            showIn(*area, widget);
    }
}

bool FocusInView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    show(*widget);
    // A control that took the focus as it was made (a new line's field) has its place only
    // once its layout has run.
    QTimer::singleShot(0, widget, [widget = QPointer<QWidget>(widget)] {
        if (widget && widget->hasFocus())
            show(*widget);
    });
    return false;
}

#include "moc_FocusInView.cpp"
