/*
 * Checks the texts and sums of a time table: hours, amounts, ranges, days, statuses and the
 * footer. Entries go into an in-memory store, become TimeRow values against a business that bills
 * 80.00 EUR an hour in steps of 15 minutes, and are formatted for a given now, calendar and
 * locale, so the machine's clock and region play no part. Rounding affects the money of stopped
 * entries; the hours shown and the money of a running entry follow the time as it is.
 */
#include "ui/models/time/TimeCells.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QTimeZone kCellsBerlin("Europe/Berlin");

QDateTime cellsAt(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    // Takes a Berlin clock time and returns the instant in UTC. In early March Berlin is at UTC+1,
    // so 12:00 becomes 11:00 UTC, and the range texts have to convert it back through the
    // calendar.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), kCellsBerlin).toUTC();
}

} // namespace

class TimeCellsTest : public ::testing::Test
{
protected:
    TimeCellsTest()
    {
        business->setCurrencyCode(QStringLiteral("EUR"));
        // 8000 minor units are 80.00 EUR an hour, so one 15-minute step is worth 2000.
        business->setHourlyRateMinorUnits(8000);
        business->setTimeRoundingMinutes(15);
    }

    // Returns the stored entry itself, so that a test can still give it an invoice before a row is
    // made from it. An end of nullopt leaves the entry running.
    TimeEntry *record(std::optional<QDateTime> start, std::optional<QDateTime> end,
        bool billable = true, Client *client = nullptr)
    {
        auto *made = store.insert<TimeEntry>();
        made->setStart(start);
        made->setEnd(end);
        made->setIsBillable(billable);
        made->setClient(client);
        return made;
    }

    // The table's row of a new entry.
    TimeRow entry(std::optional<QDateTime> start, std::optional<QDateTime> end,
        bool billable = true, Client *client = nullptr)
    {
        return TimeRow::of(*record(start, end, billable, client), *business);
    }

    Client *client(qint64 rate, const QString &currency)
    {
        auto *made = store.insert<Client>();
        made->setHourlyRateMinorUnits(rate);
        made->setCurrencyCode(currency);
        return made;
    }

    InMemoryStore store;
    // Inserted into the store above, which must therefore be declared first. It exists by the time
    // the constructor's body sets its rate.
    Business *business = store.insert<Business>();
    const DayCalendar calendar {QCalendar(), kCellsBerlin};
    const QLocale us {QLocale::English, QLocale::UnitedStates};
    const QLocale de {QLocale::German, QLocale::Germany};
    QDateTime now = cellsAt(2026, 3, 3, 12);
};

TEST_F(TimeCellsTest, a_stopped_entry_is_billed_rounded_and_shown_unrounded)
{
    const QDateTime start = cellsAt(2026, 3, 3, 9, 5);
    // 4050 seconds are 67.5 minutes. They are shown as 1:07, with the half minute dropped, but
    // billed as 75 minutes: 1.25 × 80.00 is 100.00.
    const TimeRow worked = entry(start, start.addSecs(4050));

    EXPECT_EQ(TimeCells::hours(worked, now), "1:07");
    EXPECT_EQ(TimeCells::minorUnits(worked, *business, now), 10000);
    EXPECT_EQ(TimeCells::amount(worked, *business, now, us), "€100.00");
    // The German format puts a no-break space before the sign; an ordinary space would not compare
    // equal.
    EXPECT_EQ(TimeCells::amount(worked, *business, now, de), QStringLiteral("100,00\u00a0€"));
    EXPECT_EQ(TimeCells::timeRange(worked, calendar, us), "9:05 AM–10:12 AM");
    EXPECT_EQ(TimeCells::timeRange(worked, calendar, de), "09:05–10:12");
    EXPECT_EQ(TimeCells::status(worked, std::nullopt), "Unbilled");

    // Shows that rounding goes up and not to the nearest step, which would be zero for 59 seconds.
    const TimeRow short_ = entry(start, start.addSecs(59));
    EXPECT_EQ(TimeCells::hours(short_, now), "0:00");
    EXPECT_EQ(TimeCells::minorUnits(short_, *business, now), 2000) << "a quarter hour";

    // The range does not say that its end falls on the next day.
    const TimeRow overnight = entry(cellsAt(2026, 3, 3, 22, 30), cellsAt(2026, 3, 4, 1, 15));
    EXPECT_EQ(TimeCells::timeRange(overnight, calendar, us), "10:30 PM–1:15 AM");
}

