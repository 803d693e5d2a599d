#include "ui/views/main/RootView.h"

#include "tests/ui/models/commands/RecordingTargets.h"
#include "ui/models/commands/DocumentAlerts.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/lock/LockView.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/SectionPlaceholder.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/main/StoreErrorView.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = DocumentKind;

class RootViewTest : public ::testing::Test
{
protected:
    ~RootViewTest() override { AppLock::setShared(nullptr); }

    // Makes the shared lock; `locked` switches it on, so it starts locked.
    void installLock(bool locked)
    {
        settings.setValue(AppLock::Keys::enabled(), locked);
        lock = std::make_unique<AppLock>(&settings, false);
        lock->authenticate = [this](QString) -> QCoro::Task<AuthenticationResult> {
            co_return answer;
        };
        AppLock::setShared(lock.get());
    }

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
    AuthenticationResult answer
        = AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
};

TEST_F(RootViewTest, is_the_main_window_at_its_sizes)
{
    auto view = makeView();

    EXPECT_EQ(view->objectName(), "main");
    EXPECT_EQ(view->windowTitle(), "Quillmoor");
    EXPECT_EQ(view->centralWidget()->minimumSize(), QSize(900, 560));
    EXPECT_GE(view->sidebar()->minimumWidth(), 180);
    EXPECT_LE(view->sidebar()->maximumWidth(), 260);
    EXPECT_EQ(view->currentContent(), view->splitView());
}

TEST_F(RootViewTest, every_section_has_a_row_and_a_placeholder)
{
    auto view = makeView();
    const QListWidget *list = view->sidebar()->list();
    ASSERT_EQ(list->count(), 8);

    for (const SidebarSection section : allSidebarSections) {
        SCOPED_TRACE(rawValue(section).toStdString());
        const int row = static_cast<int>(section);
        EXPECT_EQ(list->item(row)->text(), title(section));
        EXPECT_FALSE(list->item(row)->icon().isNull()) << "themed or bundled, never blank";

        const auto *placeholder = qobject_cast<SectionPlaceholder *>(view->screen(section));
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->section(), section);
        EXPECT_EQ(placeholder->titleLabel()->text(), title(section));
        EXPECT_EQ(placeholder->messageLabel()->text(), placeholderMessage(section));
    }
    EXPECT_EQ(qobject_cast<SectionPlaceholder *>(view->screen(SidebarSection::catalog))
                  ->messageLabel()
                  ->text(),
        "Saved products and services to add to any document.");
}

