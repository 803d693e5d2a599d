/*
 * Works out from a key press or mouse release which item of an open menu is being chosen, without
 * changing the menu.
 */
#include "ui/views/widgets/MenuChoice.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

const QAction *MenuChoice::chosen(const QMenu &menu, const QEvent &event)
{
    const QAction *action = nullptr;
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent &>(event).key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            action = menu.activeAction();
    } else if (event.type() == QEvent::MouseButtonRelease) {
        // actionAt() takes the menu's own coordinates, so the event must be one delivered to this
        // menu.
        action = menu.actionAt(static_cast<const QMouseEvent &>(event).position().toPoint());
    }
    if (!action || !action->isEnabled() || action->isSeparator())
        return nullptr;
    return action;
}
