/*
 * Drives the time entry sheet through its own widgets and checks both what it shows and what ends
 * up stored. Each test puts a draft on the tracker with addEntry() or edit(), builds the sheet
 * over it with sheet(), then types, clicks or presses keys. The draft has to exist first, because
 * sheet() passes it to the constructor. Results are read from the summary label, from the entries,
 * and from tracker->editing(), which is null once the draft is saved, cancelled or deleted.
 */
#include "ui/views/time/TimeEntrySheet.h"

#include "ui/models/time/TimeEntryDraft.h"
#include "ui/views/widgets/Appearance.h"

#include "tests/support/AccessibleText.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/time/TimeTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

class TimeEntrySheetTest : public ::testing::Test
{
protected:
    // The sheet over the tracker's draft, shown.
    TimeEntrySheet &sheet()
    {
        // A second call replaces the sheet: the new one is built first, then the assignment
        // destroys the old one, so references from an earlier call must not be used afterwards.
        m_sheet = std::make_unique<TimeEntrySheet>(
            time.tracker->editing(), time.tracker.get(), time.context());
        m_sheet->show();
        QCoreApplication::processEvents();
        return *m_sheet;
    }

    // Declared before m_sheet so that it is destroyed after it; the sheet is given raw pointers to
    // the tracker and its draft.
    TimeFixture time;
    std::unique_ptr<TimeEntrySheet> m_sheet;
};

TEST_F(TimeEntrySheetTest, heading_buttons_and_the_to_row_follow_the_kind_of_draft)
{
    struct Row
    {
        const char *kind;
        const char *heading;
        bool deletes;
        const char *save;
        bool hasTo;
        const char *summary;
    };
    // 9:00 to 10:30 gives the 1:30 h of the stopped row. The running entry has no end, so its 1:00
    // h is measured from 11:00 to the fixture's clock.
    TimeEntry *stopped = time.entry(timeAt(3, 9), timeAt(3, 10, 30));
    TimeEntry *running = time.entry(timeAt(3, 11), std::nullopt);
    time.nextTurn();
    for (const Row &row : {Row {"new", "Add Time Entry", false, "Add", true, "1:00 h."},
             Row {"stopped", "Edit Time Entry", true, "Save", true, "1:30 h."},
             Row {"running", "Edit Running Timer", true, "Save", false, "Running for 1:00 h."}}) {
        const QString kind = QString::fromUtf8(row.kind);
        if (kind == u"new")
            time.tracker->addEntry(time.clock);
        else
            time.tracker->edit((kind == u"stopped" ? stopped : running)->id());
        TimeEntrySheet &shown = sheet();
        EXPECT_EQ(shown.headingLabel()->text(), row.heading);
        // Null means the sheet has no such control: a new draft has nothing to delete, and below,
        // a running timer has no end to edit.
        EXPECT_EQ(shown.deleteButton() != nullptr, row.deletes) << row.kind;
        EXPECT_EQ(shown.saveButton()->text(), row.save);
        EXPECT_EQ(shown.toField() != nullptr, row.hasTo) << row.kind;
        EXPECT_EQ(shown.summaryLabel()->text(), row.summary);
        EXPECT_EQ(shown.width(), TimeEntrySheet::fixedWidth);
        ScreenGrab::grab(shown, QStringLiteral("time-entry-sheet-%1.png").arg(kind));
    }
}

TEST_F(TimeEntrySheetTest, a_problem_turns_the_summary_red_and_stops_saving)
{
    time.tracker->addEntry(time.clock);
    TimeEntrySheet &shown = sheet();
    // To is earlier than From, so it is read as the next day: two hours to midnight plus 1:15
    // makes 3:15 h.
    shown.fromField()->setTime(QTime(22, 0));
    shown.toField()->setTime(QTime(1, 15));
    EXPECT_EQ(shown.summaryLabel()->text(), "3:15 h, ending the next day.");
    EXPECT_TRUE(shown.saveButton()->isEnabled());

    // Equal times are a problem here, not an entry of 0 or 24 hours. The sheet shows the draft's
    // own wording, and the next check rules out that both are empty.
    shown.toField()->setTime(QTime(22, 0));
    EXPECT_EQ(shown.summaryLabel()->text(), time.tracker->editing()->problem());
    EXPECT_FALSE(shown.summaryLabel()->text().isEmpty());
    EXPECT_FALSE(shown.saveButton()->isEnabled());
    EXPECT_NE(shown.summaryLabel()->palette().color(QPalette::WindowText),
        Appearance::secondaryTextColor(shown));
    QTest::keyClick(shown.noteField(), Qt::Key_Return);
    EXPECT_NE(time.tracker->editing(), nullptr) << "Return doesn't save";

    shown.toField()->setTime(QTime(23, 0));
    QTest::keyClicks(shown.noteField(), QStringLiteral("Review"));
    QTest::keyClick(shown.noteField(), Qt::Key_Return);
    time.nextTurn();
    EXPECT_EQ(time.tracker->editing(), nullptr);
    const QList<TimeEntry *> listed = time.tracker->entries(time.clock);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->note(), "Review");
    EXPECT_EQ(listed[0]->duration(time.clock), 3600);
}

