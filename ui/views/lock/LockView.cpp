#include "ui/views/lock/LockView.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/lock/AppLock.h"

#include "core/values/Identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 44;

} // namespace

LockView::LockView(AppLock *lock, QWidget *parent)
    : QWidget(parent)
    , appIsActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , m_lock(lock)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_unlock(new QPushButton(this))
    , m_failure(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    const QColor secondary = Appearance::secondaryTextColor(*this);
    const QIcon symbol
        = Icons::themedOrBundled({QStringLiteral("system-lock-screen")}, QStringLiteral("lock"));
    m_symbol->setPixmap(symbol.pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setAccessibleName(tr("Locked"));

    m_title->setText(tr("%1 is Locked").arg(Identity::productName()));
    m_title->setObjectName(QStringLiteral("lockTitle"));
    m_title->setAccessibleName(m_title->text());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(Appearance::titleFont(m_title->font()));

    m_message->setText(tr("Unlock with your login password."));
    m_message->setObjectName(QStringLiteral("lockMessage"));
    m_message->setAccessibleName(m_message->text());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    Appearance::setTextColor(*m_message, secondary);

    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    m_unlock->setDefault(true);
    m_unlock->setMinimumHeight(m_unlock->sizeHint().height() * 5 / 4);
    m_unlock->setMinimumWidth(m_unlock->fontMetrics().horizontalAdvance(tr("Waiting…")) * 2);

    m_failure->setObjectName(QStringLiteral("lockFailure"));
    // Failure texts come from the system's authentication; never read them as markup.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    Appearance::setTextColor(*m_failure, Appearance::errorColor());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // Wrapped labels take the full width; centring them as widgets would clip their text.
    layout->addWidget(m_message);
    layout->addWidget(m_unlock, 0, Qt::AlignHCenter);
    layout->addWidget(m_failure);
    layout->addStretch(1);

    setFocusProxy(m_unlock);
    connect(m_unlock, &QPushButton::clicked, this, &LockView::unlock);
    // Return unlocks wherever the focus is within the lock screen.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_unlock->isEnabled())
                unlock();
        });
    }

    if (m_lock) {
        connect(m_lock, &AppLock::isAuthenticatingChanged, this, &LockView::showState);
        connect(m_lock, &AppLock::failureChanged, this, &LockView::showState);
    }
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
    const bool authenticating = m_lock && m_lock->isAuthenticating();
    const QString buttonText = authenticating ? tr("Waiting…") : tr("Unlock");
    if (m_unlock->text() != buttonText) {
        m_unlock->setText(buttonText);
        m_unlock->setAccessibleName(buttonText);
    }
    m_unlock->setEnabled(!authenticating);

    const QString failure = m_lock ? m_lock->failure() : QString();
    if (m_failure->text() != failure) {
        m_failure->setText(failure);
        m_failure->setAccessibleName(failure);
    }
    m_failure->setHidden(failure.isEmpty());
}
