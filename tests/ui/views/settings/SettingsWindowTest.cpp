/*
 * Exercises the settings window as a whole: which tab shows, when a tab's pane is made, what takes
 * the place of the tabs while the app is locked or there is no business, and when the opener has
 * to make a new window. Window and navigator follow each other's tab, and the navigator keeps it
 * in a settings file in a temporary folder, so a test may change the tab from either side. The
 * lock is shared through a static pointer, which the fixture clears at the end, and a test decides
 * how authentication is answered.
 */
#include "ui/views/settings/SettingsWindow.h"

#include "tests/ui/views/settings/SettingsTesting.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/lock/LockView.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/StoreErrorView.h"
#include "ui/views/settings/BusinessSettings.h"
#include "ui/views/settings/NumberingSettings.h"
#include "ui/views/settings/PaymentSettings.h"
#include "ui/views/settings/ProjectRow.h"
#include "ui/views/settings/ProjectSettings.h"
#include "ui/views/settings/SettingsWindowOpener.h"
#include "ui/views/settings/TaxSettings.h"
#include "ui/views/settings/TextSettings.h"
#include "ui/views/settings/UnitSettings.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsWindowTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the shared pointer is cleared while the lock still
    // exists and no later test finds a dangling one.
    ~SettingsWindowTest() override { AppLock::setShared(nullptr); }

    // Call this before makeWindow(), so that the window finds the lock. The setting is written
    // before the lock is built over it, and the lock is shared only once it has the test's answer.
    void installLock(bool locked)
    {
        settings.setValue(AppLock::Keys::enabled(), locked);
        lock = std::make_unique<AppLock>(&settings, false);
        // The lock screen asks at once when the app is active; only the test's answer counts.
        lock->authenticate = [this](QString) -> QCoro::Task<AuthenticationResult> {
            // Read when the lock asks, not when it is installed, so a test can change the answer
            // between two attempts.
            co_return answer;
        };
        AppLock::setShared(lock.get());
    }

    // The window gets plain pointers to the fixture's navigator and business, so it has to be gone
    // before the fixture is. The tests keep it in a local variable for that.
    std::unique_ptr<SettingsWindow> makeWindow()
    {
        return std::make_unique<SettingsWindow>(&navigator, store.business());
    }

    // Each of the first three members needs the one before it: the file lies in the folder, and
    // the navigator reads the file. They are destroyed in reverse.
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<Navigator> ownNavigator = std::make_unique<Navigator>(&settings);
    // Bound once to the first navigator. A test that replaces ownNavigator must not use this
    // reference afterwards.
    Navigator &navigator = *ownNavigator;
    SettingsStore store;
    std::unique_ptr<AppLock> lock;
    // Refuses by default, so a lock screen stays up until a test sets success.
    AuthenticationResult answer
        = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
};

TEST_F(SettingsWindowTest, tabs_follow_the_navigator_both_ways_at_their_fixed_sizes)
{
    auto window = makeWindow();
    window->show();

    EXPECT_EQ(window->shownTab(), SettingsTab::general);
    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        // One direction: a click in the window has to reach the navigator. The other direction
        // follows after the loop.
        window->tabButton(tab)->click();

        EXPECT_EQ(navigator.settingsTab(), tab);
        EXPECT_TRUE(window->tabButton(tab)->isChecked());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window->tabButton(tab))->role(),
            QAccessible::PageTab);
        // The size belongs to the page around the pane. The window's width follows it, so it
        // changes only for the wider templates tab.
        EXPECT_EQ(window->pane(tab)->parentWidget()->size(), SettingsWindow::paneSize(tab));
        EXPECT_EQ(window->width(), tab == SettingsTab::templates ? 940 : 840);
        EXPECT_TRUE(window->pane(tab)->isVisible());
        EXPECT_EQ(window->windowTitle(), title(tab));
        // Read out as the window it is, whichever tab its title names.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(window.get());
        EXPECT_EQ(read->role(), QAccessible::Window);
        EXPECT_EQ(read->text(QAccessible::Name), u"Settings");
    }

    navigator.setSettingsTab(SettingsTab::payments);
    EXPECT_TRUE(window->tabButton(SettingsTab::payments)->isChecked());
    EXPECT_TRUE(window->pane(SettingsTab::payments)->isVisible());
    EXPECT_EQ(window->pane(SettingsTab::payments)->size(), QSize(840, 680));
    // The tab is also written to the settings, under its raw value, so that the next navigator can
    // start there.
    EXPECT_EQ(settings.value(Navigator::settingsTabKey), u"payments"_qs);
}

