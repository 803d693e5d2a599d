/*
 * Tests what the speed checks rest on: the 5000 invoices made as load, the recognition of a
 * filtered list's count, and the text for a duration. LoadInvoices gives each test its own
 * in-memory store and a Berlin calendar, and the date tests pass a fixed moment, so neither the
 * machine's clock nor its zone matters. Invoice i is expected i % 700 calendar days before that
 * moment.
 */
#include "app/selfcheck/SelfCheckSpeed.h"

#include "core/documents/DayCalendar.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A zone with clock changes, so that the calendar has days of 23 and 25 hours to count across.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

QDateTime berlinTime(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), berlin);
}

class LoadInvoices : public ::testing::Test
{
protected:
    QList<Document *> make(const QDateTime &now)
    {
        return SelfCheck::makeLoadInvoices(store.viewContext(), nullptr, now, calendar);
    }

    Store store {DataModel::model(), Store::Location::inMemory()};
    DayCalendar calendar {QCalendar(), berlin};
};

TEST_F(LoadInvoices, are_five_thousand_over_700_days_a_third_of_them_sent)
{
    const QDateTime now = berlinTime(2026, 12, 15, 14);
    const QList<Document *> made = make(now);

    ASSERT_EQ(made.size(), 5000);
    EXPECT_EQ(made.first()->number(), QStringLiteral("LOAD-00000"));
    EXPECT_EQ(made.last()->number(), QStringLiteral("LOAD-04999"));
    qsizetype sent = 0;
    // A sorted map, so its first and last keys are the smallest and largest distance in days.
    QMap<qint64, int> perDaysBack;
    for (qsizetype i = 0; i < made.size(); ++i) {
        const Document *invoice = made[i];
        if (invoice->status() == DocumentStatus::sent) {
            ++sent;
            EXPECT_EQ(invoice->sentAt(), now) << i;
            EXPECT_EQ(i % 3, 0) << i;
        }
        ASSERT_TRUE(invoice->issueDate()) << i;
        // Both moments are reduced to calendar days first, so the hour of now doesn't shift the
        // distance.
        ++perDaysBack[calendar.day(*invoice->issueDate()).daysTo(calendar.day(now))];
        EXPECT_EQ(invoice->kind(), DocumentKind::invoice);
        EXPECT_EQ(invoice->currencyCode(), QStringLiteral("EUR"));
        // Each total differs by its index, from 10000 for the first to 14999 for the last.
        EXPECT_EQ(invoice->cachedTotalMinorUnits(), 10000 + i);
        const QList<LineItem *> lines = invoice->sortedItems();
        ASSERT_EQ(lines.size(), 1) << i;
        EXPECT_EQ(lines.first()->title(), QStringLiteral("Line ") + QString::number(i));
    }
    // The multiples of 3 from 0 to 4998 are 1667.
    EXPECT_EQ(sent, 1667);
    ASSERT_EQ(perDaysBack.size(), 700);
    EXPECT_EQ(perDaysBack.firstKey(), 0);
    EXPECT_EQ(perDaysBack.lastKey(), 699);
    // 5000 is seven full rounds of 700 plus 100, so distances 0 to 99 get an eighth invoice and
    // the others have seven.
    for (auto day = perDaysBack.cbegin(); day != perDaysBack.cend(); ++day)
        EXPECT_EQ(day.value(), day.key() < 100 ? 8 : 7) << day.key() << " days back";
}

