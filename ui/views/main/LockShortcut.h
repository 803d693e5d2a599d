#pragma once

#include <QObject>
#include <QPointer>

class AppLock;
class QAction;

// Makes the Go menu's lock item work from every window of the app. A menu item's shortcut
// fires only in its own window, and not at all while a window-modal sheet blocks that
// window; this filter takes the same keys wherever they land (a sheet, the settings window, a
// popup) and triggers the item. It also keeps the item disabled, with a tooltip that says
// where to switch the lock on, while the lock is off. Main thread only.
class LockShortcut : public QObject
{
    Q_OBJECT

public:
    // `action` is the lock item (not owned); `lock` the app's lock, or null when there is none.
    LockShortcut(QAction *action, AppLock *lock, QObject *parent = nullptr);
    ~LockShortcut() override;

    // The item's tooltip while it is disabled.
    [[nodiscard]] static QString offTip();

    // Follows the lock's switch; also called before the Go menu shows.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QPointer<QAction> m_action;
    const QPointer<AppLock> m_lock;
};
