/*
 * Builds the lock screen and keeps it in step with the app lock. A request to unlock comes from
 * the button, from Return or Enter, or from the screen appearing while the app is active, and each
 * ends in unlock(), which just passes it on to the lock. The outcome comes back through the lock's
 * two change signals, on which showState() reads the lock afresh and sets the button, the focus
 * and the failure text.
 */
#include "ui/views/lock/LockView.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/lock/AppLock.h"

#include "core/values/Identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// m_content has to stay declared before m_unlock in the class, since members are initialised in
// that order and the button is made by m_content->addButton().
LockView::LockView(AppLock *lock, QWidget *parent)
    : QWidget(parent)
    , appIsActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , m_lock(lock)
    , m_content(new ContentUnavailable(
          Icons::themedOrBundled({QStringLiteral("system-lock-screen")}, QStringLiteral("lock")),
          tr("%1 is Locked").arg(Identity::productName()), tr("Unlock with your login password."),
          this, ContentUnavailable::Scale::window))
    , m_unlock(m_content->addButton(tr("Unlock")))
    , m_failure(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_content->iconLabel()->setAccessibleName(tr("Locked"));

    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    m_unlock->setDefault(true);
    // A quarter taller than the style suggests, in whole pixels: a hint of 30 gives 150 / 4 = 37.
    m_unlock->setMinimumHeight(m_unlock->sizeHint().height() * 5 / 4);
    // Measured on the waiting caption, so that the button has room for both texts showState()
    // swaps between.
    m_unlock->setMinimumWidth(m_unlock->fontMetrics().horizontalAdvance(tr("Waiting…")) * 2);

    m_failure->setObjectName(QStringLiteral("lockFailure"));
    // Failure texts come from the system's authentication; never read them as markup.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    Appearance::setTextColor(*m_failure, Appearance::errorColor());
    m_content->addWidget(m_failure);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    setFocusProxy(m_unlock);
    connect(m_unlock, &QPushButton::clicked, this, &LockView::unlock);
    // Return unlocks wherever the focus is within the lock screen.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut belongs to the view, not to the button, so it still fires while the button
        // is disabled. The check keeps Return from asking again during an authentication.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_unlock->isEnabled())
                unlock();
        });
    }

    if (m_lock) {
        connect(m_lock, &AppLock::isAuthenticatingChanged, this, &LockView::showState);
        connect(m_lock, &AppLock::failureChanged, this, &LockView::showState);
    }
    // The signals report later changes only; this shows a lock that is already authenticating or
    // has already failed.
    showState();
}

void LockView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The lock screen replaces whatever held the focus.
    m_unlock->setFocus();
    // The prompt opens without a click, but never over another app.
    if (appIsActive && appIsActive())
        unlock();
}

void LockView::unlock()
{
    if (m_lock)
        m_lock->unlock();
}

void LockView::showState()
{
    // m_lock turns null when the lock is destroyed. The screen then shows an enabled button and no
    // failure, and unlock() does nothing.
    const bool authenticating = m_lock && m_lock->isAuthenticating();
    const QString buttonText = authenticating ? tr("Waiting…") : tr("Unlock");
    if (m_unlock->text() != buttonText) {
        m_unlock->setText(buttonText);
        m_unlock->setAccessibleName(buttonText);
    }
    m_unlock->setEnabled(!authenticating);
    // Disabled while the prompt showed, the button gave up the focus, and nothing else on the
    // lock screen takes it: without it, Space and Return would do nothing until Tab.
    if (!authenticating && isVisible()) {
        const QWidget *focus = window()->focusWidget();
        if (!focus || !isAncestorOf(focus) || !focus->isVisible() || !focus->isEnabled())
            m_unlock->setFocus(Qt::OtherFocusReason);
    }

    const QString failure = m_lock ? m_lock->failure() : QString();
    if (m_failure->text() != failure) {
        m_failure->setText(failure);
        m_failure->setAccessibleName(failure);
    }
    m_failure->setHidden(failure.isEmpty());
}

QLabel *LockView::titleLabel() const
{
    return m_content->titleLabel();
}

QLabel *LockView::messageLabel() const
{
    return m_content->descriptionLabel();
}

#include "moc_LockView.cpp"
