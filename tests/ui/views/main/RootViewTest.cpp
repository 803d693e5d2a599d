/*
 * Drives a real RootView window through its sidebar, menus, lock and save notices, and checks what
 * the window shows and which calls reach the command targets. The tests share a fixture that owns
 * temporary settings, a Navigator, recording targets and an optional AppLock. A test typically
 * installs the lock first, builds the view, then acts through the widgets or the navigator and
 * reads back the view, the settings and the recorded calls. Authentication, autosave timing and
 * store failures are controlled by the tests, so outcomes don't depend on a password prompt or on
 * real waiting. The last test works on rendered pixels, with two helpers that map widgets into an
 * image and count colours.
 */
#include "ui/views/main/RootView.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Autosaver.h"
#include "core/store/UndoManager.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/print/PrintTesting.h"
#include "tests/ui/models/commands/RecordingTargets.h"
#include "ui/models/commands/DocumentAlerts.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/lock/LockView.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/SectionPlaceholder.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/main/StoreErrorView.h"
#include "ui/views/pdf/PDFExportDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using Kind = DocumentKind;

// Member order matters here: `settings` opens a file inside `dir`, and `navigator` and the lock
// keep using `settings`, so each must be declared after what it needs. Destruction runs the other
// way round. Views are locals of the test bodies, so they are gone before the navigator and
// targets they point to.
class RootViewTest : public ::testing::Test
{
protected:
    // The shared pointer is cleared in the destructor body, which runs before the members are
    // destroyed. Otherwise it would still point at `lock` after the unique_ptr had deleted it.
    ~RootViewTest() override { AppLock::setShared(nullptr); }

    // Makes the shared lock; `locked` switches it on, so it starts locked.
    void installLock(bool locked)
    {
        // Written before the AppLock is built on the same settings, so the switch already has its
        // value when the lock comes up.
        settings.setValue(AppLock::Keys::enabled(), locked);
        lock = std::make_unique<AppLock>(&settings, false);
        // The lambda reads `answer` when it is called, not when it is installed. A test can
        // therefore change the outcome between two attempts by assigning `answer`, without making
        // a new lock.
        lock->authenticate = [this](QString) -> QCoro::Task<AuthenticationResult> {
            co_return answer;
        };
        // Only a raw pointer is shared; the fixture keeps ownership. Tests call installLock before
        // makeView, so the window is built with the lock already in place.
        AppLock::setShared(lock.get());
    }

    // Without an argument the window gets its normal content; with a string it shows the store
    // error instead. The view is shown at once because many checks use isVisible(), which is false
    // for children of a hidden window.
    std::unique_ptr<RootView> makeView(std::optional<QString> storeError = std::nullopt)
    {
        auto view = std::make_unique<RootView>(&navigator, &targets, storeError);
        view->show();
        return view;
    }

    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    RecordingTargets targets;
    std::unique_ptr<AppLock> lock;
    // Cancelling is the default, so a lock that starts locked stays locked until the test sets a
    // success.
    AuthenticationResult answer
        = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
};

TEST_F(RootViewTest, is_the_main_window_at_its_sizes)
{
    auto view = makeView();

    EXPECT_EQ(view->objectName(), "main");
    EXPECT_EQ(view->windowTitle(), "Overview");
    // The minimum belongs to the central widget, so the menu bar's height comes on top of the 560.
    EXPECT_EQ(view->centralWidget()->minimumSize(), QSize(900, 560));
    EXPECT_GE(view->sidebar()->minimumWidth(), 180);
    EXPECT_LE(view->sidebar()->maximumWidth(), 260);
    EXPECT_EQ(view->currentContent(), view->splitView());
}

TEST_F(RootViewTest, every_section_has_a_row_and_a_placeholder)
{
    auto view = makeView();
    const QListWidget *list = view->sidebar()->list();
    // Asserted rather than expected, because the loop dereferences item(row), which is null for a
    // row that doesn't exist.
    ASSERT_EQ(list->count(), 8);

    for (const SidebarSection section : allSidebarSections) {
        SCOPED_TRACE(rawValue(section).toStdString());
        // The enum's value doubles as the row index, so the order of SidebarSection and the order
        // of the rows must stay the same. Reordering one alone breaks the lookups throughout these
        // tests.
        const int row = static_cast<int>(section);
        EXPECT_EQ(list->item(row)->text(), title(section));
        EXPECT_FALSE(list->item(row)->icon().isNull()) << "themed or bundled, never blank";

        const auto *placeholder = qobject_cast<SectionPlaceholder *>(view->screen(section));
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->section(), section);
        EXPECT_EQ(placeholder->titleLabel()->text(), title(section));
        EXPECT_EQ(placeholder->messageLabel()->text(), placeholderMessage(section));
    }
    // The loop compares the label with the same function that may have filled it, so a wrong text
    // would pass there. This one literal pins the wording itself.
    EXPECT_EQ(qobject_cast<SectionPlaceholder *>(view->screen(SidebarSection::catalog))
                  ->messageLabel()
                  ->text(),
        "Saved products and services to add to any document.");
}

