/*
 * Builds every block of the popup once, then only shows, hides and refills them. The buttons are
 * wired straight to the MenuBarTimer, so a click changes the timer and the popup learns of it
 * through the timer's signals: `changed` runs showBlock(), which picks the visible block and
 * refills the recent rows, and `titleChanged` runs showClock() alone. Showing or hiding a block
 * changes the size the layout asks for. That arrives in resizeEvent(), which places a visible
 * popup again around the point popUpNear() kept.
 */
#include "ui/views/time/TimerMenu.h"

#include "ui/models/time/MenuBarTimer.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/values/Identity.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMenuInset = 14;
constexpr int kMenuSpacing = 10;
// An upper limit: fillRecent() makes no button for rows past it.
constexpr int kRecentShown = 5;

// Nested stacks have no margins of their own, so their contents line up; the constructor gives
// margins back to the outermost one alone.
QVBoxLayout *menuStack(QWidget *block)
{
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMenuSpacing);
    return layout;
}

QFrame *menuDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Plain text is forced because QLabel otherwise guesses the format, and running text that happens
// to look like markup would be rendered instead of read.
QLabel *menuLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont menuHeadline(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

// A button's text takes "&" as a mnemonic; a client named "A & B" keeps its ampersand.
QString buttonText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Members are initialised in the header's order, so `m_running` and `m_idle` must stay declared
// before the labels and the section that take them as parents. `m_recentRows` starts without a
// parent and gets one when it is added to the recent section's layout below.
TimerMenu::TimerMenu(MenuBarTimer *timer, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_timer(timer)
    , m_locked(new QWidget(this))
    , m_running(new QWidget(this))
    , m_idle(new QWidget(this))
    , m_clock(menuLabel(QString(), m_running))
    , m_runningText(menuLabel(QString(), m_running))
    , m_recentSection(new QWidget(m_idle))
    , m_recentRows(new QVBoxLayout)
    , m_footer(new QWidget(this))
{
    setObjectName(QStringLiteral("timerMenu"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = menuStack(this);
    layout->setContentsMargins(kMenuInset, kMenuInset, kMenuInset, kMenuInset);
    // The layout holds the popup at its size hint, so hiding a block shrinks the window and
    // showing one grows it, with no resize call here.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_locked);
    layout->addWidget(m_running);
    layout->addWidget(m_idle);
    layout->addWidget(m_footer);
    // What is left of the popup's width between its insets and frame: with a frame 1 pixel wide,
    // 280 - 2 * (14 + 1) = 250. Each block is fixed to it, so the popup stays equally wide
    // whichever block shows.
    const int inner = popupWidth - 2 * (kMenuInset + frameWidth());
    for (QWidget *block : {m_locked, m_running, m_idle, m_footer})
        block->setFixedWidth(inner);

    // Locked: nothing of the user's work shows, only the way to unlock.
    QVBoxLayout *locked = menuStack(m_locked);
    auto *lockRow = new QHBoxLayout;
    lockRow->setSpacing(6);
    auto *lockIcon = new QLabel(m_locked);
    lockIcon->setPixmap(Icons::themedOrBundled({QStringLiteral("system-lock-screen")},
        QStringLiteral("lock")).pixmap(16, 16));
    QLabel *lockText = menuLabel(tr("%1 is locked").arg(Identity::productName()), m_locked);
    lockText->setObjectName(QStringLiteral("lockedText"));
    lockText->setFont(menuHeadline(lockText->font()));
    lockRow->addWidget(lockIcon);
    lockRow->addWidget(lockText, 1);
    locked->addLayout(lockRow);
    auto *unlock = new QPushButton(tr("Unlock…"), m_locked);
    unlock->setObjectName(QStringLiteral("unlock"));
    locked->addWidget(unlock, 0, Qt::AlignLeft);

    QVBoxLayout *running = menuStack(m_running);
    m_clock->setObjectName(QStringLiteral("clock"));
    QFont clock = m_clock->font();
    clock.setPointSizeF(28);
    clock.setWeight(QFont::Medium);
    m_clock->setFont(clock);
    m_runningText->setObjectName(QStringLiteral("runningText"));
    m_runningText->setWordWrap(true);
    Appearance::setTextColor(*m_runningText, Appearance::secondaryTextColor(*this));
    auto *stop = new QPushButton(tr("Stop Timer"), m_running);
    stop->setObjectName(QStringLiteral("stopTimer"));
    const QColor red = Appearance::tint(Appearance::Tint::red, palette());
    QPalette stopColours = stop->palette();
    stopColours.setColor(QPalette::Button, red);
    stopColours.setColor(QPalette::ButtonText, Qt::white);
    stop->setPalette(stopColours);
    stop->setIcon(Icons::tinted(Icons::symbol(Icons::Symbol::stop), Qt::white));
    running->addWidget(m_clock);
    running->addWidget(m_runningText);
    running->addWidget(stop, 0, Qt::AlignLeft);

    QVBoxLayout *idle = menuStack(m_idle);
    QLabel *none = menuLabel(tr("No timer running"), m_idle);
    none->setFont(menuHeadline(none->font()));
    auto *start = new QPushButton(tr("Start Timer"), m_idle);
    start->setObjectName(QStringLiteral("startTimer"));
    start->setIcon(Icons::symbol(Icons::Symbol::play));
    start->setDefault(true);
    idle->addWidget(none);
    idle->addWidget(start, 0, Qt::AlignLeft);
    idle->addWidget(m_recentSection);
    QVBoxLayout *recent = menuStack(m_recentSection);
    recent->addWidget(menuDivider(m_recentSection));
    QLabel *again = menuLabel(tr("Start again"), m_recentSection);
    again->setFont(Appearance::captionFont(again->font()));
    Appearance::setTextColor(*again, Appearance::secondaryTextColor(*this));
    recent->addWidget(again);
    // Closer than the spacing of the other stacks, so the rows read as one list.
    m_recentRows->setSpacing(2);
    recent->addLayout(m_recentRows);

    QVBoxLayout *footer = menuStack(m_footer);
    footer->addWidget(menuDivider(m_footer));
    auto *open = new QPushButton(tr("Open Time Tracking…"), m_footer);
    open->setObjectName(QStringLiteral("openTimeTracking"));
    open->setFlat(true);
    footer->addWidget(open, 0, Qt::AlignLeft);

    connect(unlock, &QPushButton::clicked, m_timer, &MenuBarTimer::open);
    connect(open, &QPushButton::clicked, m_timer, &MenuBarTimer::open);
    connect(stop, &QPushButton::clicked, m_timer, &MenuBarTimer::stop);
    connect(start, &QPushButton::clicked, m_timer, &MenuBarTimer::startTimer);
    connect(m_timer, &MenuBarTimer::changed, this, &TimerMenu::showBlock);
    connect(m_timer, &MenuBarTimer::titleChanged, this, &TimerMenu::showClock);
    // The signals tell only of later changes, so the first state is drawn by hand.
    showBlock();
}

void TimerMenu::popUpNear(const QPoint &point)
{
    // Kept beyond this call, since resizeEvent() places the popup against the same point later.
    m_anchor = point;
    // The size has to be settled before place(), which uses it to tell whether the popup fits.
    // While the popup is still hidden, resizeEvent() leaves the placing to this method.
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

void TimerMenu::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A timer started from the popup makes it taller; it must not run past the screen's edge.
    if (isVisible())
        place();
}

// Starts with the top-left corner on the anchor and flips each axis on its own if that side
// overflows. On a screen with 1920 by 1040 available from (0, 0), a popup of 280 by 200 opened at
// (1900, 1030) would end at (2179, 1229), so its bottom moves to 1030 and its right edge to 1900,
// which puts its top-left corner at (1621, 831).
void TimerMenu::place()
{
    QRect placed(m_anchor, size());
    // No screen holds the point if it lies outside all of them; the popup then stays at the anchor
    // unchanged.
    if (const QScreen *screen = QGuiApplication::screenAt(m_anchor)) {
        const QRect room = screen->availableGeometry();
        // A tray at the bottom or right edge opens the popup above or left of the cursor.
        if (placed.bottom() > room.bottom())
            placed.moveBottom(m_anchor.y());
        if (placed.right() > room.right())
            placed.moveRight(m_anchor.x());
        // The left and top edges win last: a popup too large for the room beside the anchor is
        // pushed back onto the screen, even if it then covers the anchor.
        placed.moveTopLeft(QPoint(std::max(placed.left(), room.left()), std::max(placed.top(), room.top())));
    }
    if (pos() != placed.topLeft())
        move(placed.topLeft());
}

// At most one of the three blocks shows, as all are tested against the same `block` value. Without
// a tracker they are hidden together with the footer.
void TimerMenu::showBlock()
{
    const bool hasTracker = m_timer->tracker() != nullptr;
    const MenuBarTimer::Block block = m_timer->block();
    m_locked->setVisible(hasTracker && block == MenuBarTimer::Block::locked);
    m_running->setVisible(hasTracker && block == MenuBarTimer::Block::running);
    m_idle->setVisible(hasTracker && block == MenuBarTimer::Block::idle);
    m_footer->setVisible(hasTracker);
    if (m_runningText->text() != m_timer->runningText())
        m_runningText->setText(m_timer->runningText());
    fillRecent();
    // Refreshed here as well, so that a running block that has just appeared doesn't wait for the
    // next `titleChanged`.
    showClock();
}

void TimerMenu::showClock()
{
    const QString clock = m_timer->title();
    if (m_clock->text() != clock)
        m_clock->setText(clock);
}

// Buttons are reused by position: surplus ones are deleted from the end, lacking ones appended,
// and each one left gets its text anew. Going from three rows to five adds two buttons; going on
// to two rows deletes the last three. The button at index n thus stands for row n throughout.
void TimerMenu::fillRecent()
{
    const QList<MenuBarTimer::Row> &rows = m_timer->recent();
    const int shown = static_cast<int>(std::min<qsizetype>(rows.size(), kRecentShown));
    while (m_recentButtons.size() > shown)
        delete m_recentButtons.takeLast();
    // The constructor's fixed width already applies here, also before the popup is first shown.
    const int room = m_idle->width();
    for (int row = 0; row < shown; ++row) {
        if (row == m_recentButtons.size()) {
            auto *button = new QPushButton(m_recentSection);
            button->setObjectName(QStringLiteral("startAgain"));
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left;"));
            button->setMaximumWidth(room);
            // Only the index is captured, not the row's content, so the connection stays right
            // when other work moves into that row.
            connect(button, &QPushButton::clicked, this, [this, row] { m_timer->startAgain(row); });
            m_recentRows->addWidget(button);
            m_recentButtons.append(button);
        }
        QPushButton *button = m_recentButtons.at(row);
        const QString text = rows.at(row).text;
        // Room for the text inside the button's margins, with 8 pixels to spare: a room of 250 and
        // a style margin of 6 leave 250 - 12 - 8 = 230.
        const int textRoom = room - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin) - 8;
        // The order matters. Line breaks become spaces first to keep the row on one line, then the
        // text is cut to the width, and ampersands are doubled last. Doubling earlier would
        // measure characters that aren't drawn and could cut a pair in half, leaving a mnemonic
        // mark.
        button->setText(buttonText(button->fontMetrics().elidedText(
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, textRoom)));
        // Screen readers get the whole text, neither shortened nor with doubled ampersands.
        button->setAccessibleName(text);
    }
    m_recentSection->setVisible(shown > 0);
}

#include "moc_TimerMenu.cpp"
