/*
 * Checks the bar that starts, shows and stops the timer. It has an idle page with a note field and
 * two pickers, and a running page with a clock and a description of the entry. Which page is up
 * follows the tracker's running entry, so tests start and stop either through the tracker or
 * through keys on the bar. After such a change nextTurn() must run before the bar is read, while a
 * tick updates the clock label at once.
 */
#include "ui/views/time/TimerBar.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/time/TimeTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// Holds one bar over the shared fixture. The bar is declared after the fixture, so it is destroyed
// while the tracker it points to is still alive.
class TimerBarTest : public ::testing::Test
{
protected:
    // Created on first use, so what a test stores before that call is there when the pickers are
    // first filled.
    TimerBar &bar()
    {
        if (!m_bar) {
            m_bar = std::make_unique<TimerBar>(time.tracker.get(), time.context());
            m_bar->resize(760, m_bar->sizeHint().height());
            m_bar->show();
            // Key presses and shortcuts depend on focus, and Qt gives that only to widgets in the
            // active window.
            QApplication::setActiveWindow(m_bar.get());
            QCoreApplication::processEvents();
        }
        return *m_bar;
    }

    [[nodiscard]] static QStringList items(const QComboBox &picker)
    {
        QStringList texts;
        for (int i = 0; i < picker.count(); ++i)
            texts.append(picker.itemText(i).isEmpty() ? QStringLiteral("--") : picker.itemText(i));
        return texts;
    }

    // Takes the first item with exactly this text. An unknown text gives index -1, which leaves
    // the picker with no choice at all.
    static void pick(QComboBox &picker, const QString &text)
    {
        picker.setCurrentIndex(picker.findText(text));
    }

    TimeFixture time;
    std::unique_ptr<TimerBar> m_bar;
};

TEST_F(TimerBarTest, the_page_follows_starts_and_stops_made_anywhere)
{
    // This first call also builds the bar, so the start below reaches a bar that is already
    // showing its idle page.
    EXPECT_EQ(bar().pages()->currentWidget(), bar().idlePage());

    time.tracker->start(nullptr, nullptr, QString());
    time.nextTurn();
    EXPECT_EQ(bar().pages()->currentWidget(), bar().runningPage());
    EXPECT_EQ(bar().clockLabel()->text(), "0:00:00");
    EXPECT_EQ(bar().clockLabel()->accessibleName(), "Timer 0:00:00");

    // The steps add up: 3725 s is 1:02:05, and the remaining 32275 s bring the total to 36000 s,
    // or 10:00:00.
    for (const auto &[seconds, clock] : {std::pair {3725, "1:02:05"}, {36000 - 3725, "10:00:00"}}) {
        time.tick(seconds);
        EXPECT_EQ(bar().clockLabel()->text(), clock);
    }

    time.tracker->stop();
    time.nextTurn();
    EXPECT_EQ(bar().pages()->currentWidget(), bar().idlePage());
}

TEST_F(TimerBarTest, the_running_page_describes_the_entry_as_plain_text)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Project *site = time.project(QStringLiteral("Site"));
    struct Row
    {
        Client *client;
        Project *project;
        const char *note;
        const char *title;
        const char *details;
    };
    // The note is the title, and an empty or blank one becomes "Working". Client and project make
    // the details, joined by a dot only when both exist. Each start happens while the previous
    // entry still runs, and the page must show the newest.
    for (const Row &row :
        {Row {nullptr, nullptr, "", "Working", ""}, Row {nullptr, site, "Layout", "Layout", "Site"},
            Row {acme, site, "   ", "Working", "Acme · Site"},
            Row {acme, nullptr, "<i>x</i>", "<i>x</i>", "Acme"}}) {
        time.tracker->start(row.client, row.project, QString::fromUtf8(row.note));
        time.nextTurn();
        EXPECT_EQ(bar().titleLabel()->text(), row.title);
        EXPECT_EQ(bar().detailsLabel()->text(), row.details);
    }
    // With rich text the tags in the last row would be rendered instead of shown.
    EXPECT_EQ(bar().titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar().detailsLabel()->textFormat(), Qt::PlainText);
}