TEST_F(RootViewTest, sidebar_and_navigator_follow_each_other)
{
    // Set before the view exists, to check that a new window picks up the navigator's current
    // section and not just later changes.
    navigator.setSection(SidebarSection::reports);
    auto view = makeView();
    QListWidget *list = view->sidebar()->list();
    EXPECT_EQ(list->currentRow(), static_cast<int>(SidebarSection::reports));

    for (const SidebarSection section : allSidebarSections) {
        SCOPED_TRACE(rawValue(section).toStdString());
        // This direction starts in the list: the row change must reach the navigator, be saved
        // under its settings key, and switch both the screen and the title.
        list->setCurrentRow(static_cast<int>(section));
        EXPECT_EQ(navigator.section(), section);
        EXPECT_EQ(settings.value(Navigator::defaultsKey).toString(), rawValue(section));
        EXPECT_EQ(view->currentScreen(), view->screen(section));
        EXPECT_EQ(view->detailTitle()->text(), title(section));
    }

    // The other direction: the navigator changes and the list has to follow, in its current row
    // and in its selection, which Qt tracks separately.
    navigator.setSection(SidebarSection::quotes);
    EXPECT_EQ(list->currentRow(), static_cast<int>(SidebarSection::quotes));
    EXPECT_TRUE(list->item(static_cast<int>(SidebarSection::quotes))->isSelected());
    EXPECT_EQ(view->currentScreen(), view->screen(SidebarSection::quotes));

    // An emptied selection is ignored: the row stays selected.
    list->clearSelection();
    EXPECT_EQ(navigator.section(), SidebarSection::quotes);
    EXPECT_TRUE(list->item(static_cast<int>(SidebarSection::quotes))->isSelected());
}

TEST_F(RootViewTest, a_screen_replaces_its_placeholder)
{
    navigator.setSection(SidebarSection::time);
    auto view = makeView();
    auto *screen = new QLabel(QStringLiteral("time screen"));

    view->setScreen(SidebarSection::time, screen);

    EXPECT_EQ(view->screen(SidebarSection::time), screen);
    EXPECT_EQ(view->currentScreen(), screen);
}

TEST_F(RootViewTest, a_screen_maker_runs_once_when_its_section_first_shows)
{
    navigator.setSection(SidebarSection::overview);
    auto view = makeView();
    QWidget *const placeholder = view->screen(SidebarSection::clients);
    int made = 0;
    QPointer<QLabel> screen;
    // The maker captures the test's locals by reference and calls setScreen itself; it returns
    // nothing. `made` counts its runs, and `screen` is a QPointer, so it would turn null if the
    // view deleted the widget.
    view->setScreenMaker(SidebarSection::clients, [&] {
        ++made;
        screen = new QLabel(QStringLiteral("clients screen"));
        auto *header = new ScreenHeader(QStringLiteral("Clients"));
        view->setScreen(SidebarSection::clients, screen, header);
    });
    // Overview is on display, so registering a maker for Clients must not run it, and the
    // placeholder stays in place.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(view->screen(SidebarSection::clients), placeholder);

    // Chosen in the sidebar, as a person does, then left and chosen again.
    QListWidget *list = view->sidebar()->list();
    list->setCurrentRow(static_cast<int>(SidebarSection::clients));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(view->currentScreen(), screen.data());
    EXPECT_TRUE(view->header(SidebarSection::clients)->isVisible());
    list->setCurrentRow(static_cast<int>(SidebarSection::catalog));
    list->setCurrentRow(static_cast<int>(SidebarSection::clients));
    // Still 1 after leaving for Catalog and returning: the second visit reuses the screen made on
    // the first.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(view->currentScreen(), screen.data());

    // A maker for the section on display runs at once; one that fails leaves the placeholder.
    view->setScreenMaker(SidebarSection::clients, [] { throw std::runtime_error("no store"); });
    list->setCurrentRow(static_cast<int>(SidebarSection::time));
    // Time is on display now, so the maker throws inside this very call. Nothing here catches the
    // exception, so setScreenMaker has to contain it or the test fails.
    view->setScreenMaker(SidebarSection::time, [] { throw std::runtime_error("no store"); });
    EXPECT_EQ(view->currentScreen(), view->screen(SidebarSection::time));
    EXPECT_EQ(view->detailTitle()->text(), title(SidebarSection::time));
}

