#include "ui/views/widgets/FocusInView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

FocusInView::FocusInView(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void FocusInView::show(QWidget &widget)
{
    for (QWidget *holder = widget.parentWidget(); holder && !holder->isWindow();
         holder = holder->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(holder);
        if (area && area->widget() && area->widget()->isAncestorOf(&widget))
            area->ensureWidgetVisible(&widget);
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