TEST_F(TimerBarTest, return_starts_with_the_picks_and_ctrl_return_stops_only_while_running)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    time.project(QStringLiteral("Site"));
    time.nextTurn();
    pick(*bar().clientPicker(), QStringLiteral("Acme"));
    pick(*bar().projectPicker(), QStringLiteral("Site"));

    // Sent to the note field, where plain Return would start the timer, to show that the Ctrl
    // combination does not.
    QTest::keyClick(bar().noteField(), Qt::Key_Return, Qt::ControlModifier);
    time.nextTurn();
    EXPECT_EQ(time.tracker->running(), nullptr) << "Ctrl+Return does nothing while idle";

    bar().noteField()->setFocus();
    QTest::keyClicks(bar().noteField(), QStringLiteral("Sketches"));
    QTest::keyClick(bar().noteField(), Qt::Key_Return);
    time.nextTurn();

    TimeEntry *running = time.tracker->running();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->note(), "Sketches");
    EXPECT_EQ(running->client(), acme);
    EXPECT_EQ(running->project()->name(), "Site");
    // The note is used up by the start, while both picks stay for the next entry.
    EXPECT_TRUE(bar().noteField()->text().isEmpty());
    EXPECT_EQ(bar().clientPicker()->currentText(), "Acme");
    EXPECT_EQ(bar().projectPicker()->currentText(), "Site");
    EXPECT_EQ(bar().stopButton()->toolTip(), "Stop (Ctrl+Return)");

    QTest::keyClick(&bar(), Qt::Key_Return, Qt::ControlModifier);
    // The button's shortcut clicks it the way a person sees it pressed: a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        time.nextTurn();
        return time.tracker->running() == nullptr;
    }));
    // The pointer taken while it ran is still good: stopping sets an end on the entry and does not
    // remove it.
    EXPECT_TRUE(running->end().has_value());
}

TEST_F(TimerBarTest, pickers_list_sorted_clients_and_open_projects_and_follow_changes)
{
    for (const char *name : {"Client 10", "Acme", "Client 2", "Acme"})
        time.client(QString::fromUtf8(name));
    // Archived, so it must be missing from the project picker.
    time.project(QStringLiteral("Old"), true);
    time.project(QStringLiteral("Site"));
    EXPECT_EQ(items(*bar().clientPicker()),
        QStringList({"No Client", "--", "Acme", "Acme", "Client 2", "Client 10"}));
    EXPECT_EQ(items(*bar().projectPicker()), QStringList({"No Project", "--", "Site"}));

    Client *later = time.client(QStringLiteral("Bolt"));
    time.nextTurn();
    // Position 4 follows "No Client", the separator and the two Acmes, so the new client was
    // sorted in and not appended.
    EXPECT_EQ(items(*bar().clientPicker()).value(4), "Bolt");

    // A client deleted after it was picked counts as none.
    pick(*bar().clientPicker(), QStringLiteral("Bolt"));
    // No turn runs between the deletion and the start, so the picker still has Bolt selected and
    // start() itself must notice that the client is gone.
    time.context()->deleteObject(later);
    bar().start();
    time.nextTurn();
    ASSERT_NE(time.tracker->running(), nullptr);
    EXPECT_EQ(time.tracker->running()->client(), nullptr);
    EXPECT_EQ(bar().clientPicker()->currentText(), "No Client");
}

TEST_F(TimerBarTest, both_pages_drawn)
{
    time.client(QStringLiteral("Acme"));
    bar().noteField()->setText(QStringLiteral("Homepage layout"));
    // Grabbed before the timer starts, as the bar switches to the other page afterwards.
    const QImage idle = ScreenGrab::grab(bar(), QStringLiteral("timer-bar-idle.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(idle));

    time.tracker->start(time.client(QStringLiteral("Acme")), time.project(QStringLiteral("Site")),
        QStringLiteral("Homepage layout"));
    time.nextTurn();
    // Gives the clock label 1:02:05 to draw instead of zeros.
    time.tick(3725);
    const QImage running = ScreenGrab::grab(bar(), QStringLiteral("timer-bar-running.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(running));
}
