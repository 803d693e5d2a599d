/*
 * Checks the table of time entries and the footer below it, both fed by one model over a real
 * tracker. Each test fills an in-memory store, runs a turn so the tracker's posted refreshes
 * happen, and calls show() to build the widgets. It then drives the tracker, a context menu or the
 * keyboard, and reads back rows, totals and selection. The selection and the filters live in the
 * tracker, so the tests set or read them there as well as through the widgets.
 */
#include "ui/views/time/TimeTable.h"

#include "ui/models/time/TimeTableModel.h"
#include "ui/views/time/TimeFooter.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/time/TimeTesting.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A table and its footer over the tracker's entries in one window.
class TimeTableTest : public ::testing::Test
{
protected:
    void show()
    {
        // The model reads the clock through the lambda, so a later tick() moves its idea of now.
        // The fixed US English locale keeps the expected texts independent of the machine.
        model = std::make_unique<TimeTableModel>(
            time.tracker.get(), [this] { return time.clock; },
            QLocale(QLocale::English, QLocale::UnitedStates));
        auto *layout = new QVBoxLayout(&window);
        table = new TimeTable(time.tracker.get(), model.get(), &window);
        footer = new TimeFooter(model.get(), &window);
        layout->addWidget(table);
        layout->addWidget(footer);
        window.resize(900, 360);
        window.show();
        QCoreApplication::processEvents();
    }

    // Takes ownership: the menu is deleted once its texts are copied, so a caller must not use it
    // afterwards. A null menu gives an empty list, which lets a test treat no menu and an empty
    // menu alike.
    [[nodiscard]] static QStringList items(QMenu *menu)
    {
        QStringList texts;
        if (!menu)
            return texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        delete menu;
        return texts;
    }

    // Replaces the selection. The Select flag only adds, so the rows pile up after the one clear,
    // and Rows widens each index in column 0 to its whole row.
    void select(const QList<int> &rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(
                model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are destroyed in reverse order: the model goes first, then the window with the table
    // and footer it owns as children, and the tracker inside this fixture last.
    TimeFixture time;
    QWidget window;
    std::unique_ptr<TimeTableModel> model;
    TimeTable *table = nullptr;
    TimeFooter *footer = nullptr;
};

TEST_F(TimeTableTest, a_tick_touches_only_the_running_row_and_a_filter_resets)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    time.entry(timeAt(2, 9), timeAt(2, 10), acme);
    time.entry(timeAt(3, 9), timeAt(3, 10, 30));
    time.nextTurn();
    time.tracker->start(acme, nullptr, QStringLiteral("Review"));
    time.nextTurn();
    show();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, TimeTableModel::hours).data().toString(), "0:00:00");
    EXPECT_EQ(footer->totalLabel()->text(), "2:30 h");

    // The spies start after show(), so they count only what the tick and the filter cause.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    time.tick(90);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model->index(0, TimeTableModel::hours));
    // One signal spans the hours to amount cells of row 0, so the finished rows are not touched.
    EXPECT_EQ(changed[0][1].toModelIndex(), model->index(0, TimeTableModel::amount));
    EXPECT_EQ(model->index(0, TimeTableModel::hours).data().toString(), "0:01:30");
    // 2:30:00 of finished time plus 0:01:30 running is 2:31:30, shown in whole minutes.
    EXPECT_EQ(footer->totalLabel()->text(), "2:31 h");
    EXPECT_EQ(reset.size(), 0);

    time.tracker->setClientFilter(acme->uuid());
    EXPECT_EQ(reset.size(), 1);
    // The running entry and the one of 2 March belong to Acme; the entry of 3 March has no client
    // and drops out.
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(TimeTableModel::identity(*time.tracker),
        "all|" + acme->uuid().toString(QUuid::WithoutBraces).toUpper() + "|all");
}

TEST_F(TimeTableTest, the_menu_covers_the_clicked_row_or_the_selection)
{
    for (int day : {2, 3, 4, 5})
        time.entry(timeAt(day, 9), timeAt(day, 10), time.client(QStringLiteral("Acme")));
    time.nextTurn();
    show();

    EXPECT_EQ(items(table->menu(0)), QStringList({"Edit…", "Create Invoice…", "--", "Delete"}));
    EXPECT_TRUE(items(table->menu(-1)).isEmpty());
    select({0, 1, 2});
    EXPECT_EQ(time.tracker->selection().size(), 3);
    EXPECT_EQ(items(table->menu(1)), QStringList({"Create Invoice…", "--", "Delete 3"}));
    EXPECT_EQ(items(table->menu(3)).first(), "Edit…") << "a row outside the selection";

    // "Create Invoice…" on an unselected row invoices that row alone.
    QMenu *menu = table->menu(3);
    // Row 3 is outside the selection, so its menu begins with "Edit…" and index 1 is "Create
    // Invoice…". Triggering it replaces the three selected rows with this one.
    menu->actions().at(1)->trigger();
    delete menu;
    EXPECT_EQ(time.tracker->selection(), QSet<QUuid>({model->uuid(3)}));
    EXPECT_NE(time.tracker->invoicing(), nullptr);
}

TEST_F(TimeTableTest, delete_acts_only_on_the_listed_selection)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    TimeEntry *hidden = time.entry(timeAt(2, 9), timeAt(2, 10));
    TimeEntry *listed = time.entry(timeAt(3, 9), timeAt(3, 10), acme);
    TimeEntry *kept = time.entry(timeAt(4, 9), timeAt(4, 10), acme);
    time.nextTurn();
    // Both entries are selected before the filter goes on. The hidden one has no client, so it
    // stays selected in the tracker while the table does not list it.
    time.tracker->setSelection({hidden->id(), listed->id()});
    time.tracker->setClientFilter(acme->uuid());
    show();

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    time.nextTurn();

    EXPECT_TRUE(listed->isDeleted());
    EXPECT_FALSE(hidden->isDeleted()) << "hidden by the filter";
    EXPECT_FALSE(kept->isDeleted());
    // Of Acme's two entries only the unselected one remains.
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(TimeTableTest, the_table_and_footer_drawn)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Client *bolt = time.client(QStringLiteral("Bolt"));
    bolt->setCurrencyCode(QStringLiteral("USD"));
    Project *site = time.project(QStringLiteral("Site"));
    time.entry(timeAt(2, 9), timeAt(2, 10, 30), acme, site, QStringLiteral("Homepage layout"));
    time.entry(timeAt(2, 13), timeAt(2, 14), bolt, nullptr,
        QStringLiteral("A long note about the checkout flow that goes on and on over the lines"));
    // Runs from 22:30 to 1:15 past midnight, is not billable, and has a note that looks like
    // markup.
    time.entry(timeAt(1, 22, 30), timeAt(2, 1, 15), nullptr, nullptr, QStringLiteral("<b>x</b>"))
        ->setIsBillable(false);
    time.nextTurn();
    time.tracker->start(acme, site, QStringLiteral("Review"));
    time.nextTurn();
    time.tick(3725);
    show();
    // Acme's 1.5 hours at 80.00 make €120.00 and Bolt's single hour makes $80.00. Each currency
    // keeps its own sum, and the timer's 1:02:05 adds nothing here.
    EXPECT_EQ(footer->amountsLabel()->text(), "€120.00    $80.00");
    EXPECT_TRUE(footer->unbilledLabel()->isVisible());
    const QImage image = ScreenGrab::grab(window, QStringLiteral("time-table.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}