TEST_F(RootViewTest, a_screen_header_takes_the_title_row_only_in_its_section)
{
    navigator.setSection(SidebarSection::clients);
    auto view = makeView();
    auto *screen = new QWidget;
    auto *layout = new QVBoxLayout(screen);
    // The header starts out as a child of the screen and sits in its layout, as it would in a
    // screen that builds its own header. Passing it to setScreen as well asks the view to move it
    // out.
    auto *header = new ScreenHeader(QStringLiteral("Clients"), screen);
    layout->addWidget(header);
    header->setSubtitle(QStringLiteral("2 clients"));

    view->setScreen(SidebarSection::clients, screen, header);

    EXPECT_EQ(view->header(SidebarSection::clients), header);
    EXPECT_NE(header->parentWidget(), screen);
    // indexOf gives -1 for a widget the layout doesn't hold, so the header has left the layout as
    // well as its old parent. Left behind, it would keep a place inside the screen.
    EXPECT_EQ(layout->indexOf(header), -1);
    EXPECT_TRUE(header->isVisible());
    // The header and the plain title share one row, so exactly one of them is visible: the header
    // in its own section, the plain title in a section without a header.
    EXPECT_FALSE(view->detailTitle()->isVisible());
    EXPECT_EQ(header->subtitleLabel()->accessibleName(), u"2 clients");

    navigator.setSection(SidebarSection::catalog);
    EXPECT_FALSE(header->isVisible());
    EXPECT_TRUE(view->detailTitle()->isVisible());
    EXPECT_EQ(view->detailTitle()->text(), u"Catalog");

    // A new screen for the section takes its header with it.
    const QPointer<ScreenHeader> old = header;
    view->setScreen(SidebarSection::clients, new QLabel(QStringLiteral("other")));
    // An object passed to deleteLater() goes only when its DeferredDelete event is handled. No
    // event loop runs in this test, so those events are delivered by hand before `old` is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(view->header(SidebarSection::clients), nullptr);
}

TEST_F(RootViewTest, window_title_follows_the_title_row_and_names_only_the_app_while_locked)
{
    installLock(false);
    auto view = makeView();
    // The header handed over may be a stack of ScreenHeaders, one for each page. The window title
    // then has to follow whichever header is current and also that header's later title changes.
    auto *headers = new QStackedWidget;
    auto *list = new ScreenHeader(QStringLiteral("Invoices"), headers);
    headers->addWidget(list);
    view->setScreen(SidebarSection::invoices, new QLabel(QStringLiteral("list")), headers);

    navigator.setSection(SidebarSection::reports);
    // Each title is copied at its moment and all are compared at the end, so one run yields the
    // whole sequence: Reports, Invoices, New Invoice, the numbered invoice, then the app name.
    const QString reports = view->windowTitle();
    navigator.setSection(SidebarSection::invoices);
    const QString invoices = view->windowTitle();
    auto *editor = new ScreenHeader(QStringLiteral("New Invoice"), headers);
    headers->addWidget(editor);
    headers->setCurrentWidget(editor);
    const QString opened = view->windowTitle();
    editor->setTitle(QStringLiteral("Invoice INV-2026-001"));
    const QString numbered = view->windowTitle();
    list->setTitle(QStringLiteral("Invoices (hidden)"));
    // The lock was installed switched off so the unlocked titles could be read first. It is
    // switched on here, before lock() is called.
    settings.setValue(AppLock::Keys::enabled(), true);
    lock->lock();
    const QString locked = view->windowTitle();

    EXPECT_EQ(reports, "Reports");
    EXPECT_EQ(invoices, "Invoices");
    EXPECT_EQ(opened, "New Invoice");
    EXPECT_EQ(numbered, "Invoice INV-2026-001");
    EXPECT_EQ(locked, "Quillmoor");
}

TEST_F(RootViewTest, leaving_an_unsaved_document_returns_to_it_and_asks)
{
    auto view = makeView();
    navigator.setSection(SidebarSection::invoices);
    // With an invoice open and changes pending, the move to Time must be held back. The targets'
    // `parked` flag then shows that the request reached them.
    targets.openKind = Kind::invoice;
    targets.hasChanges = true;

    view->sidebar()->list()->setCurrentRow(static_cast<int>(SidebarSection::time));

    // The refusal has to be undone everywhere: navigator, sidebar row and screen must all be back
    // on Invoices, since the click had already moved the row to Time.
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(view->sidebar()->list()->currentRow(), static_cast<int>(SidebarSection::invoices));
    EXPECT_EQ(view->currentScreen(), view->screen(SidebarSection::invoices));
    EXPECT_TRUE(targets.parked);
}

