/*
 * Watches the key presses of the whole application for the action's shortcut and triggers the
 * action, which refresh() keeps enabled only while there is a lock and it is switched on.
 */
#include "ui/views/main/LockShortcut.h"

#include "ui/models/lock/AppLock.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

LockShortcut::LockShortcut(QAction *action, AppLock *lock, QObject *parent)
    : QObject(parent)
    , m_action(action)
    , m_lock(lock)
{
    if (m_lock)
        connect(m_lock, &AppLock::enabledChanged, this, &LockShortcut::refresh);
    refresh();
    qApp->installEventFilter(this);
}

LockShortcut::~LockShortcut()
{
    qApp->removeEventFilter(this);
}

QString LockShortcut::offTip()
{
    return tr("Turn on “Lock with your login password” in Settings › General › Privacy first.");
}

void LockShortcut::refresh()
{
    if (!m_action)
        return;
    const bool on = m_lock && m_lock->enabled();
    if (m_action->isEnabled() != on)
        m_action->setEnabled(on);
    const QString tip = on ? QString() : offTip();
    if (m_action->toolTip() != tip)
        m_action->setToolTip(tip);
}

bool LockShortcut::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses that no shortcut took reach here, so the item's own shortcut in the main
    // window never fires twice.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_action)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Repeats of a held key pass on, so holding the keys triggers the item once. The press is
    // compared as a single chord, so a shortcut of several chords never matches here.
    if (key->isAutoRepeat() || m_action->shortcut().isEmpty()
        || QKeySequence(key->keyCombination()) != m_action->shortcut()) {
        return QObject::eventFilter(watched, event);
    }
    if (m_action->isEnabled())
        m_action->trigger();
    // The press is consumed even while the item is disabled, so it doesn't go on to the focused
    // widget.
    return true;
}

#include "moc_LockShortcut.cpp"
