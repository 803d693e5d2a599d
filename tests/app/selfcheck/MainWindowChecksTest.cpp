/*
 * Runs the main window self-check against a small window built from a table of menu items. A test
 * builds the window, or leaves it unshown, waits for the check to finish and then compares the
 * recorded checks by name, result and detail. Those records sit in a list shared by the whole
 * process, so the fixture empties it before and after each test.
 */
#include "app/selfcheck/SelfCheck.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// One entry of the Go menu. The title is UTF-8, and an empty one stands for a separator, whose
// keys are ignored.
struct GoItem
{
    const char *title;
    QKeyCombination keys;
};

// A main window with a Go menu whose section items retitle the window, as the app's do.
class MainWindowChecks : public ::testing::Test
{
protected:
    MainWindowChecks() { SelfCheck::clearChecks(); }
    ~MainWindowChecks() override { SelfCheck::clearChecks(); }

    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
    void build(const QList<GoItem> &items)
    {
        window.setWindowTitle(QStringLiteral("Overview"));
        window.setCentralWidget(new QWidget);
        QMenu *go = window.menuBar()->addMenu(QStringLiteral("&Go"));
        for (const GoItem &item : items) {
            const QString title = QString::fromUtf8(item.title);
            if (title.isEmpty()) {
                go->addSeparator();
                continue;
            }
            QAction *action = go->addAction(title);
            action->setShortcut(QKeySequence(item.keys));
            // The title is captured by value because it's a local of the loop, and the window as
            // context object ends the connection with it.
            QObject::connect(action, &QAction::triggered, &window,
                [this, title] { window.setWindowTitle(title); });
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QStringList names() const
    {
        QStringList result;
        for (const SelfCheck::Check &check : SelfCheck::checks())
            result.append(check.name);
        return result;
    }

    QMainWindow window;
};

// Separators count as entries, so Clients is at index 6: Quick Open, separator, Overview,
// Invoices, Quotes, Recurring, Clients.
const QList<GoItem> kGoItems {
    {"Quick Open…", Qt::CTRL | Qt::Key_K},
    {"", {}},
    {"Overview", Qt::CTRL | Qt::Key_1},
    {"Invoices", Qt::CTRL | Qt::Key_2},
    {"Quotes", Qt::CTRL | Qt::Key_3},
    {"Recurring", Qt::CTRL | Qt::Key_4},
    {"Clients", Qt::CTRL | Qt::Key_5},
    {"Catalog", Qt::CTRL | Qt::Key_6},
    {"Time", Qt::CTRL | Qt::Key_7},
    {"Reports", Qt::CTRL | Qt::Key_8},
    {"", {}},
    {"Lock Quillmoor", Qt::CTRL | Qt::META | Qt::Key_L},
};

TEST_F(MainWindowChecks, a_window_with_the_whole_go_menu_passes_and_is_resized)
{
    build(kGoItems);

    QCoro::waitFor(SelfCheck::checkMainWindow());

    EXPECT_EQ(names(),
        (QStringList {QStringLiteral("one main window is open"),
            QStringLiteral("the window starts on Overview"),
            QStringLiteral("the Go menu lists every section with its shortcut"),
            QStringLiteral("Go › Reports shows Reports"), QStringLiteral("Go › Clients shows Clients"),
            QStringLiteral("Go › Overview shows Overview")}));
    for (const SelfCheck::Check &check : SelfCheck::checks())
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    // The listing follows the menu's order and leaves no trace of the two separators.
    EXPECT_EQ(SelfCheck::checks()[2].detail,
        QStringLiteral("Quick Open… Ctrl+K, Overview Ctrl+1, Invoices Ctrl+2, Quotes Ctrl+3, "
                       "Recurring Ctrl+4, Clients Ctrl+5, Catalog Ctrl+6, Time Ctrl+7, "
                       "Reports Ctrl+8, Lock Quillmoor Ctrl+Meta+L"));
    // The size is measured on the central widget, so the menu bar's height isn't part of it.
    EXPECT_EQ(window.centralWidget()->size(), QSize(1180, 760));
}

TEST_F(MainWindowChecks, a_missing_go_item_fails_the_listing_and_skips_its_step)
{
    QList<GoItem> items = kGoItems;
    items.removeAt(6); // Clients
    build(items);

    QCoro::waitFor(SelfCheck::checkMainWindow());

    const QList<SelfCheck::Check> &checks = SelfCheck::checks();
    // One fewer than the full run's six, as the Clients step isn't recorded at all. Asserting the
    // size first keeps the indexing below in range.
    ASSERT_EQ(checks.size(), 5);
    EXPECT_FALSE(checks[2].passed);
    EXPECT_FALSE(checks[2].detail.contains(QStringLiteral("Clients")));
    EXPECT_EQ(names().mid(3),
        (QStringList {QStringLiteral("Go › Reports shows Reports"),
            QStringLiteral("Go › Overview shows Overview")}));
}

TEST_F(MainWindowChecks, a_title_differing_in_case_fails_the_start)
{
    build(kGoItems);
    // Set after build(), which gives the window the title the check expects.
    window.setWindowTitle(QStringLiteral("overview"));

    QCoro::waitFor(SelfCheck::checkMainWindow());

    ASSERT_GE(SelfCheck::checks().size(), 2);
    EXPECT_EQ(SelfCheck::checks()[1],
        (SelfCheck::Check {QStringLiteral("the window starts on Overview"), false,
            QStringLiteral("title \"overview\"")}));
}

TEST_F(MainWindowChecks, without_a_main_window_only_the_count_is_recorded)
{
    // The fixture's window exists here but was never shown, and the check counts 0.
    QCoro::waitFor(SelfCheck::checkMainWindow());

    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {
            {QStringLiteral("one main window is open"), false, QStringLiteral("0 windows")}}));
}

} // namespace
