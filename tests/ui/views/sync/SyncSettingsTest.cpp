/*
 * Tests how sync is presented in two places at once: the sync pane in the settings window and the
 * status line in the main window's sidebar. Both read the same SyncModel, which the tests move by
 * feeding it events, changing the answer about the sync folder or clicking the widgets. open()
 * builds the whole arrangement and has to run before window(), alert(), flip() or tick() is used.
 * Time comes from the fixture's now and restarts are only counted, so ages and relaunches can be
 * checked without waiting or quitting.
 */
#include "ui/views/sync/SyncSettings.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/models/commands/RecordingTargets.h"
#include "tests/ui/models/sync/SyncTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/SettingsWindowOpener.h"
#include "ui/views/sync/SidebarSyncStatus.h"
#include "ui/views/sync/SymbolRow.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace SyncTesting;

const QString kNoFolder = QStringLiteral("Choose a sync folder to sync.");
const QString kDiskFull = QStringLiteral(
    "The disk with the sync folder is full. Free up space, and syncing carries on by itself.");

// An event that is handled may post another, for example a model change that leads to a new
// layout. Several passes let such short chains run out, where a single one could stop halfway.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What an accessibility client reads in a window: every shown widget's name.
QStringList accessibleTexts(QWidget &window)
{
    QStringList texts;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the widget would show along with the window, so the result
        // doesn't depend on the window being on screen. Widgets hidden on their own or by a parent
        // in between are left out.
        if (!widget->isVisibleTo(&window))
            continue;
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget))
            texts << face->text(QAccessible::Name);
    }
    return texts;
}

// Runs the event loop until the condition holds, for at most ten seconds.
template<typename Condition>
void waitUntil(Condition condition)
{
    // Running out of time isn't reported: the function returns either way, so the caller has to
    // check the condition again afterwards.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
}

bool isOrange(const QColor &color, const QWidget &widget)
{
    // The tint depends on the palette, so the colour is compared with the one that belongs to this
    // widget, in light and dark alike. rgb() leaves the transparency out of the comparison.
    return color.rgb() == Appearance::tint(Appearance::Tint::orange, widget.palette()).rgb();
}

// Whether the picture holds a pixel of the colour.
bool shows(const QImage &image, const QColor &color)
{
    // Drawn symbols have soft edges, so the match allows some tolerance: each channel may be off
    // by up to 7, so that a red of 200 matches 193 to 207. Pixels with an alpha of 200 or less are
    // skipped, because their colour is partly that of the edge.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && qAbs(pixel.red() - color.red()) < 8
                && qAbs(pixel.green() - color.green()) < 8 && qAbs(pixel.blue() - color.blue()) < 8)
                return true;
        }
    }
    return false;
}

// The order of the members matters, as they are destroyed from the last to the first. The root
// view with the sidebar line goes before the opener that the line points to, the opener goes
// before the navigator, and sync, which holds the store, goes last.
class SyncSettingsTest : public ::testing::Test
{
protected:
    SyncSettingsTest()
    {
        business = sync.library.store->viewContext()->insertNew<Business>();
        business->setName(QStringLiteral("Hollow Oak Studio"));
        sync.library.store->save();
    }

    // The settings window on another tab, made by the opener as the app makes it, and the
    // main window with the sidebar's line.
    void open(bool wanted, bool active)
    {
        // wanted is the user's stored choice, and active tells whether sync is running in this
        // session. They differ between a change and the restart that puts it into effect. The
        // choice is stored before the model is made.
        sync.library.settings.setValue("iCloudSyncEnabled", wanted);
        model = &sync.make(active);
        // pane is assigned only when this runs, so it is null until the opener makes the window.
        opener = std::make_unique<SettingsWindowOpener>([this] {
            auto window = std::make_unique<SettingsWindow>(&navigator, business);
            // The clock reads the fixture's now each time it is called. A test that moves now
            // forward changes the ages shown at the next refresh, with no real time passing.
            pane = new SyncSettings(model, window->presenter(), [this] { return now; });
            window->setModelPane(SettingsTab::icloud, pane);
            return window;
        });
        root = std::make_unique<RootView>(&navigator, &targets, std::nullopt);
        line = new SidebarSyncStatus(model, &navigator, opener.get(), [this] { return now; });
        // The root view takes the line into its sidebar. The fixture keeps the pointer only for
        // looking at it.
        root->setSyncStatus(line);
        root->show();
        // Chosen before the window opens, so that the sync pane is the one shown. Showing it is
        // what makes it look at the folder.
        navigator.setSettingsTab(SettingsTab::icloud);
        opener->openSettings();
        settle();
    }