TEST_F(RootViewTest, lock_screen_replaces_the_content_and_pending_alerts_wait)
{
    installLock(true);
    // Declared before the view, so it outlives the alert source, which captures it by reference.
    std::optional<QString> saveFailure = QStringLiteral("The disk is full.");
    auto view = makeView();
    // The source is a function the presenter can ask again: it gives an alert while `saveFailure`
    // holds a text and nothing once it is reset. The alert's own callback does the reset, so the
    // state lives here and not in the dialog.
    view->presenter()->addAlert([&saveFailure]() -> std::optional<PendingAlert> {
        if (!saveFailure)
            return std::nullopt;
        return DocumentAlerts::saveFailure(*saveFailure, [&saveFailure] { saveFailure.reset(); });
    });

    ASSERT_NE(view->lockView(), nullptr);
    EXPECT_EQ(view->currentContent(), view->lockView());
    EXPECT_FALSE(view->splitView()->isVisible());
    EXPECT_TRUE(view->lockView()->isVisible());
    EXPECT_EQ(view->windowTitle(), "Quillmoor");
    // The failure is already set, yet no dialog may appear over the lock screen; it has to wait
    // for the unlock below.
    EXPECT_EQ(view->presenter()->current(), nullptr);

    answer = AuthenticationResult::success();
    // The task isn't awaited. The installed authenticate finishes without suspending, and the next
    // check confirms that the lock has opened by then.
    lock->unlock();

    ASSERT_FALSE(lock->isLocked());
    EXPECT_EQ(view->currentContent(), view->splitView());
    EXPECT_TRUE(view->splitView()->isVisible());
    const auto *alert = qobject_cast<QMessageBox *>(view->presenter()->current());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't save");

    lock->lock();
    EXPECT_EQ(view->currentContent(), view->lockView());
    EXPECT_EQ(view->presenter()->current(), nullptr);
    // The value would be empty if closing the dialog for the lock had counted as the user's
    // answer, and the message would then be lost after unlocking.
    EXPECT_TRUE(saveFailure) << "locking hides the alert but keeps its value";
}

TEST_F(RootViewTest, every_menu_command_does_nothing_while_locked)
{
    installLock(true);
    // An open invoice and a selected item give the document commands something to act on, so
    // silence can't be explained by a lack of a target.
    targets.openKind = Kind::invoice;
    targets.selected = QUuid::createUuid();
    navigator.setSection(SidebarSection::invoices);
    // setSection has just stored the section. Removing the key makes a later write visible: if it
    // exists again at the end, some command navigated.
    settings.remove(Navigator::defaultsKey);
    auto view = makeView();
    const QList<QAction *> actions = view->menus()->commandActions();
    // Pins the number of commands, so adding or removing one fails here and the change is made
    // knowingly.
    ASSERT_EQ(actions.size(), 30);

    for (QAction *action : actions)
        action->trigger();
    view->sidebar()->searchButton()->click();

    EXPECT_TRUE(targets.calls.isEmpty()) << targets.calls.join(u',').toStdString();
    EXPECT_FALSE(view->sidebar()->isHidden()) << "the sidebar toggle is refused too";
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_FALSE(settings.contains(Navigator::defaultsKey));
    EXPECT_TRUE(lock->isLocked());
}

TEST_F(RootViewTest, while_locked_only_quit_is_offered_and_unlocking_offers_the_rest_again)
{
    installLock(true);
    auto view = makeView();
    QList<QAction *> items;
    // Each entry of the menu bar is expected to own a menu, and one level of items is gathered.
    // Separators are skipped because they are actions too.
    for (QAction *menu : view->menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions()) {
            if (!item->isSeparator())
                items << item;
        }
    }
    ASSERT_GT(items.size(), 30);

    for (QAction *item : std::as_const(items)) {
        // Compares two booleans, which covers both halves at once: Quit must be enabled and each
        // other item disabled.
        EXPECT_EQ(item->isEnabled(), item == view->menus()->quitAction())
            << item->text().toStdString();
    }

    answer = AuthenticationResult::success();
    lock->unlock();
    ASSERT_FALSE(lock->isLocked());
    EXPECT_TRUE(view->menus()->action(QStringLiteral("save"))->isEnabled());
    EXPECT_TRUE(view->menus()->action(QStringLiteral("settings"))->isEnabled());
    // installLock(true) left the setting on, so the lock item comes back with the rest.
    EXPECT_TRUE(view->menus()->action(QStringLiteral("lock"))->isEnabled()) << "its switch is on";
}

