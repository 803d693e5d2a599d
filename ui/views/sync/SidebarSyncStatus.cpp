/*
 * Shows the sync state as one flat button with a symbol and a title laid out inside it. Everything
 * visible is drawn by showModel, which runs at construction, on each model signal, on every timer
 * tick and when the widget is shown. It also calls followTimer, which keeps the timer running only
 * while sync is wanted and the widget is visible. A click goes the other way, through the
 * navigator to the settings window.
 */
#include "ui/views/sync/SidebarSyncStatus.h"

#include "core/values/PlainText.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/views/sync/SyncSymbols.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 16;

// A label inside the button that lets clicks through to it.
QLabel *passiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Text with angle brackets or other markup appears as written.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SidebarSyncStatus::SidebarSyncStatus(SyncModel *model, Navigator *navigator,
    QPointer<SettingsOpener> opener, Clock now, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigator(navigator)
    , m_opener(std::move(opener))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_button(new QPushButton(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("sidebarSyncStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);

    m_button->setObjectName(QStringLiteral("syncStatusButton"));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    // The button can be reached with the Tab key but doesn't take the focus when clicked.
    m_button->setFocusPolicy(Qt::TabFocus);
    // The whole row, the empty space included, takes the click.
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton#syncStatusButton { border: none; text-align: left; padding: 0; }"));
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    m_symbol = passiveLabel(m_button);
    m_symbol->setFixedSize(symbolSize, symbolSize);
    m_title = passiveLabel(m_button);
    m_title->setFont(Appearance::calloutFont(m_title->font()));
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // A button doesn't size itself by a layout inside it.
    const QMargins insets = row->contentsMargins();
    // Takes the taller of symbol and title and adds the row's margins: a title 20 high gives 20 +
    // 4 + 4 = 28, one 14 high gives 16 + 4 + 4 = 24.
    m_button->setMinimumHeight(std::max(symbolSize, QFontMetrics(m_title->font()).height())
        + insets.top() + insets.bottom());

    connect(m_button, &QPushButton::clicked, this, [this] {
        // The tab is picked before the window opens, so that Settings can come up on it.
        m_navigator->setSettingsTab(SettingsTab::icloud);
        if (m_opener)
            m_opener->openSettings();
    });
    m_timer->setInterval(refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SidebarSyncStatus::showModel);
    for (const auto signal : {&SyncModel::isActiveChanged, &SyncModel::availabilityChanged,
             &SyncModel::trackerChanged, &SyncModel::wantsSyncChanged})
        connect(m_model, signal, this, &SidebarSyncStatus::showModel);
    showModel();
}

void SidebarSyncStatus::showEvent(QShowEvent *event)
{
    // The widget already counts as visible here, so showModel both catches up and starts the
    // timer.
    QWidget::showEvent(event);
    showModel();
}

void SidebarSyncStatus::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The widget no longer counts as visible, so this stops the timer.
    followTimer();
}

void SidebarSyncStatus::followTimer()
{
    // The relative time needs redrawing only while it shows.
    const bool wanted = m_model->wantsSync() && isVisible();
    // Starting a running timer would begin its interval again, and frequent model signals could
    // then put off the tick for good.
    if (wanted && !m_timer->isActive())
        m_timer->start();
    else if (!wanted)
        m_timer->stop();
}

void SidebarSyncStatus::showModel()
{
    const bool on = m_model->wantsSync();
    // Hides the button and not the widget itself, whose own visibility followTimer depends on. The
    // layout has no margins, so nothing is left of the row.
    m_button->setVisible(on);
    followTimer();
    if (!on)
        return;
    // One reading of the state for the symbol, the title, the tooltip and the name.
    const SyncState state = m_model->state();
    const bool needsAttention = state.needsAttention();
    const QColor symbolColor = needsAttention
        ? Appearance::tint(Appearance::Tint::orange, palette())
        : Appearance::secondaryTextColor(*this);
    const QIcon icon = Icons::tinted(SyncSymbols::icon(state.systemImage()), symbolColor);
    // The pixel ratio keeps the symbol sharp: at a ratio of 2 the 16 point symbol is drawn from 32
    // pixels.
    m_symbol->setPixmap(icon.pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    const QString title = state.title();
    m_title->setText(title);
    Appearance::setTextColor(*m_title,
        needsAttention ? palette().color(QPalette::WindowText)
                       : Appearance::secondaryTextColor(*this));
    // The detail is worked out against the current time, which is why the timer has to redraw it.
    // A state without one leaves the title alone in the tooltip.
    const std::optional<QString> detail = state.detail(m_now(), locale());
    m_button->setToolTip(PlainText::toolTip(detail ? title + QStringLiteral(". ") + *detail : title));
    m_button->setAccessibleName(tr("Sync: %1").arg(title));
}

#include "moc_SidebarSyncStatus.cpp"
