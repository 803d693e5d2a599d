#include "ui/views/widgets/FocusedEdit.h"

#include "ui/views/widgets/GrowingTextEdit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

FocusedEdit::FocusedEdit(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void FocusedEdit::finish(QWidget *within)
{
    if (!within)
        return;
    // The window's focus child, also while another window is active (a quit from elsewhere).
    QWidget *const focused = within->window()->focusWidget();
    if (!focused || (focused != within && !within->isAncestorOf(focused)))
        return;
    // A spin box's text becomes its value only once interpreted; its line edit is inside.
    for (QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        if (auto *box = qobject_cast<QAbstractSpinBox *>(widget)) {
            box->interpretText();
            emit box->editingFinished();
            return;
        }
        if (widget == within)
            break;
    }
    if (auto *field = qobject_cast<QLineEdit *>(focused))
        emit field->editingFinished();
    else if (auto *text = qobject_cast<GrowingTextEdit *>(focused))
        emit text->editingFinished();
}

bool FocusedEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Every widget is polished before it first shows, and so before it can be pressed.
    if (event->type() == QEvent::Polish) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            connect(button, &QAbstractButton::pressed, this, &FocusedEdit::buttonPressed,
                Qt::UniqueConnection);
        }
    }
    return false;
}

void FocusedEdit::buttonPressed()
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    // A button that took the focus has ended the edit already; a field's own buttons (its clear
    // button) are part of editing it.
    if (!button || button->hasFocus())
        return;
    QWidget *const focused = button->window()->focusWidget();
    if (!focused || focused->isAncestorOf(button))
        return;
    finish(button->window());
}

#include "moc_FocusedEdit.cpp"