TEST_F(RootViewTest, menu_commands_reach_their_targets_when_unlocked)
{
    installLock(false);
    auto view = makeView();

    view->menus()->action(QStringLiteral("go-clients"))->trigger();
    EXPECT_EQ(navigator.section(), SidebarSection::clients);
    EXPECT_EQ(view->currentScreen(), view->screen(SidebarSection::clients));

    view->menus()->action(QStringLiteral("newInvoice"))->trigger();
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    // The order counts: the open document is asked to close before the new one is made. The list
    // is compared whole, so it also shows that going to Clients made no recorded call.
    EXPECT_EQ(targets.calls, (QStringList {"requestClose", "newDocument 0 "}));
}

TEST_F(RootViewTest, view_menu_hides_and_shows_the_sidebar_and_names_what_it_does)
{
    auto view = makeView();
    QAction *toggle = view->menus()->action(QStringLiteral("toggleSidebar"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Hide Sidebar");

    toggle->trigger();
    EXPECT_FALSE(view->sidebar()->isVisible());
    EXPECT_EQ(toggle->text(), "Show Sidebar");
    // The open document's other changes leave the user's choice alone.
    emit targets.openDocumentChanged();
    // The signal makes the view look at the open document again. No document is open here, so it
    // must not bring back a sidebar that the user has hidden.
    EXPECT_FALSE(view->sidebar()->isVisible());

    toggle->trigger();
    EXPECT_TRUE(view->sidebar()->isVisible());
    EXPECT_EQ(toggle->text(), "Hide Sidebar");

    // Dragged shut, it counts as hidden and comes back at a usable width.
    auto *split = view->findChild<QSplitter *>(QStringLiteral("splitView"));
    ASSERT_NE(split, nullptr);
    // The sidebar's width is given to the other pane, so the total stays the same: 220 and 680
    // would become 0 and 900.
    split->setSizes({0, split->sizes().value(0) + split->sizes().value(1)});
    // QSplitter emits this signal for a drag by the user but not for setSizes(), so the test sends
    // it itself to let the view notice.
    emit split->splitterMoved(0, 1);
    EXPECT_FALSE(view->sidebarIsShown());
    EXPECT_EQ(toggle->text(), "Show Sidebar");
    toggle->trigger();
    EXPECT_TRUE(view->sidebarIsShown());
    // A plain show could leave the sidebar at the width of 0 it was dragged to; 180 is the lower
    // bound its minimum width is held to.
    EXPECT_GE(view->sidebar()->width(), 180);
}

TEST_F(RootViewTest, search_button_presents_quick_open_over_the_window)
{
    auto view = makeView();
    auto *panel = new QLabel(QStringLiteral("palette"));
    view->setQuickOpenPanel(panel);
    EXPECT_FALSE(panel->isVisible());

    view->sidebar()->searchButton()->click();

    // The click goes through the targets as a recorded call, and the panel then appears over the
    // whole split view.
    EXPECT_EQ(targets.calls, QStringList {"setQuickOpenPresented 1"});
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), view->splitView()->rect());
    EXPECT_EQ(view->sidebar()->searchButton()->accessibleName(), "Search");
    EXPECT_TRUE(view->sidebar()->searchButton()->toolTip().startsWith(
        "Find any invoice, client or item, or run an action ("));
}

