#pragma once

#include "ui/models/lock/AppLock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ContentUnavailable;
class QLabel;
class QPushButton;

// The lock screen shown in place of a window's content while the app lock is locked: the
// product's name, the Unlock button and the last failure. It asks for the password as soon
// as it appears while the app is active, so that no click is needed.
class LockView : public QWidget
{
    Q_OBJECT

public:
    explicit LockView(AppLock *lock, QWidget *parent = nullptr);

    [[nodiscard]] AppLock *lock() const { return m_lock; }

    // Whether the app is the active one; replaceable for tests.
    std::function<bool()> appIsActive;

    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QLabel *messageLabel() const;
    [[nodiscard]] QPushButton *unlockButton() const { return m_unlock; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void unlock();
    void showState();

    const QPointer<AppLock> m_lock;
    ContentUnavailable *const m_content;
    QPushButton *const m_unlock;
    QLabel *const m_failure;
};