TEST_F(TimeEntrySheetTest, the_summary_and_the_saved_times_are_the_stored_ones_after_a_note)
{
    // A timer left running overnight, stopped at 11:00 the next day, seconds and all.
    const QDateTime start = timeAt(4, 9).addSecs(20);
    // The real span is 26:00:25, shown as 26:00. The clock times alone, 09:00 and 11:00, would
    // read as two hours on one day, so the summary has to come from the stored instants while
    // neither time is edited.
    const QDateTime end = timeAt(5, 11).addSecs(45);
    TimeEntry *entry = time.entry(start, end);
    time.nextTurn();
    time.tracker->edit(entry->id());
    TimeEntrySheet &shown = sheet();
    EXPECT_EQ(shown.summaryLabel()->text(), "26:00 h, ending the next day.");

    QTest::keyClicks(shown.noteField(), QStringLiteral("Review"));
    QTest::keyClick(shown.noteField(), Qt::Key_Return);
    time.nextTurn();

    EXPECT_EQ(time.tracker->editing(), nullptr);
    EXPECT_EQ(entry->note(), "Review");
    // Equal to the second: typing a note must not rewrite the times to the whole minutes the
    // fields show.
    EXPECT_EQ(entry->start(), start);
    EXPECT_EQ(entry->end(), end);
}

// The note dictated, set through the accessibility interface, is the entry's once saved.
TEST_F(TimeEntrySheetTest, a_note_set_through_the_accessibility_interface_is_saved)
{
    TimeEntry *entry = time.entry(timeAt(4, 9), timeAt(4, 11));
    time.nextTurn();
    time.tracker->edit(entry->id());
    TimeEntrySheet &shown = sheet();
    QApplication::setActiveWindow(&shown);
    shown.noteField()->setFocus();

    AccessibleText::setTextContents(*shown.noteField(), QStringLiteral("Spoken review"));
    shown.saveButton()->click();
    time.nextTurn();

    EXPECT_EQ(time.tracker->editing(), nullptr);
    EXPECT_EQ(entry->note(), "Spoken review");
}

TEST_F(TimeEntrySheetTest, add_in_the_repeated_hour_proposes_an_hour_that_saves)
{
    // 02:30 in winter time on 25 October; the hour before began at 02:30 in summer time.
    time.clock = QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC);
    // 01:30 UTC is 02:30 at UTC+1, and an hour earlier, 00:30 UTC, is 02:30 at UTC+2. Both fields
    // show the same time, which in an ordinary hour blocks saving; here the draft has to tell the
    // two instants apart.
    time.tracker->addEntry(time.clock);
    TimeEntrySheet &shown = sheet();
    EXPECT_EQ(shown.fromField()->time(), shown.toField()->time());
    EXPECT_EQ(shown.summaryLabel()->text(), "1:00 h.");
    ASSERT_TRUE(shown.saveButton()->isEnabled());

    QTest::keyClick(shown.noteField(), Qt::Key_Return);
    time.nextTurn();

    const QList<TimeEntry *> listed = time.tracker->entries(time.clock);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->start(), time.clock.addSecs(-3600));
    EXPECT_EQ(listed[0]->end(), time.clock);
}