TEST_F(RootViewTest, ctrl_k_presents_quick_open_only_while_unlocked)
{
    installLock(false);
    auto view = makeView();
    view->setQuickOpenPanel(new QLabel(QStringLiteral("palette")));
    view->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key press below
    // depends on this.
    QApplication::setActiveWindow(view.get());

    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(targets.calls, QStringList {"setQuickOpenPresented 1"});

    // Emptied so that the final check sees only what happens after locking.
    targets.calls.clear();
    settings.setValue(AppLock::Keys::enabled(), true);
    lock->lock();
    ASSERT_TRUE(AppLock::blocks());
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    view->sidebar()->searchButton()->click();
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(RootViewTest, preview_with_an_open_document_takes_the_whole_window)
{
    auto view = makeView();
    ASSERT_TRUE(view->sidebar()->isVisible());

    targets.openKind = Kind::invoice;
    // The view reads both values when the signal arrives. `previewShown` stays true in the second
    // half and only the kind is reset, which shows that preview alone, without an open document,
    // doesn't hide the sidebar.
    targets.previewShown = true;
    emit targets.openDocumentChanged();
    EXPECT_FALSE(view->sidebar()->isVisible());

    targets.openKind.reset();
    emit targets.openDocumentChanged();
    EXPECT_TRUE(view->sidebar()->isVisible());
}

TEST_F(RootViewTest, store_error_is_shown_instead_of_the_content)
{
    auto view = makeView(QStringLiteral("Library.sqlite is not a database <file>."));
    ScreenGrab::grab(*view, QStringLiteral("main-store-error.png"));

    ASSERT_NE(view->storeErrorView(), nullptr);
    EXPECT_EQ(view->currentContent(), view->storeErrorView());
    EXPECT_FALSE(view->splitView()->isVisible());
    EXPECT_EQ(view->storeErrorView()->titleLabel()->text(), "Quillmoor couldn't open its data");
    EXPECT_EQ(
        view->storeErrorView()->messageLabel()->text(), "Library.sqlite is not a database <file>.");
    EXPECT_EQ(view->storeErrorView()->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->windowTitle(), "Quillmoor");
    // With no store to work on, the document commands aren't made at all, while the navigation
    // commands exist but must not replace the error view.
    EXPECT_EQ(view->menus()->action(QStringLiteral("newInvoice")), nullptr);
    EXPECT_NE(view->menus()->action(QStringLiteral("go-time")), nullptr);

    view->menus()->action(QStringLiteral("go-time"))->trigger();
    EXPECT_EQ(view->currentContent(), view->storeErrorView());
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(RootViewTest, a_failed_background_save_shows_until_a_retry_succeeds)
{
    FailingStore store;
    auto timer = std::make_unique<ManualTimer>();
    // The autosaver takes ownership of the timer, so this raw pointer is kept to fire it by hand.
    // It is valid only as long as `autosaver` lives. The 600 ms never have to pass.
    ManualTimer *wait = timer.get();
    Autosaver autosaver(store.context()->store(), std::chrono::milliseconds(600), std::move(timer));
    auto view = makeView();
    view->followAutosaver(&autosaver);
    store.refuseWrites("Client", "1");
    EXPECT_FALSE(view->saveFailureNotice()->isVisible());

    store.context()->insertNew<Client>();
    store.context()->processPendingChanges();
    wait->fire();

    ASSERT_TRUE(view->saveFailureNotice()->isVisible());
    // The label is found among the notice's children by its text. Only the start and end are
    // fixed; the store's own reason stands between them.
    EXPECT_TRUE(std::any_of(view->saveFailureNotice()->children().cbegin(),
        view->saveFailureNotice()->children().cend(), [](const QObject *child) {
            const auto *label = qobject_cast<const QLabel *>(child);
            return label
                && label->text().startsWith(u"Quillmoor couldn't save your changes: ")
                && label->text().endsWith(u". It will try again.");
        }));
    ScreenGrab::grab(*view, QStringLiteral("main-save-failure.png"));
    EXPECT_TRUE(wait->isWaiting()) << "a retry is due";
    // Writes are still refused, so this retry fails too, and the notice must not flicker away
    // between attempts.
    wait->fire();
    EXPECT_TRUE(view->saveFailureNotice()->isVisible());

    store.allowWrites("Client");
    wait->fire();

    EXPECT_FALSE(view->saveFailureNotice()->isVisible());
    // The notice going away isn't enough: the context must have no changes left, which shows that
    // the retry really saved them.
    EXPECT_FALSE(store.context()->hasChanges());
}

// A save refused because the library is damaged says so and keeps the changes; it doesn't
// promise another try, which no retry would fulfil.
TEST_F(RootViewTest, a_save_refused_for_damage_says_the_changes_stay_in_the_window)
{
    FailingStore store;
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *wait = timer.get();
    Autosaver autosaver(store.context()->store(), std::chrono::milliseconds(600), std::move(timer));
    auto view = makeView();
    view->followAutosaver(&autosaver);
    // Here the store itself refuses all writes, unlike the refusal for one entity in the test
    // above, and this is the case that gets the other wording.
    store.context()->store()->refuseWrites();

    store.context()->insertNew<Client>();
    store.context()->processPendingChanges();
    wait->fire();

    ASSERT_TRUE(view->saveFailureNotice()->isVisible());
    QStringList texts;
    // The texts of all labels are gathered, so the check for "try again" covers the whole notice
    // and not just one label.
    for (const QObject *child : view->saveFailureNotice()->children()) {
        if (const auto *label = qobject_cast<const QLabel *>(child))
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains(RootView::damagedSaveText())) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.join(u' ').contains(u"try again"));
    EXPECT_TRUE(store.context()->hasChanges());
}

// Turns a task without a result into one that yields true, so that a test can wait for it inside
// EXPECT_TRUE. The task is taken by value and so lives in the coroutine's own frame until it is
// done.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

TEST_F(RootViewTest, locking_cancels_open_dialogs_and_nothing_is_written)
{
    installLock(false);
    auto view = makeView();
    settings.setValue(AppLock::Keys::enabled(), true);
    PrintStore store;
    auto *document = store.insert<Document>();
    document->setLanguageCode(QStringLiteral("en"));
    document->setNumber(QStringLiteral("INV-1"));
    QTemporaryDir folder;
    // A QCoro task starts running when it is called, so the export goes on up to its save dialog
    // and waits there. Keeping the task lets the test lock the app in the middle and collect the
    // end later.
    QCoro::Task<bool> exporting
        = finished(PDFExportDialogs::exportOne(view.get(), document->uuid(),
            {[document](const QUuid &) -> const Document * { return document; },
                [&store]() -> const Business * { return &store.business(); }}));
    QApplication::processEvents();
    auto *saveDialog = view->findChild<QFileDialog *>();
    ASSERT_NE(saveDialog, nullptr);
    ASSERT_TRUE(saveDialog->isVisible());
    saveDialog->setDirectory(folder.path());
    // A complete, valid choice is prepared in an empty folder. If locking accepted the dialog
    // instead of rejecting it, the export would have a place to write and the folder check would
    // catch it.
    saveDialog->selectFile(folder.filePath(QStringLiteral("INV-1.pdf")));
    QSignalSpy saveAnswer(saveDialog, &QDialog::finished);
    QDialog other; // a dialog of its own, belonging to no window
    other.open();
    QSignalSpy otherAnswer(&other, &QDialog::finished);

    lock->lock();

    ASSERT_EQ(saveAnswer.count(), 1);
    EXPECT_EQ(saveAnswer.first().first().toInt(), int(QDialog::Rejected));
    ASSERT_EQ(otherAnswer.count(), 1);
    EXPECT_FALSE(other.isVisible());
    // The export must run to its end before the folder is examined, or a file written late would
    // be missed.
    EXPECT_TRUE(QCoro::waitFor(std::move(exporting)));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_EQ(view->currentContent(), view->lockView());
}

// The lock item waits for the lock to be switched on, and then its keys work wherever they are
// pressed: in a window-modal sheet (which the main window's own shortcut never reaches) and in
// a popup. Locking closes both, and the edit commands refuse while locked.
TEST_F(RootViewTest, the_lock_shortcut_locks_from_a_sheet_or_popup_and_closes_them)
{
    installLock(false);
    auto view = makeView();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QAction *item = view->menus()->action(QStringLiteral("lock"));
    ASSERT_NE(item, nullptr);
    const QKeySequence keys(Qt::CTRL | Qt::META | Qt::Key_L);
    // Sends the keys to a given widget, so the same press can be tried on the window, on a field
    // in a sheet and on a popup. Pending events are then handled before the result is read.
    auto press = [&](QWidget *target) {
        QTest::keyClick(target, Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier);
        QApplication::processEvents();
    };
    EXPECT_EQ(item->shortcut(), keys);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip(),
        u"Turn on “Lock with your login password” in Settings › General › Privacy first."_qs);
    EXPECT_TRUE(view->menuBar()->findChild<QMenu *>(QStringLiteral("goMenu"))->toolTipsVisible());
    // The switch is still off, so the item is disabled and its keys must do nothing.
    press(view->sidebar());
    EXPECT_FALSE(lock->isLocked());

    answer = AuthenticationResult::success();
    lock->canAuthenticate = [] { return true; };
    // Turned on through setEnabled this time, not by writing the setting. `answer` and
    // canAuthenticate are set beforehand so that the call can succeed.
    ASSERT_TRUE(QCoro::waitFor(lock->setEnabled(true)));
    EXPECT_TRUE(item->isEnabled());
    // The lock screen asks at once; the prompt is dismissed until the test unlocks.
    answer = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);

    auto *sheet = new QDialog(view.get());
    sheet->setWindowModality(Qt::WindowModal);
    auto *field = new QLineEdit(sheet);
    sheet->open();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    field->setFocus();
    QSignalSpy answered(sheet, &QDialog::finished);
    press(field);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(answered.count(), 1);

    int undone = 0;
    view->undoManager()->setGroupsByEvent(false);
    view->undoManager()->registerUndo([&undone] { ++undone; });
    view->editCommands()->undoAction()->trigger();
    // The undo was refused, not used up: the same action after unlocking runs it once.
    EXPECT_EQ(undone, 0) << "undo refuses while locked";

    answer = AuthenticationResult::success();
    QCoro::waitFor(lock->unlock());
    ASSERT_FALSE(lock->isLocked());
    // Back to cancelling before the next lock. With a success left in place, the lock screen's own
    // prompt would unlock at once and the isLocked() check below would fail.
    answer = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
    view->editCommands()->undoAction()->trigger();
    EXPECT_EQ(undone, 1);
    QApplication::setActiveWindow(view.get());
    QMenu popup(view.get());
    popup.addAction(QStringLiteral("Mark as Sent"));
    // popup() returns at once, unlike exec(), which would block the test until the menu closed.
    popup.popup(view->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    press(&popup);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Pixels of `area` within `tolerance` of any of `colours`, per channel.
int pixelsNear(const QImage &image, const QRect &area, const QList<QColor> &colours, int tolerance)
{
    int count = 0;
    // Keeps the loop within the image, since pixelColor() isn't valid outside it. If the two don't
    // overlap, the rectangle is empty, the loops don't run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts once even when it is near several of the colours. With a tolerance of
            // 8, a channel value of 100 accepts 92 to 108, and all three channels must match;
            // alpha is ignored.
            const bool near = std::any_of(colours.begin(), colours.end(), [&](const QColor &c) {
                return std::abs(pixel.red() - c.red()) <= tolerance
                    && std::abs(pixel.green() - c.green()) <= tolerance
                    && std::abs(pixel.blue() - c.blue()) <= tolerance;
            });
            count += near ? 1 : 0;
        }
    }
    return count;
}