TEST_F(TimeCellsTest, a_running_entry_counts_its_unrounded_growing_time)
{
    const TimeRow running = entry(cellsAt(2026, 3, 3, 9, 5), std::nullopt);
    now = cellsAt(2026, 3, 3, 9, 35);
    EXPECT_EQ(TimeCells::timeRange(running, calendar, us), "9:05 AM–");
    EXPECT_EQ(TimeCells::hours(running, now), "0:30:00");
    EXPECT_EQ(TimeCells::amount(running, *business, now, us), "€40.00");
    EXPECT_EQ(TimeCells::status(running, std::nullopt), "Running");

    // 30 minutes and 45 seconds are 1845 seconds, and 1845 / 3600 × 80.00 is 41.00. Rounded up to
    // 45 minutes it would have been 60.00.
    now = now.addSecs(45);
    EXPECT_EQ(TimeCells::hours(running, now), "0:30:45");
    EXPECT_EQ(TimeCells::amount(running, *business, now, us), "€41.00");
}

TEST_F(TimeCellsTest, days_states_and_the_fallbacks_of_rate_and_currency)
{
    EXPECT_EQ(TimeCells::day(cellsAt(2026, 3, 3, 9), now, calendar, us), "Tue, Mar 3");
    // The year is added when it differs from the year of now.
    EXPECT_EQ(TimeCells::day(cellsAt(2025, 3, 3, 9), now, calendar, us), "Mon, Mar 3, 2025");
    EXPECT_EQ(TimeCells::day(std::nullopt, now, calendar, us), "");

    const TimeRow unbillable = entry(cellsAt(2026, 3, 3, 9), cellsAt(2026, 3, 3, 10), false);
    // A dash and not a zero: an unbillable entry has no amount, unlike the entry without a start
    // below, which comes to €0.00.
    EXPECT_EQ(TimeCells::amount(unbillable, *business, now, us), "–");
    EXPECT_EQ(TimeCells::status(unbillable, std::nullopt), "Not billable");

    TimeEntry *billedRecord = record(cellsAt(2026, 3, 3, 9), cellsAt(2026, 3, 3, 10));
    // The id alone makes the entry billed. The invoice's number is passed to status() separately,
    // and without it the text is shortened.
    billedRecord->setInvoiceID(QUuid::createUuid());
    const TimeRow billed = TimeRow::of(*billedRecord, *business);
    EXPECT_EQ(TimeCells::status(billed, QStringLiteral("INV-7")), "Billed on INV-7");
    EXPECT_EQ(TimeCells::status(billed, std::nullopt), "Billed") << "the invoice is gone";

    // There is an end but nothing to measure from, so the range is empty and both time and money
    // are zero.
    const TimeRow startless = entry(std::nullopt, cellsAt(2026, 3, 3, 10));
    EXPECT_EQ(TimeCells::timeRange(startless, calendar, us), "");
    EXPECT_EQ(TimeCells::hours(startless, now), "0:00");
    EXPECT_EQ(TimeCells::amount(startless, *business, now, us), "€0.00");

    // A client's rate of 0 and an empty currency count as not set, so one hour costs the 80.00 EUR
    // of the business.
    const TimeRow plain = entry(cellsAt(2026, 3, 3, 9), cellsAt(2026, 3, 3, 10), true, client(0, {}));
    EXPECT_EQ(TimeCells::amount(plain, *business, now, us), "€80.00");
}

TEST_F(TimeCellsTest, the_footer_sums_unbilled_money_by_currency_and_all_the_time)
{
    const QDateTime nine = cellsAt(2026, 3, 3, 9);
    // USD gets one hour at 100.00, which is 10000. EUR gets one hour at the business rate, 8000,
    // and half an hour, 4000, which makes 12000. The billed, unbillable and running entries add no
    // money.
    record(nine, nine.addSecs(3600), true, client(10000, QStringLiteral("USD")));
    record(nine, nine.addSecs(3600), true, client(0, QStringLiteral("EUR")));
    record(nine, nine.addSecs(1800));
    record(nine, nine.addSecs(3600))->setInvoiceID(QUuid::createUuid());
    record(nine, nine.addSecs(3600), false);
    record(cellsAt(2026, 3, 3, 11), std::nullopt);
    const QList<TimeRow> entries = TimeRow::fetch(store.context(), *business);

    const TimeCells::Totals totals = TimeCells::totals(entries, *business, now);

    // The running entry counts from 11:00 to now, 12:00. With four stopped hours and one stopped
    // half hour that makes 5:30.
    EXPECT_EQ(totals.seconds, 4 * 3600 + 1800 + 3600) << "running, billed and unbillable too";
    EXPECT_EQ(totals.unbilled,
        QList<TimeCells::Sum>({{QStringLiteral("EUR"), 12000}, {QStringLiteral("USD"), 10000}}));
    EXPECT_EQ(TimeCells::totalText(totals.seconds), "5:30 h");
    EXPECT_EQ(TimeCells::totals({}, *business, now), TimeCells::Totals());
    EXPECT_EQ(TimeCells::totalText(0), "0:00 h");
}