TEST_F(RootViewTest, sidebar_and_navigator_follow_each_other)
{
    navigator.setSection(SidebarSection::reports);
    auto view = makeView();
    QListWidget *list = view->sidebar()->list();
    EXPECT_EQ(list->currentRow(), static_cast<int>(SidebarSection::reports));

    for (const SidebarSection section : allSidebarSections) {
        SCOPED_TRACE(rawValue(section).toStdString());
        list->setCurrentRow(static_cast<int>(section));
        EXPECT_EQ(navigator.section(), section);
        EXPECT_EQ(settings.value(Navigator::defaultsKey).toString(), rawValue(section));
        EXPECT_EQ(view->currentScreen(), view->screen(section));
        EXPECT_EQ(view->detailTitle()->text(), title(section));
    }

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

TEST_F(RootViewTest, leaving_an_unsaved_document_returns_to_it_and_asks)
{
    auto view = makeView();
    navigator.setSection(SidebarSection::invoices);
    targets.openKind = Kind::invoice;
    targets.hasChanges = true;

    view->sidebar()->list()->setCurrentRow(static_cast<int>(SidebarSection::time));

    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(view->sidebar()->list()->currentRow(), static_cast<int>(SidebarSection::invoices));
    EXPECT_EQ(view->currentScreen(), view->screen(SidebarSection::invoices));
    EXPECT_TRUE(targets.parked);
}

TEST_F(RootViewTest, lock_screen_replaces_the_content_and_pending_alerts_wait)
{
    installLock(true);
    std::optional<QString> saveFailure = QStringLiteral("The disk is full.");
    auto view = makeView();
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
    EXPECT_EQ(view->presenter()->current(), nullptr);

    answer = AuthenticationResult::success();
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
    EXPECT_TRUE(saveFailure) << "locking hides the alert but keeps its value";
}

TEST_F(RootViewTest, every_menu_command_does_nothing_while_locked)
{
    installLock(true);
    targets.openKind = Kind::invoice;
    targets.selected = QUuid::createUuid();
    navigator.setSection(SidebarSection::invoices);
    settings.remove(Navigator::defaultsKey);
    auto view = makeView();
    const QList<QAction *> actions = view->menus()->commandActions();
    ASSERT_EQ(actions.size(), 27);

    for (QAction *action : actions)
        action->trigger();
    view->sidebar()->searchButton()->click();

    EXPECT_TRUE(targets.calls.isEmpty()) << targets.calls.join(u',').toStdString();
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_FALSE(settings.contains(Navigator::defaultsKey));
    EXPECT_TRUE(lock->isLocked());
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
    EXPECT_EQ(targets.calls, (QStringList {"requestClose", "newDocument 0 "}));
}

TEST_F(RootViewTest, search_button_presents_quick_open_over_the_window)
{
    auto view = makeView();
    auto *panel = new QLabel(QStringLiteral("palette"));
    view->setQuickOpenPanel(panel);
    EXPECT_FALSE(panel->isVisible());

    view->sidebar()->searchButton()->click();

    EXPECT_EQ(targets.calls, QStringList {"setQuickOpenPresented 1"});
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry().center(), view->splitView()->rect().center());
    EXPECT_EQ(view->sidebar()->searchButton()->accessibleName(), "Search");
    EXPECT_TRUE(view->sidebar()->searchButton()->toolTip().startsWith(
        "Find any invoice, client or item, or run an action ("));
}

TEST_F(RootViewTest, preview_with_an_open_document_takes_the_whole_window)
{
    auto view = makeView();
    ASSERT_TRUE(view->sidebar()->isVisible());

    targets.openKind = Kind::invoice;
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

    ASSERT_NE(view->storeErrorView(), nullptr);
    EXPECT_EQ(view->currentContent(), view->storeErrorView());
    EXPECT_FALSE(view->splitView()->isVisible());
    EXPECT_EQ(view->storeErrorView()->titleLabel()->text(), "Quillmoor couldn't open its data");
    EXPECT_EQ(
        view->storeErrorView()->messageLabel()->text(), "Library.sqlite is not a database <file>.");
    EXPECT_EQ(view->storeErrorView()->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->menus()->action(QStringLiteral("newInvoice")), nullptr);
    EXPECT_NE(view->menus()->action(QStringLiteral("go-time")), nullptr);

    view->menus()->action(QStringLiteral("go-time"))->trigger();
    EXPECT_EQ(view->currentContent(), view->storeErrorView());
    EXPECT_TRUE(targets.calls.isEmpty());
}

// More than one colour: the window drew its content rather than an empty frame.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 3) {
        for (int x = 0; x < image.width() && colours.size() < 2; x += 3)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

TEST_F(RootViewTest, screenshot_is_not_blank)
{
    installLock(false);
    auto view = makeView();
    navigator.setSection(SidebarSection::invoices);
    QTemporaryDir shots;
    const QString path = shots.filePath(QStringLiteral("main.png"));

    ASSERT_TRUE(view->grab().save(path, "PNG"));

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 900);
    EXPECT_GT(colourCount(image), 1);

    lock->setLockAfter(0);
    settings.setValue(AppLock::Keys::enabled(), true);
    lock->lock();
    EXPECT_GT(colourCount(view->grab().toImage()), 1) << "the lock screen";
}

} // namespace
