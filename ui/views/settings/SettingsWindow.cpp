/*
 * Shows one of three contents in m_content: the tabs page, the lock screen or the store error. A
 * click on a tab button writes the navigator's settings tab and nothing else; the navigator's
 * signal comes back to showTab(), which makes a pane still waiting for its maker, checks the
 * button and turns m_panes to the tab's holder. The arrays of buttons, holders, panes and makers
 * share one index. Tabs start with a placeholder, which setPane() swaps for the real pane. A
 * switch ends in fitToContent() and showWindowTitle(), which read what is current and so must run
 * after it.
 */
#include "ui/views/settings/SettingsWindow.h"

#include "core/model/Business.h"
#include "core/store/Context.h"

#include "ui/views/widgets/AccessibleToggle.h"

#include "ui/views/lock/LockView.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/StoreErrorView.h"
#include "ui/views/settings/BusinessSettings.h"
#include "ui/views/settings/NumberingSettings.h"
#include "ui/views/settings/PaymentSettings.h"
#include "ui/views/settings/ProjectSettings.h"
#include "ui/views/settings/TaxSettings.h"
#include "ui/views/settings/TextSettings.h"
#include "ui/views/settings/UnitSettings.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"

#include "core/model/Business.h"
#include "core/values/Identity.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int tabIconSize = 24;

// Index of a tab in m_buttons, m_holders, m_tabPanes and m_makers, and its id in the button group.
// Those arrays have allSettingsTabs.size() entries, so the enumerators must count up from 0
// without gaps; a larger value would reach past their end.
size_t indexOf(SettingsTab tab)
{
    return static_cast<size_t>(tab);
}

// Theme names for each tab's symbol, most fitting first; the bundled symbol otherwise.
QIcon tabIcon(SettingsTab tab)
{
    // Stays empty for a tab without a case below, which leaves the bundled symbol named
    // "settings-" plus the tab's raw value.
    QStringList names;
    switch (tab) {
    case SettingsTab::general:
        names = {QStringLiteral("preferences-system"), QStringLiteral("emblem-system")};
        break;
    case SettingsTab::business:
        names = {QStringLiteral("applications-office")};
        break;
    case SettingsTab::payments:
        names = {QStringLiteral("wallet-open"), QStringLiteral("money")};
        break;
    case SettingsTab::taxes:
        names = {QStringLiteral("accessories-calculator")};
        break;
    case SettingsTab::numbering:
        names = {QStringLiteral("format-list-numbered")};
        break;
    case SettingsTab::units:
        names = {QStringLiteral("measure")};
        break;
    case SettingsTab::texts:
        names = {QStringLiteral("format-justify-left")};
        break;
    case SettingsTab::projects:
        names = {QStringLiteral("folder")};
        break;
    case SettingsTab::templates:
        names = {QStringLiteral("text-richtext"), QStringLiteral("x-office-document")};
        break;
    case SettingsTab::email:
        names = {QStringLiteral("mail-message"), QStringLiteral("mail-unread")};
        break;
    case SettingsTab::icloud:
        names = {QStringLiteral("folder-cloud"), QStringLiteral("emblem-synchronizing")};
        break;
    case SettingsTab::backups:
        names = {QStringLiteral("drive-harddisk")};
        break;
    case SettingsTab::assistants:
        names = {QStringLiteral("starred")};
        break;
    }
    return Icons::themedOrBundled(names, QStringLiteral("settings-") + rawValue(tab));
}

// What a tab will hold, for the tabs whose panes are not part of this version yet.
QString comingText(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return SettingsWindow::tr(
            "Defaults for new documents, time tracking, notifications and the app lock.");
    case SettingsTab::templates:
        return SettingsWindow::tr("The look of printed documents: layout, colour, font and logo.");
    case SettingsTab::email:
        return SettingsWindow::tr("Subjects and messages of the emails that send documents.");
    case SettingsTab::icloud:
        return SettingsWindow::tr("Keeping your data in step between computers.");
    case SettingsTab::backups:
        return SettingsWindow::tr("Automatic backups of your data and restoring them.");
    case SettingsTab::assistants:
        return SettingsWindow::tr("Connecting AI assistants to %1.").arg(Identity::productName());
    // The constructor gives these seven tabs a pane maker when there is a business, and without
    // one the store error takes the place of the tabs page, so they have no text of their own
    // here.
    case SettingsTab::business:
    case SettingsTab::payments:
    case SettingsTab::taxes:
    case SettingsTab::units:
    case SettingsTab::texts:
    case SettingsTab::numbering:
    case SettingsTab::projects:
        break;
    }
    return {};
}

