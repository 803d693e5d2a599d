/*
 * Tests how the repeat settings are kept on a document record and read back as one schedule value.
 * The setters write to the record without saving it, so the tests save where they need a clean
 * starting point and then use hasChanges to see whether a call touched anything.
 */
#include "core/documents/RecurringTemplate.h"

#include "core/model/Document.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <limits>

class RecurringTemplateTest : public ::testing::Test
{
protected:
    // Must stay above `document`: members are initialised in the order they are declared, and the
    // next one already uses this store.
    DocumentStore store;
    Document *document = store.context()->insertNew<Document>();
};

TEST_F(RecurringTemplateTest, new_template_reads_as_monthly_without_end_or_period)
{
    const RecurringSchedule schedule = RecurringTemplate::schedule(*document);

    EXPECT_EQ(schedule.recurrence(), Recurrence(RecurrenceUnit::month, 1, 1));
    EXPECT_EQ(schedule.recurrenceEnd(), RecurrenceEnd::never);
    EXPECT_EQ(schedule.billingPeriod(), BillingPeriod::none);
    EXPECT_EQ(schedule.nextIssueDate, std::nullopt);
}

TEST_F(RecurringTemplateTest, writes_round_trip_and_unchanged_values_leave_the_record_clean)
{
    RecurringTemplate::setRecurrence(*document, Recurrence(RecurrenceUnit::quarter, 2, 15));
    RecurringTemplate::setRecurrenceEnd(*document, RecurrenceEnd::onDate);
    RecurringTemplate::setBillingPeriod(*document, BillingPeriod::past);
    store.context()->save();
    // Without a clean record here, the same check further down would prove nothing.
    ASSERT_FALSE(document->hasChanges());

    // Writing the values already held must not mark the record as changed, or saving would store
    // it again for nothing.
    RecurringTemplate::setRecurrence(*document, Recurrence(RecurrenceUnit::quarter, 2, 15));
    RecurringTemplate::setRecurrenceEnd(*document, RecurrenceEnd::onDate);

    EXPECT_FALSE(document->hasChanges());
    const RecurringSchedule schedule = RecurringTemplate::schedule(*document);
    EXPECT_EQ(schedule.recurrence(), Recurrence(RecurrenceUnit::quarter, 2, 15));
    EXPECT_EQ(schedule.recurrenceEnd(), RecurrenceEnd::onDate);
    EXPECT_EQ(schedule.billingPeriod(), BillingPeriod::past);
    // The record holds the interval in 16 bits, so 100000 is cut to 32767. A plain narrowing would
    // wrap it to -31072.
    RecurringTemplate::setRecurrence(*document, Recurrence(RecurrenceUnit::week, 100000, 1));
    EXPECT_EQ(document->recurrenceInterval(), std::numeric_limits<qint16>::max());
}

TEST_F(RecurringTemplateTest, next_issue_date_is_the_start_of_its_day_and_sets_the_anchor)
{
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    // 23:30 UTC on 30 April is 1:30 on 1 May in Berlin.
    const QDateTime chosen(QDate(2025, 4, 30), QTime(23, 30), QTimeZone::utc());

    RecurringTemplate::setNextIssueDate(*document, chosen, calendar);

    // Midnight on 1 May in Berlin, which is 22:00 UTC on 30 April.
    EXPECT_EQ(document->nextIssueDate(),
        QDateTime(QDate(2025, 5, 1), QTime(0, 0), DocumentTesting::berlin()).toUTC());
    // Taken from the Berlin day; the day of the UTC value would have given 30.
    EXPECT_EQ(document->recurrenceAnchorDay(), 1);
}

TEST_F(RecurringTemplateTest, name_is_the_title_without_surrounding_blanks_or_untitled)
{
    // Only spaces and tabs are stripped. The newline row shows that QString::trimmed would not do,
    // as it removes line breaks too.
    const struct
    {
        const char *title;
        const char *name;
    } rows[] = {
        {"Hosting", "Hosting"},
        {" \tHosting  ", "Hosting"},
        {"Web & hosting", "Web & hosting"},
        {"Hosting\n", "Hosting\n"},
        {"", "Untitled Recurring Invoice"},
        {" \t ", "Untitled Recurring Invoice"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        document->setTitle(QString::fromUtf8(row.title));

        EXPECT_EQ(RecurringTemplate::name(*document), QString::fromUtf8(row.name));
    }
}