// Escape closes the window as it closes every sheet, from a tab button or a field alike.
TEST_F(SettingsWindowTest, escape_closes_the_window)
{
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::business}) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        // Each round needs its own window, since Escape closes it.
        auto window = makeWindow();
        window->show();
        QApplication::setActiveWindow(window.get());
        // A widget gets the keyboard focus only in an active window, so setFocus() has to wait for
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->tabButton(tab)->click();
        // The cast gives both branches one type; a button pointer and a line edit pointer have no
        // common type of their own.
        QWidget *focused = tab == SettingsTab::general
            ? static_cast<QWidget *>(window->tabButton(tab))
            : window->pane(tab)->findChild<QLineEdit *>();
        ASSERT_NE(focused, nullptr);
        focused->setFocus();

        QTest::keyClick(focused, Qt::Key_Escape);

        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(SettingsWindowTest, an_unknown_stored_tab_opens_general)
{
    settings.setValue(Navigator::settingsTabKey, u"AI"_qs);
    // A navigator reads the stored tab when it is made, so a new one is needed after the value was
    // changed. The old one is destroyed here, which is why the window below takes ownNavigator and
    // not the fixture's reference.
    ownNavigator = std::make_unique<Navigator>(&settings);
    SettingsWindow window(ownNavigator.get(), store.business());

    EXPECT_EQ(window.shownTab(), SettingsTab::general);
    EXPECT_TRUE(window.tabButton(SettingsTab::general)->isChecked());
}

TEST_F(SettingsWindowTest, business_and_payments_have_panes_and_the_rest_placeholders)
{
    auto window = makeWindow();

    // The window was never shown, and these tabs were never chosen: asking for a pane through
    // pane() makes it.
    EXPECT_TRUE(qobject_cast<BusinessSettings *>(window->pane(SettingsTab::business)));
    EXPECT_TRUE(qobject_cast<PaymentSettings *>(window->pane(SettingsTab::payments)));
    EXPECT_TRUE(qobject_cast<TaxSettings *>(window->pane(SettingsTab::taxes)));
    EXPECT_TRUE(qobject_cast<UnitSettings *>(window->pane(SettingsTab::units)));
    EXPECT_TRUE(qobject_cast<TextSettings *>(window->pane(SettingsTab::texts)));
    EXPECT_TRUE(qobject_cast<NumberingSettings *>(window->pane(SettingsTab::numbering)));
    EXPECT_TRUE(qobject_cast<ProjectSettings *>(window->pane(SettingsTab::projects)));
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::templates, SettingsTab::email}) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        const auto *placeholder = qobject_cast<ContentUnavailable *>(window->pane(tab));
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->titleLabel()->text(), title(tab));
        EXPECT_TRUE(placeholder->descriptionLabel()->text().endsWith(
            u"Not available in this version yet."));
    }

    // A pane set from outside takes the place of the one already made for the tab, and its page
    // keeps the fixed size.
    auto *pane = new QLabel(u"Numbers"_qs);
    window->setPane(SettingsTab::numbering, pane);

    EXPECT_EQ(window->pane(SettingsTab::numbering), pane);
    EXPECT_EQ(pane->parentWidget()->size(), SettingsWindow::paneSize(SettingsTab::numbering));
}