// The parent may be null, as in followModel(), because setPane() puts the label into the tab's
// holder. Qt::PlainText keeps a text that looks like markup from being read as rich text.
QLabel *centredText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The pane of a tab that a later version fills: its icon, title, what it will hold, and
// plainly that it isn't available yet.
QWidget *makePlaceholder(SettingsTab tab)
{
    auto *placeholder = new ContentUnavailable(tabIcon(tab), title(tab),
        comingText(tab) + u' ' + SettingsWindow::tr("Not available in this version yet."));
    placeholder->setObjectName(QStringLiteral("settingsPlaceholder-%1").arg(rawValue(tab)));
    return placeholder;
}

} // namespace

// The initialisers run in the order in which the header declares the members: m_content has to
// come before m_tabsPage, and that before m_panes, as each is the parent of the next. The body
// fills the tabs with placeholders, hands out the pane makers, connects the signals and last
// brings the window in line with the state that the navigator and the lock already have.
SettingsWindow::SettingsWindow(
    Navigator *navigator, Business *business, std::optional<QString> storeError, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_navigator(navigator)
    , m_lock(AppLock::shared())
    , m_tabBar(new QWidget(this))
    , m_tabButtons(new QButtonGroup(this))
    , m_content(new QStackedWidget(this))
    , m_tabsPage(new QWidget(m_content))
    , m_panes(new QStackedWidget(m_tabsPage))
    , m_presenter(new DialogPresenter(this))
    , m_business(business)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("%1 Settings").arg(Identity::productName()));
    // A top-level plain widget reads out as a pane named after its title, the shown tab; as a
    // window called "Settings" a screen reader announces it when it opens.
    setAccessibleName(tr("Settings"));
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(this, QAccessible::Window));

    m_tabBar->setObjectName(QStringLiteral("settingsTabs"));
    auto *tabRow = new QHBoxLayout(m_tabBar);
    tabRow->setContentsMargins(6, 6, 6, 4);
    tabRow->setSpacing(0);
    // With the stretch after the loop this keeps the buttons centred, whatever width
    // fitToContent() gives the bar.
    tabRow->addStretch(1);
    // Checking a button in showTab() thereby unchecks the one before, and a click on the checked
    // tab leaves it checked.
    m_tabButtons->setExclusive(true);
    for (const SettingsTab tab : allSettingsTabs) {
        auto *button = new QToolButton(m_tabBar);
        button->setObjectName(QStringLiteral("tab-%1").arg(rawValue(tab)));
        button->setText(title(tab));
        button->setAccessibleName(title(tab));
        button->setIcon(tabIcon(tab));
        button->setIconSize(QSize(tabIconSize, tabIconSize));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        m_tabButtons->addButton(button, int(indexOf(tab)));
        tabRow->addWidget(button);
        m_buttons[indexOf(tab)] = button;
        connect(button, &QToolButton::clicked, this, [this, tab] {
            if (m_navigator)
                m_navigator->setSettingsTab(tab);
        });
        // Read out as a tab of the row, not as a switch, and chosen by a screen reader as by a
        // click (the row acts on clicked).
        AccessibleToggle::follow(button, QAccessible::PageTab);

        auto *holder = new QWidget(m_panes);
        holder->setObjectName(QStringLiteral("paneHolder-%1").arg(rawValue(tab)));
        holder->setFixedSize(paneSize(tab));
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_holders[indexOf(tab)] = holder;
        m_panes->addWidget(holder);
        // setPane() looks up the holder and its layout, so both must be in place before this call.
        setPane(tab, makePlaceholder(tab));
    }
    tabRow->addStretch(1);

    auto *line = new QFrame(m_tabsPage);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *pageLayout = new QVBoxLayout(m_tabsPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(line);
    pageLayout->addWidget(m_panes);
    m_content->addWidget(m_tabsPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_content);

    if (Context *const context = business ? business->managedObjectContext() : nullptr) {
        // Runs after later saves and changes too, so businessLost may be emitted again while the
        // window lives. A receiver has to bear the repeats, as SettingsWindowOpener does by
        // testing hasLostItsBusiness() once more in its queued slot.
        const auto lost = [this] {
            if (hasLostItsBusiness())
                emit businessLost();
        };
        connect(context, &Context::didSave, this, lost);
        connect(context, &Context::objectsDidChange, this, lost);
    }
    if (business) {
        // A maker can run right inside setPaneMaker(), when the navigator already stands on its
        // tab, so the presenter and the holders have to exist by now.
        DialogPresenter *const presenter = m_presenter;
        setPaneMaker(SettingsTab::business,
            [business, presenter] { return new BusinessSettings(business, presenter); });
        setPaneMaker(SettingsTab::payments, [business] { return new PaymentSettings(business); });
        setPaneMaker(SettingsTab::taxes,
            [business, presenter] { return new TaxSettings(business, presenter); });
        setPaneMaker(SettingsTab::units,
            [business, presenter] { return new UnitSettings(business, presenter); });
        setPaneMaker(SettingsTab::texts,
            [business, presenter] { return new TextSettings(business, presenter); });
        setPaneMaker(
            SettingsTab::numbering, [business] { return new NumberingSettings(business); });
        setPaneMaker(SettingsTab::projects, [context = business->managedObjectContext(), presenter] {
            return new ProjectSettings(context, presenter);
        });
    } else {
        // Stays null when there is a business; showContent() takes a non-null pointer as the sign
        // to show the error in place of the tabs.
        m_storeError = new StoreErrorView(storeError.value_or(QString()), m_content);
        m_storeError->setMinimumSize(lockSize);
        m_content->addWidget(m_storeError);
    }

    // Escape closes the window as it closes every sheet; a popup open in it takes it first.
    for (const QKeySequence &keys :
        {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        auto *close = new QShortcut(keys, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

    if (m_navigator) {
        connect(m_navigator, &Navigator::settingsTabChanged, this, &SettingsWindow::showTab);
        connect(m_navigator, &Navigator::offersSyncChanged, this, &SettingsWindow::showTabButtons);
    }
    if (m_lock)
        connect(m_lock, &AppLock::isLockedChanged, this, &SettingsWindow::showContent);
    // showTabButtons() ends in showTab(), which makes the first pane and selects its holder.
    // showContent() comes second because it may put the lock screen or the store error in front
    // and then has the last word on size and title.
    showTabButtons();
    showContent();
}

SettingsWindow::~SettingsWindow() = default;

// The size of the pane alone; fitToContent() adds the tab bar and the line. The constructor fixes
// the holders to it once, so the answer for a tab must stay the same while a window lives.
QSize SettingsWindow::paneSize(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
    case SettingsTab::payments:
        return {840, 680};
    case SettingsTab::business:
        return {840, 600};
    case SettingsTab::taxes:
        return {840, 540};
    case SettingsTab::numbering:
    case SettingsTab::units:
    case SettingsTab::texts:
        return {840, 620};
    case SettingsTab::projects:
        return {840, 480};
    case SettingsTab::templates:
        return {940, 660};
    case SettingsTab::email:
        return {840, 640};
    case SettingsTab::icloud:
        return {840, 560};
    case SettingsTab::backups:
        return {840, 700};
    case SettingsTab::assistants:
        return {840, 720};
    }
    return {840, 600};
}

// `pane` must not be null, nor the widget the tab already holds, which would be scheduled for
// deletion here. Dropping the maker first means that a pane set directly is not replaced later by
// one that was still waiting.
void SettingsWindow::setPane(SettingsTab tab, QWidget *pane)
{
    m_makers[indexOf(tab)] = nullptr;
    QWidget *holder = m_holders[indexOf(tab)];
    if (QWidget *old = m_tabPanes[indexOf(tab)]) {
        holder->layout()->removeWidget(old);
        // Deleted from the event loop and not here, since the call may come from a signal of the
        // old pane itself.
        old->deleteLater();
    }
    pane->setParent(holder);
    holder->layout()->addWidget(pane);
    m_tabPanes[indexOf(tab)] = pane;
}

void SettingsWindow::setPaneMaker(SettingsTab tab, PaneMaker make)
{
    // Until the maker runs the tab keeps what it has, normally the placeholder. A second maker
    // replaces one that hasn't run yet.
    m_makers[indexOf(tab)] = std::move(make);
    // The tab on display, or about to be, makes its pane at once.
    if (shownTab() == tab)
        makePane(tab);
}

// Turns a waiting maker into a pane, and does nothing when none is waiting. It is const so that
// pane() can make what it returns.
void SettingsWindow::makePane(SettingsTab tab) const
{
    // Panes over a business merged away are made only in the window that replaces this one.
    if (!m_makers[indexOf(tab)] || hasLostItsBusiness())
        return;
    // The maker leaves its slot before it is called. If making the pane leads back here for the
    // same tab, the slot is empty and no second pane is made.
    PaneMaker make = std::exchange(m_makers[indexOf(tab)], nullptr);
    // setPane() changes only what the tab holds, which the const queries read as made.
    const_cast<SettingsWindow *>(this)->setPane(tab, make());
}

void SettingsWindow::setModelPane(SettingsTab tab, QWidget *pane)
{
    if (pane)
        setPane(tab, pane);
    followModel(tab, pane != nullptr);
}

void SettingsWindow::setModelPaneMaker(SettingsTab tab, PaneMaker make)
{
    // Tested before the move, because a moved-from std::function can't be relied on to tell
    // whether it held anything.
    const bool present = bool(make);
    if (present)
        setPaneMaker(tab, std::move(make));
    followModel(tab, present);
}

// Records whether the tab has its model and updates the row of tabs. Without one, Backups and
// Assistants get a line of text through setPane(), which also drops a maker left from before,
// while Sync is hidden by its flag. If Sync was on display, showTabButtons() finds shownTab()
// answering General and moves there.
void SettingsWindow::followModel(SettingsTab tab, bool present)
{
    if (present) {
        if (tab == SettingsTab::icloud)
            m_syncAbsent = false;
    } else if (tab == SettingsTab::backups) {
        setPane(tab, centredText(tr("Backups need the database."), nullptr));
    } else if (tab == SettingsTab::assistants) {
        setPane(tab, centredText(tr("Assistants need the database."), nullptr));
    } else if (tab == SettingsTab::icloud) {
        m_syncAbsent = true;
    }
    showTabButtons();
}

// False without a business, since a window made over a store error has nothing to lose. The record
// is still asked after it left its context, so the object itself must stay alive as long as the
// window.
bool SettingsWindow::hasLostItsBusiness() const
{
    return m_business && !m_business->managedObjectContext();
}

// Not null once the constructor is done. When the business is lost a waiting pane isn't made, and
// the caller gets what the tab held before, such as its placeholder.
QWidget *SettingsWindow::pane(SettingsTab tab) const
{
    makePane(tab);
    return m_tabPanes[indexOf(tab)];
}

// Sync needs three things at once: its model not reported missing, a navigator still alive, and
// that navigator offering sync.
bool SettingsWindow::isTabShown(SettingsTab tab) const
{
    if (tab != SettingsTab::icloud)
        return true;
    return !m_syncAbsent && m_navigator && m_navigator->offersSync();
}

QToolButton *SettingsWindow::tabButton(SettingsTab tab) const
{
    return m_buttons[indexOf(tab)];
}

// The fallback isn't written to the navigator. One that stands on Sync while sync isn't offered
// shows General here, and Sync returns by itself as soon as its tab does.
SettingsTab SettingsWindow::shownTab() const
{
    const SettingsTab tab = m_navigator ? m_navigator->settingsTab() : SettingsTab::general;
    return isTabShown(tab) ? tab : SettingsTab::general;
}

QWidget *SettingsWindow::currentContent() const
{
    return m_content->currentWidget();
}

// The lock goes before the store error, and that before the tabs, so an error behind a locked app
// shows once the lock opens.
void SettingsWindow::showContent()
{
    const bool locked = m_lock && m_lock->isLocked();
    if (locked) {
        // Made at the first lock and kept for later ones; m_lock can't be null in this branch.
        if (!m_lockView) {
            m_lockView = new LockView(m_lock, m_content);
            m_lockView->setObjectName(QStringLiteral("lockView"));
            m_content->addWidget(m_lockView);
        }
        m_content->setCurrentWidget(m_lockView);
    } else if (m_storeError) {
        m_content->setCurrentWidget(m_storeError);
    } else {
        m_content->setCurrentWidget(m_tabsPage);
    }
    m_tabBar->setHidden(locked || m_storeError);
    // Pending alerts wait behind the lock and come back once it opens.
    // A library that couldn't be opened asks its questions too: restoring a backup is the way
    // out.
    m_presenter->setSuspended(locked);
    fitToContent();
    showWindowTitle();
}

// The pane is made before its holder comes to the front, so a tab opened for the first time
// doesn't show its placeholder first.
void SettingsWindow::showTab()
{
    const SettingsTab tab = shownTab();
    makePane(tab);
    QToolButton *button = tabButton(tab);
    // After a click the button is already checked; this is for changes that come from the
    // navigator. setChecked() doesn't emit clicked, so nothing is written back to the navigator.
    if (!button->isChecked())
        button->setChecked(true);
    m_panes->setCurrentWidget(m_holders[indexOf(tab)]);
    fitToContent();
    showWindowTitle();
}

void SettingsWindow::showWindowTitle()
{
    // The tab's title, as the window shows it; the lock screen and the store's error name no tab.
    const QString text = m_content->currentWidget() == m_tabsPage
        ? title(shownTab())
        : tr("%1 Settings").arg(Identity::productName());
    if (windowTitle() != text)
        setWindowTitle(text);
}

void SettingsWindow::showTabButtons()
{
    for (const SettingsTab tab : allSettingsTabs) {
        const bool shown = isTabShown(tab);
        // Equal values mean that the button is in the wrong state. isHidden() tells what was asked
        // for the button itself, whereas isVisible() would be false for all of them while the
        // window is closed.
        if (tabButton(tab)->isHidden() == shown)
            tabButton(tab)->setHidden(!shown);
    }
    showTab();
}

// Sets the limits of the inner widgets as well as the window's, since a fixed size left from the
// content shown before would hold the new one to it.
void SettingsWindow::fitToContent()
{
    QWidget *content = m_content->currentWidget();
    QSize size;
    if (content == m_tabsPage) {
        const QSize pane = paneSize(shownTab());
        m_panes->setFixedSize(pane);
        // The 2 leaves room for the line above the panes. For Taxes the pane is 840 by 540, the
        // page 840 by 542, and the window is 840 wide and 542 plus the tab bar high.
        m_tabsPage->setFixedSize(pane.width(), pane.height() + 2);
        m_content->setFixedSize(m_tabsPage->size());
        m_tabBar->setFixedWidth(pane.width());
        size = QSize(pane.width(), m_tabBar->sizeHint().height() + m_tabsPage->height());
        setFixedSize(size);
        return;
    }
    if (content == m_lockView) {
        m_content->setFixedSize(lockSize);
        setFixedSize(lockSize);
        return;
    }
    // The store error asks for a minimum only.
    m_content->setMinimumSize(lockSize);
    // setFixedSize() set the maximum too. Without lifting it here, the window would stay at 520 by
    // 320 after the lock screen, or at the pane's size that showTab() gave it during construction.
    m_content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(lockSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

#include "moc_SettingsWindow.cpp"
