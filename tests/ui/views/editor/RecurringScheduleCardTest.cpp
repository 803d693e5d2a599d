/*
 * Drives the schedule card through its widgets and checks what reaches the document beneath it,
 * and how stored values come out on the card. The fixture saves a template into an in-memory
 * store, reopens it in a fresh session and lays the card over that session, so a test starts from
 * stored values. Tests then change a widget, let events settle, and read the document as well as
 * the card's labels. The last test goes through DocumentsModel instead, where saving a due
 * template makes an invoice. Dates are counted from the real current day, because the card is
 * given no clock.
 */
#include "ui/views/editor/RecurringScheduleCard.h"

#include "tests/ui/views/editor/EditorTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/documents/RecurringBadge.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/RecurringTemplate.h"
#include "tests/support/ManualTimer.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using SettingsTesting::settle;

namespace {

// Start of the day, in the system calendar, that lies `days` from the current date. Negative
// values lie in the past.
QDateTime daysFromToday(int days)
{
    return DayCalendar::system().startOfDay(QDate::currentDate().addDays(days));
}

// A saved recurring template, shaped by `setup` before saving, open in a fresh session with
// the card over it in a shown window.
class ScheduleCardTest : public ::testing::Test
{
protected:
    ScheduleCardTest()
    {
        m_business = m_store.insert<Business>();
        m_business->setCurrencyCode(QStringLiteral("EUR"));
        m_layout = new QVBoxLayout(&window);
        // open() inserts each card at index 0, so this stretch stays below it and holds the card
        // at the top of the window.
        m_layout->addStretch();
        window.resize(620, 300);
    }

    // Opens a new template in place of the one shown.
    void open(const std::function<void(Document &)> &setup = {})
    {
        // The card was built on the session's raw pointer, so it has to go before the session
        // does. On the first call both are still null and nothing happens here.
        delete card;
        session.reset();
        // A fixed moment for creating the draft. The dates a test depends on are set by `setup`,
        // relative to today.
        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());
        auto draft = DocumentSession::newDocument(
            DocumentKind::recurring, nullptr, m_store.context(), now);
        if (setup)
            setup(*draft->document());
        draft->save();
        // The new session opens on the object found by its ID in the store's context, not on the
        // draft's own, since the draft session ends with this function.
        auto *saved = static_cast<Document *>(
            m_store.context()->existingObject(draft->document()->objectID()));
        session = DocumentSession::openingDocument(*saved);
        card = new RecurringScheduleCard(session.get());
        m_layout->insertWidget(0, card);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }

    [[nodiscard]] Document *document() const { return session->document(); }
    // Pending changes are processed first, so that an edit made just before the call is taken into
    // account.
    [[nodiscard]] bool clean() const
    {
        session->context()->processPendingChanges();
        return !session->hasChanges();
    }
    // Picks an item as a user would. setCurrentIndex() does not emit activated(), which Qt keeps
    // for choices made by the user, so it is emitted by hand. It is also emitted when `index` is
    // already the current one, and the test of repeated choices needs that.
    void choose(QComboBox *picker, int index)
    {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        settle();
    }

    InMemoryStore m_store;
    Business *m_business = nullptr;
    QWidget window;
    QVBoxLayout *m_layout = nullptr;
    // The window owns the card once it is in the layout. The pointer turns null when the card is
    // deleted.
    QPointer<RecurringScheduleCard> card;
    std::unique_ptr<DocumentSession> session;
};

} // namespace

TEST(RecurringScheduleCardSummary, names_the_state_and_what_was_made)
{
    RecurringSchedule schedule;
    // Only the day is set, so the expected "Every month" comes from the default unit and interval.
    // When paused or ended, the state's word takes the place of the rhythm and the count stays.
    schedule.recurrenceAnchorDay = 5;
    EXPECT_EQ(RecurringScheduleCard::summary(schedule, RecurringState::active),
        QStringLiteral("Every month on the 5th \u00B7 None made yet"));
    schedule.recurrenceCount = 3;
    EXPECT_EQ(RecurringScheduleCard::summary(schedule, RecurringState::paused),
        QStringLiteral("Paused \u00B7 3 made so far"));
    EXPECT_EQ(RecurringScheduleCard::summary(schedule, RecurringState::ended),
        QStringLiteral("Ended \u00B7 3 made so far"));
}