// A tab's pane is made when the tab first shows, at once for the tab on display: it reads its
// records then, and follows them from there on.
TEST_F(SettingsWindowTest, a_pane_is_made_when_its_tab_first_shows_and_then_follows_its_records)
{
    const auto names = [](const ProjectSettings *pane) {
        QStringList shown;
        for (const ProjectRow *row : pane->rows())
            shown.append(row->nameField()->text());
        return shown;
    };
    auto window = makeWindow();
    window->show();
    // Searches the children because pane() would make the pane that must not exist yet.
    EXPECT_EQ(window->findChild<ProjectSettings *>(), nullptr);
    // Inserted before the pane exists, so it can only come from the pane's first reading.
    // Brochure, added later, can only come from following the context.
    store.context()->insertNew<Project>()->setName(u"Website"_qs);
    SettingsTesting::settle();

    navigator.setSettingsTab(SettingsTab::projects);

    const auto *pane = window->findChild<ProjectSettings *>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(window->pane(SettingsTab::projects), pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(names(pane), QStringList {u"Website"_qs});
    store.context()->insertNew<Project>()->setName(u"Brochure"_qs);
    SettingsTesting::settle();
    EXPECT_EQ(names(pane), (QStringList {u"Brochure"_qs, u"Website"_qs}));

    // The navigator still stands on projects, so a new window makes that one pane at once, even
    // before it is shown, and leaves the others for later.
    const auto again = makeWindow();
    EXPECT_NE(again->findChild<ProjectSettings *>(), nullptr) << "the tab on display";
    EXPECT_EQ(again->findChild<TaxSettings *>(), nullptr);
}

TEST_F(SettingsWindowTest, model_tabs_without_their_models)
{
    auto window = makeWindow();
    // Sync is on display when its model turns out to be missing, so the window also has to move to
    // another tab.
    navigator.setSettingsTab(SettingsTab::icloud);
    EXPECT_TRUE(window->isTabShown(SettingsTab::icloud));

    window->setModelPane(SettingsTab::backups, nullptr);
    window->setModelPane(SettingsTab::assistants, nullptr);
    // Null is handled in two ways: backups and assistants keep their tabs and show a text, while
    // the sync tab disappears and the window falls back to general.
    window->setModelPane(SettingsTab::icloud, nullptr);

    EXPECT_EQ(qobject_cast<QLabel *>(window->pane(SettingsTab::backups))->text(),
        u"Backups need the database.");
    EXPECT_EQ(qobject_cast<QLabel *>(window->pane(SettingsTab::assistants))->text(),
        u"Assistants need the database.");
    EXPECT_FALSE(window->isTabShown(SettingsTab::icloud));
    // isHidden() tells that the button itself was hidden. isVisible() would be false here anyway,
    // as the window was never shown.
    EXPECT_TRUE(window->tabButton(SettingsTab::icloud)->isHidden());
    EXPECT_EQ(window->shownTab(), SettingsTab::general);
}

TEST_F(SettingsWindowTest, sync_tab_needs_the_offer)
{
    auto window = makeWindow();
    window->setModelPane(SettingsTab::icloud, new QLabel(u"Sync"_qs));
    navigator.setSettingsTab(SettingsTab::icloud);

    // Withdrawing the offer while its tab shows must move the navigator itself to general, not
    // just the window. The pane set above isn't enough to keep the tab.
    navigator.setOffersSync(false);

    EXPECT_FALSE(window->isTabShown(SettingsTab::icloud));
    EXPECT_EQ(navigator.settingsTab(), SettingsTab::general);
    EXPECT_TRUE(window->tabButton(SettingsTab::general)->isChecked());

    navigator.setOffersSync(true);
    EXPECT_TRUE(window->isTabShown(SettingsTab::icloud));
}

TEST_F(SettingsWindowTest, locked_shows_only_the_lock_screen_and_then_the_same_tab)
{
    navigator.setSettingsTab(SettingsTab::business);
    installLock(false);
    auto window = makeWindow();
    window->show();
    ASSERT_EQ(window->currentContent(), window->tabsPage());

    settings.setValue(AppLock::Keys::enabled(), true);
    // The answer is still a cancel, so the screen's own attempt to unlock fails and the lock
    // screen stays for the checks below.
    lock->lock();

    ASSERT_TRUE(window->lockView());
    EXPECT_EQ(window->currentContent(), window->lockView());
    EXPECT_EQ(window->size(), SettingsWindow::lockSize);
    EXPECT_EQ(window->windowTitle(), "Quillmoor Settings");
    EXPECT_FALSE(window->tabButton(SettingsTab::business)->isVisible());
    EXPECT_TRUE(window->presenter()->isSuspended());

    // Has to be set before unlock(), which asks for it. The answer comes without waiting, so the
    // lock is already open when the call returns.
    answer = AuthenticationResult::success();
    lock->unlock();
    ASSERT_FALSE(lock->isLocked());

    // The tab chosen before locking comes back with its title, and the window grows from the lock
    // screen's size to its old width.
    EXPECT_EQ(window->currentContent(), window->tabsPage());
    EXPECT_EQ(window->shownTab(), SettingsTab::business);
    EXPECT_EQ(window->windowTitle(), "Business");
    EXPECT_TRUE(window->pane(SettingsTab::business)->isVisible());
    EXPECT_EQ(window->size().width(), 840);
}

TEST_F(SettingsWindowTest, without_a_business_shows_the_store_error)
{
    SettingsWindow window(&navigator, nullptr, u"The disk is full."_qs);

    ASSERT_TRUE(window.storeErrorView());
    EXPECT_EQ(window.currentContent(), window.storeErrorView());
    EXPECT_EQ(window.storeErrorView()->messageLabel()->text(), u"The disk is full.");
    // The button's parent holds the tabs, and it has to be hidden as a whole so that no pane can
    // be reached without a business.
    EXPECT_TRUE(window.tabButton(SettingsTab::general)->parentWidget()->isHidden());
}

TEST_F(SettingsWindowTest, opener_makes_the_window_once)
{
    int made = 0;
    SettingsWindowOpener opener([&] {
        ++made;
        return makeWindow();
    });

    opener.openSettings();
    opener.openSettings();

    EXPECT_EQ(made, 1);
    ASSERT_TRUE(opener.window());
    EXPECT_TRUE(opener.window()->isVisible());
}

// The duplicate clean-up merged the business the panes were made over into another one: the
// next opening makes them over the one that is left, whose panes change it.
TEST_F(SettingsWindowTest, opener_makes_the_window_again_once_its_business_was_merged_away)
{
    // The factory captures this variable by reference and reads it each time it makes a window, so
    // changing it decides which business the next window is made over.
    Business *current = store.business();
    SettingsWindowOpener opener([&] { return std::make_unique<SettingsWindow>(&navigator, current); });
    opener.openSettings();
    const SettingsWindow *first = opener.window();
    // While the business is still there, opening again must keep the window that exists.
    opener.openSettings();
    ASSERT_EQ(opener.window(), first);

    Context *const context = store.business()->managedObjectContext();
    // The replacement is in place before the old business is deleted and saved, so there is one to
    // make the next window over.
    current = context->insertNew<Business>();
    context->deleteObject(store.business());
    context->save();
    ASSERT_TRUE(first->hasLostItsBusiness());
    // Still open meanwhile, its panes show what they had.
    for (const SettingsTab tab : allSettingsTabs)
        first->tabButton(tab)->click();
    QCoreApplication::processEvents();
    // The first window may be gone once events have run, so its pointer isn't used from here on.
    opener.openSettings();

    ASSERT_NE(opener.window(), nullptr);
    EXPECT_FALSE(opener.window()->hasLostItsBusiness());
    EXPECT_TRUE(opener.window()->isVisible());
}

// The same while the window shows: it is made again at once in its place, on the same tab,
// before a pane can change the merged copy.
TEST_F(SettingsWindowTest, an_open_window_whose_business_was_merged_away_is_made_again_in_its_place)
{
    Business *current = store.business();
    SettingsWindowOpener opener([&] { return std::make_unique<SettingsWindow>(&navigator, current); });
    opener.openSettings();
    navigator.setSettingsTab(SettingsTab::taxes);
    // Becomes null by itself when the window is deleted, which the loop below waits for. A plain
    // pointer couldn't tell.
    const QPointer<SettingsWindow> first = opener.window();

    Context *const context = store.business()->managedObjectContext();
    current = context->insertNew<Business>();
    context->deleteObject(store.business());
    context->save();
    // The exchange happens in the event loop, with no second call to openSettings(). The loop ends
    // as soon as the old window is gone, or gives up after ten seconds.
    QDeadlineTimer patience(10'000);
    while (first && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_TRUE(first.isNull());
    ASSERT_NE(opener.window(), nullptr);
    EXPECT_FALSE(opener.window()->hasLostItsBusiness());
    EXPECT_TRUE(opener.window()->isVisible());
    // The new window takes its tab from the navigator, which outlives both windows.
    EXPECT_EQ(opener.window()->shownTab(), SettingsTab::taxes);
}

TEST_F(SettingsWindowTest, grab)
{
    auto window = makeWindow();
    window->show();
    for (const SettingsTab tab : {SettingsTab::business, SettingsTab::payments, SettingsTab::general}) {
        navigator.setSettingsTab(tab);
        SettingsTesting::grab(*window, u"settings-window-"_qs + rawValue(tab));
    }
}

} // namespace