    // Usable only after open(), since it dereferences the window that the opener made.
    SettingsWindow &window() const { return *opener->window(); }

    QMessageBox *alert() const
    {
        // Null both when no dialog is open and when the open one isn't a message box, so tests
        // also use it to check that an alert has gone.
        return qobject_cast<QMessageBox *>(window().presenter()->current());
    }

    // Presses the button with exactly this text and leaves the loop at once, as the click closes
    // the box. If no button matches, nothing is pressed, and the caller's next expectation has to
    // notice it.
    static void press(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *each : box->buttons()) {
            if (each->text() == text) {
                each->click();
                break;
            }
        }
        settle();
    }

    void flip()
    {
        // A check box reacts to the mouse only over its box and label, and in a wide row the
        // middle can lie beyond both. The click therefore goes 8 pixels from the left edge. As a
        // real mouse event, it also does nothing on a disabled switch.
        QTest::mouseClick(pane->syncSwitch(), Qt::LeftButton, {},
            QPoint(8, pane->syncSwitch()->height() / 2));
        settle();
    }

    void tick()
    {
        // Fires both refresh timers without waiting for their interval. timeout is a private
        // signal of QTimer, so it is invoked by name instead of being emitted.
        QMetaObject::invokeMethod(pane->refreshTimer(), "timeout");
        QMetaObject::invokeMethod(line->refreshTimer(), "timeout");
    }

    Sync sync;
    Business *business = nullptr;
    Navigator navigator {&sync.library.settings};
    RecordingTargets targets;
    QDateTime now = at(10);
    SyncModel *model = nullptr;
    std::unique_ptr<SettingsWindowOpener> opener;
    SyncSettings *pane = nullptr;
    std::unique_ptr<RootView> root;
    SidebarSyncStatus *line = nullptr;
};

TEST_F(SyncSettingsTest, off_shows_no_status_and_a_missing_folder_blocks_the_switch)
{
    sync.hook.answer = SyncAvailability::noAccount;
    sync.library.settings.setValue("iCloudSyncEnabled", false);
    {
        // Not checked yet: the switch may be flipped.
        SyncSettings unchecked(&sync.make(), nullptr);
        // This pane isn't shown and so hasn't asked about the folder. Not knowing is treated
        // unlike knowing that the folder is missing: the switch stays enabled and no problem is
        // reported.
        EXPECT_FALSE(unchecked.syncSwitch()->isChecked());
        EXPECT_TRUE(unchecked.syncSwitch()->isEnabled());
        EXPECT_FALSE(unchecked.showsStatus());
        EXPECT_FALSE(unchecked.showsProblem());
    }

    open(false, false);
    EXPECT_TRUE(window().isTabShown(SettingsTab::icloud));
    // One call in all, which also shows that the pane built above and left hidden made none.
    EXPECT_EQ(sync.hook.calls(), 1) << "showing the pane looks at the folder";
    EXPECT_FALSE(pane->syncSwitch()->isChecked());
    EXPECT_FALSE(pane->syncSwitch()->isEnabled());
    EXPECT_FALSE(pane->showsStatus());
    ASSERT_TRUE(pane->showsProblem());
    EXPECT_EQ(pane->problemRow()->text(), kNoFolder);
    EXPECT_TRUE(accessibleTexts(window()).contains(kNoFolder));
    ScreenGrab::grab(window(), QStringLiteral("sync-pane-no-folder.png"));
    EXPECT_EQ(pane->folderText()->text(), "No folder chosen");
    EXPECT_TRUE(pane->chooseFolderButton()->isEnabled());

    // Offering sync and having something to tell are separate: the line is there, but with sync
    // off its button is hidden and it takes up no height in the sidebar.
    EXPECT_TRUE(line->isVisibleTo(root.get())) << "offered";
    EXPECT_FALSE(line->button()->isVisibleTo(root.get()));
    EXPECT_EQ(line->sizeHint().height(), 0);
    for (const QString &text : accessibleTexts(*root))
        EXPECT_FALSE(text.startsWith("Sync: ")) << text.toStdString();

    // A folder chosen through the panel lets sync be turned on.
    const QString chosen = QDir::homePath() + QStringLiteral("/Shared/Books");
    // Both answers are prepared before the click, because choosing a folder leads straight to a
    // new look at whether it can be used.
    sync.library.panels.answer = chosen;
    sync.hook.answer = SyncAvailability::available;
    QTest::mouseClick(pane->chooseFolderButton(), Qt::LeftButton);
    settle();
    // A folder inside the home directory is shown with ~ in place of the home path.
    EXPECT_EQ(pane->folderText()->text(), "~/Shared/Books");
    EXPECT_TRUE(pane->syncSwitch()->isEnabled());
    EXPECT_FALSE(pane->showsProblem());
    ScreenGrab::grab(window(), QStringLiteral("sync-pane-off.png"));
}