// Times show to the minute, and an entry lasts what the two times on screen say: seconds the
// From field held since the sheet opened (or that a timer's start had) never shorten it.
TEST_F(TimeEntrySheetTest, the_duration_is_what_the_times_shown_say)
{
    struct Row
    {
        const char *name;
        bool stored;
    };
    for (const Row &row : {Row {"a new entry's from as the sheet proposed it", false},
             Row {"a timer's entry with seconds", true}}) {
        SCOPED_TRACE(row.name);
        // The seconds matter: an hour before 17:35:48 is 16:35:48. If they were kept, 16:35:48 to
        // 18:50:00 would be 2:14:12, a minute short of the 2:15 h the fields suggest.
        time.clock = timeAt(3, 17, 35).addSecs(48);
        TimeEntry *entry = nullptr;
        if (row.stored) {
            entry = time.entry(timeAt(3, 16, 35).addSecs(48), timeAt(3, 17, 10).addSecs(5));
            time.nextTurn();
            time.tracker->edit(entry->id());
        } else {
            time.tracker->addEntry(time.clock);
        }
        TimeEntrySheet &shown = sheet();
        ASSERT_EQ(shown.fromField()->time().toString(QStringLiteral("HH:mm")), u"16:35");

        shown.toField()->setTime(QTime(18, 50));

        EXPECT_EQ(shown.summaryLabel()->text(), "2:15 h.");
        shown.saveButton()->click();
        time.nextTurn();
        ASSERT_EQ(time.tracker->editing(), nullptr);
        if (!entry) {
            const QList<TimeEntry *> listed = time.tracker->entries(time.clock);
            ASSERT_EQ(listed.size(), 1);
            entry = listed[0];
        }
        // Editing one time brings the start to the whole minute too, unlike a save where just the
        // note changed, which keeps the seconds.
        EXPECT_EQ(entry->start(), timeAt(3, 16, 35));
        EXPECT_EQ(entry->end(), timeAt(3, 18, 50));
        // Leaves no entry behind for another row, since a new entry is found by expecting exactly
        // one in the list.
        time.context()->deleteObject(entry);
        time.nextTurn();
    }
}

TEST_F(TimeEntrySheetTest, times_typed_over_the_clock_changes_read_as_the_clock_went)
{
    struct Row
    {
        const char *name;
        QDate day;
        QTime from;
        QTime to;
        const char *summary;
    };
    // Berlin, 2026: 02:00 skips to 03:00 on 29 March; 03:00 goes back to 02:00 on 25 October.
    const Row rows[] = {
        {"into the skipped hour", QDate(2026, 3, 29), QTime(1, 30), QTime(3, 30), "1:00 h."},
        {"before the skipped hour", QDate(2026, 3, 29), QTime(3, 30), QTime(1, 30),
            "22:00 h, ending the next day."},
        {"back in the repeated hour", QDate(2026, 10, 25), QTime(2, 50), QTime(2, 10), "0:20 h."},
        {"after the repeated hour", QDate(2026, 10, 25), QTime(2, 50), QTime(3, 10), "1:20 h."},
        {"before the repeated hour", QDate(2026, 10, 25), QTime(2, 50), QTime(1, 50),
            "24:00 h, ending the next day."},
    };
    // A From of 02:50 in the repeated hour is the first one, at UTC+2. To 02:10 is then the second
    // 02:10: 10 minutes to the change and 10 after it. To 03:10 takes in the whole repeated hour,
    // 10 + 60 + 10 minutes. To 01:50 is the next day, 23 hours by the clock plus the repeated one.
    // In March, 01:30 to 03:30 loses the skipped hour.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        time.tracker->addEntry(time.clock);
        TimeEntrySheet &shown = sheet();

        shown.dateField()->setDate(row.day);
        shown.fromField()->setTime(row.from);
        shown.toField()->setTime(row.to);

        EXPECT_EQ(shown.summaryLabel()->text(), row.summary);
        EXPECT_TRUE(shown.saveButton()->isEnabled());
    }
}

TEST_F(TimeEntrySheetTest, pickers_are_independent_and_delete_and_cancel_close)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Project *site = time.project(QStringLiteral("Site"));
    TimeEntry *entry = time.entry(timeAt(3, 9), timeAt(3, 10), acme, site);
    time.nextTurn();
    time.tracker->edit(entry->id());
    TimeEntrySheet &shown = sheet();
    EXPECT_EQ(shown.clientPicker()->currentText(), "Acme");
    EXPECT_EQ(shown.projectPicker()->currentText(), "Site");

    shown.clientPicker()->setCurrentIndex(0);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test sends it itself.
    emit shown.clientPicker()->activated(0);
    TimeEntryDraft *draft = time.tracker->editing();
    EXPECT_EQ(draft->client(), nullptr);
    EXPECT_EQ(draft->project(), site) << "No Client keeps the project";

    QTest::keyClick(&shown, Qt::Key_Escape);
    EXPECT_EQ(time.tracker->editing(), nullptr);
    EXPECT_EQ(entry->client(), acme) << "Cancel writes nothing";

    time.tracker->edit(entry->id());
    // Builds a second sheet over a fresh draft and destroys the first, so `shown` is no longer
    // valid from here on.
    sheet().deleteButton()->click();
    time.nextTurn();
    EXPECT_EQ(time.tracker->editing(), nullptr);
    EXPECT_TRUE(time.tracker->entries(time.clock).isEmpty());
}
