/*
 * Keeps the tray icon, its tooltip and its context menu in step with the timer. `changed` runs
 * showState(), which words the commands and ends in showClock(); `titleChanged` and the badge's
 * `textChanged` run showClock() alone. That method sets the tooltip and the icon only where they
 * differ and then emits shownChanged(), so a listener can mirror them. Commands go to the
 * MenuBarTimer, and their effect comes back through its signals.
 */
#include "ui/views/time/TrayTimer.h"

#include "ui/models/notify/DockBadge.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/views/time/TimerMenu.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/values/Identity.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

// Adds the separator and the action in one expression, so that `m_open` can be set in the
// initialiser list. The actions are made in the header's member order, which is therefore the
// menu's order.
QAction *addOpen(QMenu *menu)
{
    menu->addSeparator();
    return menu->addAction(QObject::tr("Open Time Tracking…"));
}

} // namespace

TrayTimer::TrayTimer(MenuBarTimer *timer, DockBadge *badge, QObject *parent)
    : QSystemTrayIcon(parent)
    , m_timer(timer)
    , m_badge(badge)
    , m_menu(new QMenu)
    , m_clock(m_menu->addAction(QString()))
    , m_startStop(m_menu->addAction(QString()))
    , m_open(addOpen(m_menu))
{
    // Disabled because the row only displays the clock and has no command behind it.
    m_clock->setEnabled(false);
    setContextMenu(m_menu);
    // The popup opens on the tray's own click; a host that shows the context menu instead
    // still reaches every command.
    m_popup = new TimerMenu(m_timer);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger || reason == DoubleClick)
            openPopup(QCursor::pos());
    });
    connect(m_startStop, &QAction::triggered, this, &TrayTimer::startOrStop);
    connect(m_open, &QAction::triggered, m_timer, &MenuBarTimer::open);
    connect(m_timer, &MenuBarTimer::changed, this, &TrayTimer::showState);
    connect(m_timer, &MenuBarTimer::titleChanged, this, &TrayTimer::showClock);
    if (m_badge)
        connect(m_badge, &DockBadge::textChanged, this, &TrayTimer::showClock);
    showState();
}

// Both are windows without a parent, so nothing else deletes them. `m_popup` is a guarded pointer
// and reads null if the popup has gone already.
TrayTimer::~TrayTimer()
{
    delete m_popup;
    delete m_menu;
}

void TrayTimer::openPopup(const QPoint &point)
{
    if (m_popup)
        m_popup->popUpNear(point);
}

void TrayTimer::showState()
{
    const bool hasTracker = m_timer->tracker() != nullptr;
    const MenuBarTimer::Block block = m_timer->block();
    // While locked the menu offers only the way to the lock screen.
    if (block == MenuBarTimer::Block::locked)
        m_startStop->setText(tr("Unlock…"));
    else
        m_startStop->setText(
            block == MenuBarTimer::Block::running ? tr("Stop Timer") : tr("Start Timer"));
    m_startStop->setVisible(hasTracker);
    m_open->setVisible(hasTracker);
    showClock();
}

void TrayTimer::showClock()
{
    const QString clock = m_timer->title();
    // An empty title counts as no running timer, for the tooltip, the menu's clock row and the
    // icon alike.
    const bool running = !clock.isEmpty();
    const QString title = running
        ? QStringLiteral("%1 — %2").arg(Identity::productName(), clock)
        : Identity::productName();
    // The badge's text is read as a number: "3" gives "3 overdue invoices", while an empty or
    // non-numeric text converts to 0 and leaves the second line out.
    const qint64 overdue = m_badge ? m_badge->text().toLongLong() : 0;
    const QString text = overdue <= 0 ? QString()
        : overdue == 1                ? tr("1 overdue invoice")
                                      : tr("%1 overdue invoices").arg(overdue);
    m_clock->setText(running ? clock : tr("No timer running"));
    m_clock->setVisible(m_timer->tracker() != nullptr);
    const bool tipChanged = title != m_tipTitle || text != m_tipText;
    if (tipChanged) {
        m_tipTitle = title;
        m_tipText = text;
        setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
    }
    // The null test forces the first icon, as `m_showsRunning` starts out false and an idle timer
    // would otherwise look unchanged. Later, a new clock text alone touches the tooltip but not
    // the icon.
    const bool iconChanged = running != m_showsRunning || icon().isNull();
    if (iconChanged) {
        m_showsRunning = running;
        const QIcon timer = Icons::symbol(Icons::Symbol::timer);
        setIcon(running
                ? Icons::tinted(timer, Appearance::tint(Appearance::Tint::red, QPalette()))
                : timer);
    }
    if (tipChanged || iconChanged)
        emit shownChanged();
}

// Asks for the block at the moment of the click instead of relying on the action's wording.
void TrayTimer::startOrStop()
{
    switch (m_timer->block()) {
    case MenuBarTimer::Block::locked:
        m_timer->open();
        break;
    case MenuBarTimer::Block::running:
        m_timer->stop();
        break;
    case MenuBarTimer::Block::idle:
        m_timer->startTimer();
        break;
    }
}

#include "moc_TrayTimer.cpp"