TEST_F(SyncSettingsTest, every_flip_asks_first_and_cancel_leaves_the_switch)
{
    sync.hook.answer = SyncAvailability::noAccount;
    // The folder is missing while sync is wanted and running. That blocks turning sync on but not
    // turning it off, or the user could not get out of this state.
    open(true, true);
    EXPECT_TRUE(pane->syncSwitch()->isChecked());
    EXPECT_TRUE(pane->syncSwitch()->isEnabled()) << "sync can always be turned off";
    EXPECT_FALSE(pane->chooseFolderButton()->isEnabled());
    EXPECT_EQ(pane->chooseFolderButton()->toolTip(), "Turn sync off to use another folder.");

    // The click only asks. The switch keeps showing the setting in force until the alert is
    // confirmed, so Cancel has nothing to undo.
    flip();
    EXPECT_TRUE(pane->syncSwitch()->isChecked()) << "moves only once confirmed";
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->text(), "Stop Syncing with Other Computers?");
    EXPECT_EQ(alert()->informativeText(),
        "This computer keeps all its data but stops getting changes from your other computers. "
        "What's in the sync folder stays there. Quillmoor restarts.");
    press(alert(), "Cancel");
    EXPECT_EQ(model->pendingChange(), std::nullopt);
    EXPECT_TRUE(pane->syncSwitch()->isChecked());
    EXPECT_EQ(alert(), nullptr);

    flip();
    ASSERT_TRUE(alert());
    press(alert(), "Turn Off and Restart");
    // The relaunch is recorded and not carried out, which is why the same pane can be checked
    // right after it.
    EXPECT_EQ(sync.relaunches.count, 1);
    EXPECT_FALSE(pane->syncSwitch()->isChecked());
    EXPECT_FALSE(line->button()->isVisibleTo(root.get()));

    // Off with a folder that works: turning on asks, and backs up when confirmed.
    sync.hook.answer = SyncAvailability::available;
    // The new answer counts only once the model asks again. waitFor() runs the event loop until
    // that coroutine is done, and without it the switch would still be blocked by the missing
    // folder.
    QCoro::waitFor(model->refreshAvailability());
    flip();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->text(), "Sync with Other Computers?");
    EXPECT_EQ(alert()->informativeText(),
        "This computer's data is backed up, then Quillmoor restarts and merges it with what's "
        "already in the sync folder. Your other computers get it too.");
    ScreenGrab::grab(*alert(), QStringLiteral("sync-confirm-on.png"));
    press(alert(), "Cancel");
    EXPECT_FALSE(pane->syncSwitch()->isChecked());
    EXPECT_EQ(model->pendingChange(), std::nullopt);

    flip();
    press(alert(), "Turn On and Restart");
    // Turning on makes a backup before the restart, which takes longer than settle() allows for.
    // The count goes to 2 because turning off has already relaunched once.
    waitUntil([this] { return sync.relaunches.count == 2; });
    ASSERT_EQ(sync.relaunches.count, 2);
    EXPECT_TRUE(pane->syncSwitch()->isChecked());
    // Exactly one backup: neither turning sync off nor the cancelled attempt made any.
    EXPECT_EQ(Backups::list(sync.library.model->folder()).size(), 1);
}