TEST_F(ScheduleCardTest, without_a_next_date_shows_today_as_ended_and_stays_clean)
{
    open([](Document &document) { document.setNextIssueDate(std::nullopt); });

    // Today is only what the field displays. Building the card must not write it into the
    // document, or merely opening a template would leave unsaved changes.
    EXPECT_EQ(card->nextDateField()->date(), QDate::currentDate());
    EXPECT_FALSE(card->dueNote()->isVisible());
    EXPECT_EQ(card->badge()->text(), QStringLiteral("Ended"));
    EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("Ended \u00B7 None made yet"));
    EXPECT_FALSE(document()->nextIssueDate());
    EXPECT_TRUE(clean());
}

TEST_F(ScheduleCardTest, the_due_note_shows_only_for_an_active_template_due_today_or_earlier)
{
    struct Case
    {
        // Distance of the next issue date from today: 0 and -3 are due, 1 is not yet.
        int days;
        bool paused;
        bool shown;
    };
    // The last case is due today as well, but paused, so it separates the two conditions for the
    // note.
    for (const Case &c : {Case {0, false, true}, Case {-3, false, true}, Case {1, false, false},
             Case {0, true, false}}) {
        SCOPED_TRACE(c.days);
        open([&c](Document &document) {
            document.setNextIssueDate(daysFromToday(c.days));
            document.setIsPaused(c.paused);
        });
        EXPECT_EQ(card->dueNote()->isVisible(), c.shown);
        EXPECT_EQ(
            card->badge()->text(), c.paused ? QStringLiteral("Paused") : QStringLiteral("Active"));
    }
}

TEST_F(ScheduleCardTest, steppers_keep_their_bounds_and_words_follow_the_count)
{
    open([](Document &document) { document.setNextIssueDate(daysFromToday(5)); });
    EXPECT_EQ(card->unitPicker()->currentText(), QStringLiteral("month"));
    EXPECT_EQ(card->intervalBox()->minimum(), 1);
    EXPECT_EQ(card->intervalBox()->maximum(), 52);

    // At an interval of 2 the whole list turns plural, not just the chosen item, so index 0 reads
    // "weeks" too.
    card->intervalBox()->setValue(2);
    settle();
    EXPECT_EQ(document()->recurrenceInterval(), 2);
    EXPECT_EQ(card->unitPicker()->currentText(), QStringLiteral("months"));
    EXPECT_EQ(card->unitPicker()->itemText(0), QStringLiteral("weeks"));
    // 99 lies above the maximum of 52. The box limits it, and the document gets 52 rather than the
    // typed number.
    card->intervalBox()->setValue(99);
    settle();
    EXPECT_EQ(document()->recurrenceInterval(), 52);

    // Index 1 ends the schedule after a count. It is stored as raw value 1 and brings up the count
    // box, while the date field stays hidden.
    choose(card->endPicker(), 1);
    EXPECT_EQ(document()->recurrenceEndRaw(), 1);
    EXPECT_TRUE(card->endCountBox()->isVisible());
    EXPECT_FALSE(card->endDateField()->isVisible());
    EXPECT_EQ(card->endCountBox()->maximum(), 999);
    card->endCountBox()->setValue(1);
    settle();
    EXPECT_EQ(card->endCountBox()->text(), QStringLiteral("1 invoice"));
    card->endCountBox()->setValue(2);
    settle();
    EXPECT_EQ(document()->recurrenceEndCount(), 2);
    EXPECT_EQ(card->endCountBox()->text(), QStringLiteral("2 invoices"));
    // 0 lies below the smallest count, so the value stops at 1 and the document goes from 2 to 1.
    card->endCountBox()->setValue(0);
    settle();
    EXPECT_EQ(document()->recurrenceEndCount(), 1);
    SettingsTesting::grab(window, QStringLiteral("schedule-card"));
}

TEST_F(ScheduleCardTest, choosing_on_copies_the_next_date_or_leaves_both_empty)
{
    open([](Document &document) { document.setNextIssueDate(daysFromToday(10)); });
    // Index 2 ends the schedule on a date. The end date starts as a copy of the next issue date,
    // ten days ahead.
    choose(card->endPicker(), 2);
    EXPECT_EQ(document()->recurrenceEndDate(), document()->nextIssueDate());
    EXPECT_TRUE(card->endDateField()->isVisible());
    EXPECT_EQ(card->endDateField()->date(), QDate::currentDate().addDays(10));

    // With no next date there is nothing to copy. The choice is still stored as 2, both dates stay
    // empty, and the field merely displays today.
    open([](Document &document) { document.setNextIssueDate(std::nullopt); });
    choose(card->endPicker(), 2);
    EXPECT_EQ(document()->recurrenceEndRaw(), 2);
    EXPECT_FALSE(document()->recurrenceEndDate());
    EXPECT_FALSE(document()->nextIssueDate());
    EXPECT_EQ(card->endDateField()->date(), QDate::currentDate());
}