// Where `widget` lies in a grab of `window`, in the image's pixels.
QRect areaIn(const QWidget *window, const QWidget *widget, const QRect &rect, qreal ratio)
{
    // mapTo() needs `window` to be an ancestor of `widget`. The result is then scaled: at a ratio
    // of 2, a 100 by 30 area at (10, 20) becomes 200 by 60 at (20, 40).
    const QRect logical(widget->mapTo(window, rect.topLeft()), rect.size());
    return QRect((QPointF(logical.topLeft()) * ratio).toPoint(),
        (QSizeF(logical.size()) * ratio).toSize());
}

TEST_F(RootViewTest, screenshot_shows_the_selected_section_and_then_the_lock_screen)
{
    installLock(false);
    auto view = makeView();
    navigator.setSection(SidebarSection::invoices);
    QTemporaryDir shots;
    const QString path = shots.filePath(QStringLiteral("main.png"));

    ASSERT_TRUE(view->grab().save(path, "PNG"));
    ScreenGrab::grab(*view, QStringLiteral("main-placeholder.png"));

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.size(), (QSizeF(view->size()) * ratio).toSize());
    // The invoices row carries the selection colour, and the title above the screen its text.
    const QListWidget *list = view->sidebar()->list();
    const QRect row = areaIn(view.get(), list->viewport(),
        list->visualItemRect(list->item(static_cast<int>(SidebarSection::invoices))), ratio);
    // Highlight colours for an active and an inactive window can differ, and both are accepted
    // because the test doesn't fix which state the window is drawn in.
    const QList<QColor> selection {list->palette().color(QPalette::Active, QPalette::Highlight),
        list->palette().color(QPalette::Inactive, QPalette::Highlight)};
    // Half is enough because the icon and text cover part of the row: for a row of 200 by 30
    // pixels, more than 3000 of 6000 must match.
    EXPECT_GT(pixelsNear(image, row, selection, 8), row.width() * row.height() / 2);
    const QRect title = areaIn(view.get(), view->detailTitle(), view->detailTitle()->rect(), ratio);
    const QColor text = view->detailTitle()->palette().color(QPalette::WindowText);
    // Smoothed glyph edges blend into the background, hence the wide tolerance of 40 and the low
    // count: it shows that text is there, not what it says.
    EXPECT_GT(pixelsNear(image, title, {text}, 40), 10) << "the title \"Invoices\" is drawn";

    lock->setLockAfter(0);
    settings.setValue(AppLock::Keys::enabled(), true);
    lock->lock();
    const QImage locked = ScreenGrab::grab(*view, QStringLiteral("main-locked.png"));

    // The same rectangle is measured again, now against an upper limit: in a row of 6000 pixels,
    // fewer than 600 may still look like the selection.
    EXPECT_LT(pixelsNear(locked, row, selection, 8), row.width() * row.height() / 10)
        << "nothing of the sidebar shows behind the lock";
    const QPushButton *unlock = view->lockView()->unlockButton();
    const QRect button = areaIn(view.get(), unlock, unlock->rect(), locked.devicePixelRatio());
    EXPECT_GT(pixelsNear(locked, button, {unlock->palette().color(QPalette::ButtonText)}, 40), 10)
        << "the unlock button is drawn";
}

} // namespace
