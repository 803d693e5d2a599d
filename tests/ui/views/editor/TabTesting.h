#pragma once

#include <QWidget>

// The control Tab goes to from `widget`, as the window's chain stands.
inline QWidget *tabAfter(QWidget &widget)
{
    QWidget *next = widget.nextInFocusChain();
    while (next && next != &widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}