TEST_F(ScheduleCardTest, a_stored_date_end_without_date_opens_clean_and_same_choices_add_nothing)
{
    open([](Document &document) {
        document.setNextIssueDate(daysFromToday(4));
        document.setRecurrenceEndRaw(2);
    });
    // The field falls back to the next issue date, four days ahead, while the document's own end
    // date stays unset.
    EXPECT_EQ(card->endDateField()->date(), QDate::currentDate().addDays(4));
    EXPECT_FALSE(document()->recurrenceEndDate());

    // Each of these picks what is already in effect. The card must compare before it writes; above
    // all, choosing the date end again must not copy the next date into the empty end date.
    choose(card->endPicker(), 2);
    choose(card->sentPicker(), 0);
    choose(card->periodPicker(), 0);
    choose(card->unitPicker(), 1);
    EXPECT_TRUE(clean());

    // A real change turns clean() false, which shows that the check above can fail.
    choose(card->sentPicker(), 1);
    EXPECT_TRUE(document()->recurringCreatesSent());
    EXPECT_FALSE(clean());
}

TEST_F(ScheduleCardTest, picking_the_31st_anchors_the_schedule_and_a_bad_unit_reads_as_month)
{
    open([](Document &document) {
        document.setNextIssueDate(daysFromToday(40));
        // 9 stands for no unit the card offers, so the picker falls back to month.
        document.setRecurrenceUnitRaw(9);
    });
    EXPECT_EQ(card->unitPicker()->currentText(), QStringLiteral("month"));

    // The day of the picked date becomes the anchor, here 31, and the summary is worded from it.
    card->nextDateField()->setDate(QDate(2031, 1, 31));
    settle();
    EXPECT_EQ(document()->recurrenceAnchorDay(), 31);
    EXPECT_EQ(card->summaryLabel()->text(),
        QStringLiteral("Every month on the 31st \u00B7 None made yet"));

    // After this edit the stray unit 9 has given way to 1, the value for month, and the anchor of
    // 31 has survived the change of interval.
    card->intervalBox()->setValue(3);
    settle();
    EXPECT_EQ(document()->recurrenceUnitRaw(), 1);
    EXPECT_EQ(document()->recurrenceInterval(), 3);
    EXPECT_EQ(document()->recurrenceAnchorDay(), 31);
}

TEST_F(ScheduleCardTest, the_save_that_makes_the_due_invoice_shows_the_next_date)
{
    const DayCalendar calendar = DayCalendar::system();
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "today typed into the field, saved with it focused" : "saved due");
        // The model's clock stands twelve hours into the current day, because model and card must
        // agree on which day is today.
        DocumentsModel documents(m_store.context(), m_business, nullptr,
            [] { return daysFromToday(0).addSecs(12 * 3600); }, calendar,
            std::make_unique<ManualTimer>());
        Document *document = documents.newDocument(DocumentKind::recurring)->document();
        document->sortedItems().first()->setUnitPriceMinorUnits(5000);
        RecurringTemplate::setRecurrence(
            *document, Recurrence(RecurrenceUnit::month, 1, QDate::currentDate().day()));
        // The typed case starts three days ahead, so the template only becomes due through the
        // date entered in the field below.
        RecurringTemplate::setNextIssueDate(*document, daysFromToday(typed ? 3 : 0), calendar);
        // Declared after `documents`, so the card is destroyed before the model whose session it
        // points to. Deleting it also takes it out of the window before the next round.
        const std::unique_ptr<RecurringScheduleCard> shown(
            new RecurringScheduleCard(documents.session()));
        m_layout->insertWidget(0, shown.get());
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
        if (typed) {
            shown->nextDateField()->setFocus();
            shown->nextDateField()->setDate(QDate::currentDate());
            settle();
            // The field must still have focus at the save. That is the case in which a card could
            // hold on to the typed date instead of showing the new one.
            ASSERT_TRUE(shown->nextDateField()->hasFocus());
        }

        ASSERT_TRUE(documents.save());
        settle();

        ASSERT_EQ(documents.madeByRecurring().size(), 1);
        // Making the invoice moves the template on, so its next date now lies after today and the
        // card has to show it without being rebuilt.
        const QDate next = calendar.day(*document->nextIssueDate());
        EXPECT_GT(next, QDate::currentDate());
        EXPECT_EQ(shown->nextDateField()->date(), next);
        EXPECT_TRUE(shown->summaryLabel()->text().endsWith(QStringLiteral("1 made so far")))
            << shown->summaryLabel()->text().toStdString();
    }
}
