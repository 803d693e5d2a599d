#include "ui/views/main/RootView.h"

#include "ui/views/lock/LockView.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/LockShortcut.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/SectionPlaceholder.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/main/StoreErrorView.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/QuietFocus.h"
#include "ui/views/widgets/SelectionDeleting.h"
#include "ui/views/widgets/StackPages.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/commands/CommandTargets.h"
#include "ui/models/commands/MenuCommands.h"
#include "ui/models/commands/SectionGuard.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"

#include "core/store/Autosaver.h"
#include "core/store/UndoManager.h"
#include "core/values/Identity.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr int sidebarIdealWidth = 200;

// A dialog left open behind the lock screen would still take input: a save dialog could write
// a client's PDF. Every open dialog of the app ends as if the user had cancelled it, and every
// popup and menu closes (a status menu would still mark a document sent).
void cancelOpenDialogs()
{
    // Closing a popup may reopen none, but guard against one that refuses to close.
    for (int i = 0; i < 32; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    QList<QPointer<QDialog>> dialogs;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    // Ending one dialog may close or delete another.
    for (const QPointer<QDialog> &dialog : std::as_const(dialogs)) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace

RootView::RootView(Navigator *navigator, CommandTargets *targets, std::optional<QString> storeError,
    QWidget *parent)
    : QMainWindow(parent)
    , m_navigator(navigator)
    , m_targets(targets)
    , m_lock(AppLock::shared())
    , m_content(new QStackedWidget(this))
    , m_splitPage(new QWidget(m_content))
    , m_split(new QSplitter(Qt::Horizontal, m_splitPage))
    , m_cover(new QWidget(m_splitPage))
    , m_sidebar(new Sidebar(navigator, m_split))
    , m_detailTitle(new QLabel)
    , m_plainTitle(new QWidget)
    , m_titleRow(new QVBoxLayout)
    , m_screens(new QStackedWidget)
    , m_saveFailure(new QWidget(m_splitPage))
    , m_saveFailureText(new QLabel(m_saveFailure))
    , m_presenter(new DialogPresenter(this))
    , m_undoManager(new UndoManager(this))
    , m_commands(new MenuCommands(navigator, storeError ? nullptr : targets, this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(Identity::productName());
    resize(defaultSize);
    m_content->setMinimumSize(minimumContentSize);
    setCentralWidget(m_content);

    // The detail column: the section's title over its screen.
    auto *detail = new QWidget(m_split);
    detail->setObjectName(QStringLiteral("detail"));
    m_detailTitle->setObjectName(QStringLiteral("detailTitle"));
    m_detailTitle->setFont(Appearance::headingFont(m_detailTitle->font()));
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // The title row holds the plain title, or the current screen's header in its place.
    auto *plainLayout = new QHBoxLayout(m_plainTitle);
    plainLayout->setContentsMargins(16, 10, 16, 10);
    plainLayout->addWidget(m_detailTitle);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(0);
    m_titleRow->addWidget(m_plainTitle);
    detailLayout->addLayout(m_titleRow);
    detailLayout->addWidget(m_screens, 1);
    m_screens->setObjectName(QStringLiteral("screens"));
    for (const SidebarSection section : allSidebarSections) {
        auto *placeholder = new SectionPlaceholder(section, m_screens);
        m_sectionScreens[static_cast<size_t>(section)] = placeholder;
        m_screens->addWidget(placeholder);
    }

    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->addWidget(m_sidebar);
    m_split->addWidget(detail);
    m_split->setCollapsible(0, true);
    m_split->setCollapsible(1, false);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({sidebarIdealWidth, defaultSize.width() - sidebarIdealWidth});
    m_splitPage->setObjectName(QStringLiteral("splitPage"));
    auto *pageLayout = new QVBoxLayout(m_splitPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_saveFailure->setObjectName(QStringLiteral("saveFailureNotice"));
    m_saveFailure->setAutoFillBackground(true);
    QPalette noticePalette = m_saveFailure->palette();
    QColor noticeColor = Appearance::warningColor();
    noticeColor.setAlphaF(0.18F);
    noticePalette.setColor(QPalette::Window, noticeColor);
    m_saveFailure->setPalette(noticePalette);
    auto *noticeLayout = new QHBoxLayout(m_saveFailure);
    noticeLayout->setContentsMargins(16, 8, 16, 8);
    auto *noticeIcon = new QLabel(m_saveFailure);
    const int iconSize = QFontMetrics(font()).height();
    noticeIcon->setPixmap(Icons::warning(*this).pixmap(iconSize, iconSize));
    m_saveFailureText->setTextFormat(Qt::PlainText);
    m_saveFailureText->setWordWrap(true);
    noticeLayout->addWidget(noticeIcon, 0, Qt::AlignVCenter);
    noticeLayout->addWidget(m_saveFailureText, 1, Qt::AlignVCenter);
    m_saveFailure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_saveFailure->hide();
    pageLayout->addWidget(m_saveFailure);
    pageLayout->addWidget(m_split, 1);
    m_cover->setObjectName(QStringLiteral("cover"));
    m_cover->hide();
    pageLayout->addWidget(m_cover, 1);
    m_pageLayout = pageLayout;
    m_content->addWidget(m_splitPage);

    if (storeError) {
        m_storeError = new StoreErrorView(*storeError, m_content);
        m_content->addWidget(m_storeError);
    } else if (m_targets) {
        // Owned by the window; it works through the navigator's signals.
        new SectionGuard(m_navigator, m_targets, this);
    }

    m_commands->beep = [] {
        QApplication::beep();
    };
    CommandMenus::Options options;
    options.storeCommands = m_targets && !storeError;
    options.quickOpen = options.storeCommands && m_targets->hasQuickOpen();
    if (m_targets) {
        options.provides = [targets = m_targets](CommandTargets::Area area) {
            return targets && targets->provides(area);
        };
    }
    m_menus = new CommandMenus(menuBar(), m_commands, options, this);
    m_editCommands = new EditCommands(m_menus->editMenu(), m_undoManager, this);
    if (QAction *lockItem = m_menus->action(QStringLiteral("lock"))) {
        auto *lockShortcut = new LockShortcut(lockItem, m_lock, this);
        if (auto *go = menuBar()->findChild<QMenu *>(QStringLiteral("goMenu"))) {
            // The disabled lock item says where to switch the lock on.
            go->setToolTipsVisible(true);
            connect(go, &QMenu::aboutToShow, lockShortcut, &LockShortcut::refresh);
        }
    }
    m_editCommands->deleteSelection = [this] {
        if (AppLock::blocks() || currentContent() != m_splitPage)
            return;
        if (auto *screen = dynamic_cast<SelectionDeleting *>(currentScreen()))
            screen->deleteSelection();
    };
    m_lockedOut = new QActionGroup(this);
    // Grouped only to be disabled together: checkable items stay independent.
    m_lockedOut->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *menu : menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *item : menu->menu()->actions()) {
            if (!item->isSeparator() && item != m_menus->quitAction())
                m_lockedOut->addAction(item);
        }
    }
    connect(m_menus, &CommandMenus::quitRequested, this, &RootView::quitRequested);
    connect(m_commands, &MenuCommands::sidebarToggleRequested, this,
        [this] { setSidebarShown(!sidebarIsShown()); });
    connect(m_split, &QSplitter::splitterMoved, this, &RootView::showSidebarCommand);

    connect(m_sidebar, &Sidebar::searchRequested, this, [this] {
        if (m_targets && m_targets->hasQuickOpen() && !AppLock::blocks())
            m_targets->setQuickOpenPresented(true);
    });
    if (m_navigator)
        connect(m_navigator, &Navigator::sectionChanged, this, &RootView::showSection);
    if (m_lock)
        connect(m_lock, &AppLock::isLockedChanged, this, &RootView::showContent);
    connect(m_presenter, &DialogPresenter::coversChanged, this, &RootView::showCover);
    if (m_targets) {
        connect(
            m_targets, &CommandTargets::openDocumentChanged, this, &RootView::showPreviewLayout);
        connect(
            m_targets, &CommandTargets::quickOpenPresentedChanged, this, &RootView::showQuickOpen);
    }

    showSection();
    showPreviewLayout();
    showContent();
}

RootView::~RootView() = default;

void RootView::setScreen(SidebarSection section, QWidget *screen, QWidget *header)
{
    const auto index = static_cast<size_t>(section);
    if (QWidget *oldHeader = m_sectionHeaders[index]; oldHeader != header) {
        if (oldHeader) {
            m_titleRow->removeWidget(oldHeader);
            oldHeader->hide();
            oldHeader->deleteLater();
        }
        if (header)
            m_titleRow->addWidget(header);
        m_sectionHeaders[index] = header;
        // A screen that switches headers (a list and its editor) keeps them in a stack.
        if (auto *headers = qobject_cast<QStackedWidget *>(header))
            connect(headers, &QStackedWidget::currentChanged, this, &RootView::showWindowTitle);
    }
    QWidget *old = m_sectionScreens[index];
    const bool wasCurrent = m_screens->currentWidget() == old;
    m_screens->insertWidget(static_cast<int>(index), screen);
    m_screens->removeWidget(old);
    old->deleteLater();
    m_sectionScreens[index] = screen;
    if (wasCurrent)
        m_screens->setCurrentWidget(screen);
    showSection();
}

void RootView::setScreenMaker(SidebarSection section, std::function<void()> make)
{
    m_screenMakers[static_cast<size_t>(section)] = std::move(make);
    if (m_navigator && m_navigator->section() == section)
        showSection();
}

QWidget *RootView::screen(SidebarSection section) const
{
    return m_sectionScreens[static_cast<size_t>(section)];
}

QWidget *RootView::header(SidebarSection section) const
{
    return m_sectionHeaders[static_cast<size_t>(section)];
}

QWidget *RootView::currentScreen() const
{
    return m_screens->currentWidget();
}

void RootView::setSyncStatus(QWidget *status)
{
    m_sidebar->setSyncStatus(status);
}

void RootView::setQuickOpenPanel(QWidget *panel)
{
    if (m_quickOpenPanel)
        m_quickOpenPanel->deleteLater();
    m_quickOpenPanel = panel;
    if (panel)
        panel->setParent(m_splitPage);
    showQuickOpen();
}

QWidget *RootView::splitView() const
{
    return m_splitPage;
}

QWidget *RootView::currentContent() const
{
    return m_content->currentWidget();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    showQuickOpen();
}

QString RootView::saveFailureText(const QString &message)
{
    QString reason = message.trimmed();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return tr("%1 couldn't save your changes: %2. It will try again.")
        .arg(Identity::productName(), reason);
}

QString RootView::damagedSaveText()
{
    return tr("The library is damaged, so %1 doesn't save into it. Your changes stay in the "
              "window; restore a backup in Settings › Backups.")
        .arg(Identity::productName());
}

void RootView::setSaveFailure(const std::optional<QString> &message)
{
    if (message)
        m_saveFailureText->setText(saveFailureText(*message));
    m_saveFailure->setVisible(message.has_value());
}

void RootView::followAutosaver(Autosaver *autosaver)
{
    if (!autosaver)
        return;
    const auto show = [this, autosaver = QPointer<Autosaver>(autosaver)] {
        const std::optional<StoreError> error
            = autosaver ? autosaver->lastError() : std::optional<StoreError>();
        if (error && error->isDamage()) {
            m_saveFailureText->setText(damagedSaveText());
            m_saveFailure->setVisible(true);
            return;
        }
        setSaveFailure(error ? std::optional(error->message()) : std::nullopt);
    };
    connect(autosaver, &Autosaver::lastErrorChanged, this, show);
    show();
}

void RootView::showContent()
{
    const bool locked = m_lock && m_lock->isLocked();
    if (locked) {
        // Whatever locked the app, what was being typed is kept, not left in a hidden field.
        if (m_targets)
            m_targets->commitPendingEdit();
        if (!m_lockView) {
            m_lockView = new LockView(m_lock, m_content);
            m_lockView->setObjectName(QStringLiteral("lockView"));
            m_content->addWidget(m_lockView);
        }
        m_content->setCurrentWidget(m_lockView);
        m_lockView->unlockButton()->setFocus();
    } else if (m_storeError) {
        m_content->setCurrentWidget(m_storeError);
    } else {
        m_content->setCurrentWidget(m_splitPage);
    }
    // Pending questions wait behind the lock and appear again once it opens.
    // A library that couldn't be opened asks its questions too: restoring a backup is the way
    // out.
    m_presenter->setSuspended(locked);
    // A disabled group keeps each item's own state for when it is enabled again.
    if (m_lockedOut)
        m_lockedOut->setEnabled(!locked);
    // After the presenter closed its own: those keep their values.
    if (locked)
        cancelOpenDialogs();
    showWindowTitle();
}

void RootView::showCover()
{
    // Hidden in place rather than swapped for another page of the stack, which would take the
    // window's focus with it: once the sheet ends, the focus goes back to the control that had
    // it.
    const bool covered = m_presenter->covers();
    m_cover->setVisible(covered);
    m_split->setVisible(!covered);
}

void RootView::showSection()
{
    const SidebarSection section = m_navigator ? m_navigator->section() : SidebarSection::overview;
    if (std::function<void()> make = std::exchange(m_screenMakers[static_cast<size_t>(section)], {})) {
        // Its setScreen() shows the section again; a screen that can't be made leaves the
        // placeholder, since this runs from the navigator's signal.
        try {
            make();
            return;
        } catch (const std::exception &error) {
            qWarning("The %s screen couldn't be made: %s", qPrintable(title(section)), error.what());
        }
    }
    if (QWidget *next = screen(section))
        showScreen(*next);
    QWidget *const shown = header(section);
    for (QWidget *header : m_sectionHeaders) {
        if (header && header != shown)
            header->hide();
    }
    if (shown)
        shown->show();
    m_plainTitle->setVisible(!shown);
    const QString text = title(section);
    if (m_detailTitle->text() != text) {
        m_detailTitle->setText(text);
        m_detailTitle->setAccessibleName(text);
    }
    showWindowTitle();
}

void RootView::showScreen(QWidget &next)
{
    QWidget *const leaving = m_screens->currentWidget();
    QWidget *const focus = window()->focusWidget();
    // The focus in the screen that goes (or on nothing, the editor it was in closed as the
    // section changed) moves straight to the next screen: Qt would first hand it along the
    // chain to whatever shows after the screen, and a reader would hear that too.
    const bool handOver = leaving != &next && m_screens->isVisible()
        && (!focus || !focus->isVisible() || (leaving && leaving->isAncestorOf(focus)));
    if (handOver && focus)
        QuietFocus::clear(*focus);
    m_screens->setCurrentWidget(&next);
    if (handOver)
        StackPages::focusInto(next);
}

ScreenHeader *RootView::shownScreenHeader() const
{
    const SidebarSection section = m_navigator ? m_navigator->section() : SidebarSection::overview;
    QWidget *shown = header(section);
    if (auto *headers = qobject_cast<QStackedWidget *>(shown))
        shown = headers->currentWidget();
    return qobject_cast<ScreenHeader *>(shown);
}

void RootView::showWindowTitle()
{
    // The title row's title ("Overview", "Invoice INV-2026-001"); the lock screen and the
    // store's error show no section, so the window then bears the product's name only.
    const bool plain = (m_lock && m_lock->isLocked()) || m_storeError;
    ScreenHeader *const shown = plain ? nullptr : shownScreenHeader();
    disconnect(m_followedTitle);
    if (shown)
        m_followedTitle
            = connect(shown, &ScreenHeader::titleChanged, this, &RootView::showWindowTitle);
    const QString text = plain ? Identity::productName()
        : shown                ? shown->title()
                               : m_detailTitle->text();
    if (windowTitle() != text)
        setWindowTitle(text);
}

void RootView::showPreviewLayout()
{
    // Only a change of layout moves the sidebar, so that the user's own choice survives the
    // open document's other changes.
    const bool previewLayout = m_targets && m_targets->showsPreviewWithOpenDocument();
    if (previewLayout == m_previewLayout)
        return;
    m_previewLayout = previewLayout;
    // The preview gets the whole window while it is shown with a document.
    setSidebarShown(!previewLayout);
}

bool RootView::sidebarIsShown() const
{
    return !m_sidebar->isHidden() && m_split->sizes().value(0) > 0;
}

void RootView::setSidebarShown(bool shown)
{
    m_sidebar->setHidden(!shown);
    // A sidebar collapsed by dragging comes back at its ideal width.
    const QList<int> sizes = m_split->sizes();
    if (shown && sizes.value(0) == 0) {
        const int total = sizes.value(0) + sizes.value(1);
        m_split->setSizes({sidebarIdealWidth, std::max(total - sidebarIdealWidth, 0)});
    }
    showSidebarCommand();
}

void RootView::showSidebarCommand()
{
    QAction *action = m_menus ? m_menus->action(QStringLiteral("toggleSidebar")) : nullptr;
    if (!action)
        return;
    const QString text = sidebarIsShown() ? tr("Hide Sidebar") : tr("Show Sidebar");
    if (action->text() != text)
        action->setText(text);
}

void RootView::showQuickOpen()
{
    if (!m_quickOpenPanel)
        return;
    const bool presented = m_targets && m_targets->quickOpenIsPresented();
    if (presented) {
        // The panel dims the whole page and places its card itself.
        m_quickOpenPanel->setGeometry(m_splitPage->rect());
        m_quickOpenPanel->raise();
    }
    m_quickOpenPanel->setVisible(presented);
}

void RootView::addFooter(QWidget *footer)
{
    m_pageLayout->addWidget(footer);
}

#include "moc_RootView.cpp"