// Each case: the invoice `index` lands on `day`, a whole calendar day back however long the
// days between were.
TEST_F(LoadInvoices, count_calendar_days_back_across_new_year_and_clock_changes)
{
    // Taking 24 hours off midnight on 30 March 2026 would give 23:00 on the 28th, since the 29th
    // has only 23 hours. In autumn it would give 01:00 on the 25th, the right day but not its
    // start. Index 2100 is three rounds of 700 and so falls on the day itself.
    const struct
    {
        const char *name;
        QDateTime now;
        int index;
        QDate day;
    } cases[] {
        {"new year's day", berlinTime(2027, 1, 1, 9), 2100, QDate(2027, 1, 1)},
        {"the day before new year", berlinTime(2027, 1, 1, 9), 1, QDate(2026, 12, 31)},
        {"the spring change", berlinTime(2026, 3, 30, 0), 1, QDate(2026, 3, 29)},
        {"across the spring change", berlinTime(2026, 3, 30, 0), 2, QDate(2026, 3, 28)},
        {"across the autumn change", berlinTime(2026, 10, 26, 0), 1, QDate(2026, 10, 25)},
        {"before the autumn change", berlinTime(2026, 10, 26, 0), 2, QDate(2026, 10, 24)},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        const QList<Document *> made = make(one.now);
        ASSERT_EQ(made.size(), 5000);
        const std::optional<QDateTime> issued = made[one.index]->issueDate();
        ASSERT_TRUE(issued);
        EXPECT_EQ(calendar.day(*issued), one.day);
        EXPECT_EQ(*issued, calendar.startOfDay(one.day));
        // Undone only after the last use of the row's invoices, which belong to this context; the
        // next row makes its own 5000.
        store.viewContext()->rollback();
    }
}

TEST_F(LoadInvoices, on_new_years_day_the_sent_ones_of_that_day_are_0_2100_and_4200)
{
    const QDateTime now = berlinTime(2027, 1, 1, 9);
    const QList<Document *> made = make(now);

    QList<int> sentToday;
    for (int i = 0; i < made.size(); ++i) {
        if (made[i]->status() == DocumentStatus::sent
            && calendar.day(*made[i]->issueDate()) == QDate(2027, 1, 1))
            sentToday.append(i);
    }
    // Today's invoices are the multiples of 700 and the sent ones the multiples of 3, so both
    // together are the multiples of 2100.
    EXPECT_EQ(sentToday, (QList<int> {0, 2100, 4200}));
}

TEST_F(LoadInvoices, without_a_context_none_are_made)
{
    EXPECT_TRUE(SelfCheck::makeLoadInvoices(nullptr, nullptr, QDateTime::currentDateTimeUtc(),
        calendar).isEmpty());
}

// The filter's wait looks for the list's count alone: a label that merely holds " of " must
// not end it before the list has filtered.
TEST(FilteredCountWait, is_met_by_the_lists_count_only)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("2 of 3 steps")));
    auto *subtitle = new QLabel(QStringLiteral("5000 invoices"));
    layout->addWidget(subtitle);
    window.show();

    EXPECT_FALSE(SelfCheck::showsFilteredCount(&window));
    // The whole text has to be digits, " of " and digits. Words before or after, or a missing
    // second number, rule it out, while zero matches still count, so a filter that finds nothing
    // can end the wait too.
    const struct
    {
        const char *text;
        bool counts;
    } cases[] {
        {"12 of 5000", true},
        {"0 of 5000", true},
        {"Page 1 of 2", false},
        {"12 of 5000 invoices", false},
        {"12 of ", false},
        {"twelve of 5000", false},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.text);
        subtitle->setText(QString::fromUtf8(one.text));
        EXPECT_EQ(SelfCheck::showsFilteredCount(&window), one.counts);
    }
    subtitle->hide();
    EXPECT_FALSE(SelfCheck::showsFilteredCount(&window)) << "hidden texts don't count";
}

TEST(SpeedDetail, is_seconds_with_three_decimals)
{
    EXPECT_EQ(SelfCheck::secondsText(std::chrono::milliseconds(1234)),
        QStringLiteral("1.234 seconds"));
    // 5,000,400 microseconds are 5.0004 seconds; what lies beyond the third decimal is dropped,
    // and the zeros stay.
    EXPECT_EQ(SelfCheck::secondsText(std::chrono::microseconds(5000400)),
        QStringLiteral("5.000 seconds"));
}

} // namespace