TEST_F(SyncSettingsTest, a_failed_change_is_told_in_an_alert)
{
    sync.hook.answer = SyncAvailability::available;
    open(false, false);
    // The message is put into the model directly, as only its way into an alert is tested here,
    // not the failure behind it.
    model->setMessage(SyncModel::Message {"Sync Wasn't Turned On", "A backup couldn't be made."});
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->text(), "Sync Wasn't Turned On");
    press(alert(), "OK");
    // Closing the alert takes the message out of the model, so it isn't told a second time.
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(SyncSettingsTest, up_to_date_tells_when_and_keeps_it_current)
{
    open(true, false);
    // Sync was opened as not running and is made active here, without any sync event so far. The
    // states below come only from the events passed to receive().
    model->simulateActive(true, SyncAvailability::available);
    model->receive(started(1));
    settle();
    EXPECT_EQ(pane->statusRow()->title(), "Syncing…");
    EXPECT_EQ(pane->statusRow()->text(), "");
    EXPECT_EQ(line->button()->toolTip(), "Syncing…") << "no detail, no \". \"";

    // Ends the event that was started above, with success and an end 10 seconds before now, which
    // is recent enough to read "just now".
    model->receive(ended(started(1), now.addSecs(-10), true));
    settle();
    ASSERT_TRUE(pane->showsStatus());
    EXPECT_EQ(pane->statusRow()->title(), "Up to date");
    EXPECT_EQ(pane->statusRow()->text(), "Last synced just now");
    EXPECT_EQ(pane->statusRow()->accessibleName(), "Up to date, Last synced just now");
    EXPECT_EQ(line->button()->toolTip(), "Up to date. Last synced just now");
    EXPECT_EQ(line->button()->accessibleName(), "Sync: Up to date");
    EXPECT_FALSE(isOrange(pane->statusRow()->titleColor(), *pane));

    EXPECT_TRUE(pane->refreshTimer()->isActive());
    // The age in the text grows without any event from the model, so a timer renews it every 30
    // seconds.
    EXPECT_EQ(pane->refreshTimer()->interval(), 30000);
    EXPECT_TRUE(line->refreshTimer()->isActive());
    // The sync ended 10 seconds before the old now. Another 170 make 180 seconds, the 3 minutes
    // expected below.
    now = now.addSecs(170);
    tick();
    EXPECT_EQ(pane->statusRow()->text(), "Last synced 3 minutes ago");
    EXPECT_EQ(line->button()->toolTip(), "Up to date. Last synced 3 minutes ago");
    ScreenGrab::grab(window(), QStringLiteral("sync-pane-up-to-date.png"));
    ScreenGrab::grab(*root->sidebar(), QStringLiteral("sync-sidebar-up-to-date.png"));

    // Nobody sees the age while the window is hidden, so the pane stops its timer rather than
    // waking the app for nothing.
    window().hide();
    EXPECT_FALSE(pane->refreshTimer()->isActive()) << "no timer while away";
}

TEST_F(SyncSettingsTest, a_failure_needs_attention_in_both_places)
{
    open(true, true);
    // The event ends without success and carries the reason. The pane and the sidebar have to show
    // the same title and the same sentence for it.
    model->receive(ended(started(1), now, false, SyncError(SyncError::Kind::diskFull)));
    settle();

    EXPECT_EQ(line->button()->accessibleName(), "Sync: Not syncing");
    EXPECT_EQ(line->button()->toolTip(), "Not syncing. " + kDiskFull);
    EXPECT_EQ(line->titleLabel()->text(), "Not syncing");
    // In the sidebar only the symbol turns orange, while the title keeps the ordinary text colour.
    // In the pane both title and symbol are orange.
    EXPECT_EQ(line->titleLabel()->palette().color(QPalette::WindowText),
        line->palette().color(QPalette::WindowText));
    const QColor orange = Appearance::tint(Appearance::Tint::orange, line->palette());
    EXPECT_TRUE(shows(line->symbolLabel()->pixmap().toImage(), orange));

    EXPECT_EQ(pane->statusRow()->accessibleName(), "Not syncing, " + kDiskFull);
    EXPECT_TRUE(isOrange(pane->statusRow()->titleColor(), *pane));
    EXPECT_TRUE(isOrange(pane->statusRow()->symbolColor(), *pane));
    const QStringList texts = accessibleTexts(window());
    // The row joins title and sentence into one accessible name. The sentence must not turn up
    // again by itself, or a reader would hear it twice.
    EXPECT_EQ(texts.count("Not syncing, " + kDiskFull), 1);
    EXPECT_FALSE(texts.contains(kDiskFull)) << "one element, not two";
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(pane->statusRow());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    ScreenGrab::grab(window(), QStringLiteral("sync-pane-failed.png"));
    ScreenGrab::grab(*root->sidebar(), QStringLiteral("sync-sidebar-failed.png"));
}

// A status that changes while the window is closed gets its room when the window opens again:
// the form's rows are laid out anew rather than left as they were when it closed.
TEST_F(SyncSettingsTest, a_status_that_came_while_closed_is_shown_whole)
{
    open(false, false);
    // Wanting sync and then dropping it again changes which rows the form shows, and the missing
    // folder then brings up the problem row. The form has thus been laid out for other rows before
    // the window closes.
    model->setWantsSync(true);
    settle();
    model->setWantsSync(false);
    sync.hook.answer = SyncAvailability::noAccount;
    QCoro::waitFor(model->refreshAvailability());
    settle();
    ASSERT_TRUE(pane->showsProblem());
    window().close();
    settle();
    // All of this happens while the window is closed, so the status row and its longer text get no
    // layout until it opens again.
    model->setWantsSync(true);
    model->simulateActive(true, SyncAvailability::available);
    model->receive(ended(started(1), now, false, SyncError(SyncError::Kind::diskFull)));
    settle();

    opener->openSettings();
    // Sizes can be trusted only after the window system has really shown the window and the layout
    // has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    settle();

    ASSERT_TRUE(pane->statusRow()->isVisible());
    // At least the height it asks for means that nothing is cut off. The next check makes sure
    // that this height covers both lines, as a hint for the title alone would let this one pass
    // too easily.
    EXPECT_GE(pane->statusRow()->height(), pane->statusRow()->sizeHint().height());
    EXPECT_GT(pane->statusRow()->sizeHint().height(), 20) << "title and sentence";
}

TEST_F(SyncSettingsTest, wanted_before_the_restart_says_to_restart)
{
    // Wanted but not active is the state between turning sync on and the restart, so the status
    // asks for the restart instead of naming an error.
    open(true, false);
    EXPECT_EQ(pane->statusRow()->title(), "Not syncing");
    EXPECT_EQ(pane->statusRow()->text(), "Restart Quillmoor to start syncing.");
    EXPECT_EQ(line->button()->toolTip(), "Not syncing. Restart Quillmoor to start syncing.");
}

TEST_F(SyncSettingsTest, the_sidebar_line_opens_the_sync_tab)
{
    open(true, true);
    // Another tab is chosen and the window closed, so the click has to do both: open the window
    // and switch to the sync tab.
    navigator.setSettingsTab(SettingsTab::backups);
    window().close();
    settle();
    // Closing only hides the window. The opener keeps it, which is why window() can still be used
    // here.
    ASSERT_FALSE(window().isVisible());

    // Clicks 4 pixels from the right edge, past the symbol and the text, to show that the whole
    // width of the line reacts.
    QTest::mouseClick(line->button(), Qt::LeftButton, {}, QPoint(line->button()->width() - 4, 8));
    settle();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(navigator.settingsTab(), SettingsTab::icloud);
    EXPECT_EQ(window().shownTab(), SettingsTab::icloud);

    // This time the window is already open, and the click only has to change the tab.
    navigator.setSettingsTab(SettingsTab::general);
    line->button()->click();
    settle();
    EXPECT_EQ(window().shownTab(), SettingsTab::icloud);

    // Not offered: neither the tab nor the line.
    navigator.setOffersSync(false);
    // Withdrawing the offer has to reach both windows while they are open, not just the next time
    // they are made.
    settle();
    EXPECT_FALSE(line->isVisibleTo(root.get()));
    EXPECT_FALSE(window().isTabShown(SettingsTab::icloud));
}

} // namespace
