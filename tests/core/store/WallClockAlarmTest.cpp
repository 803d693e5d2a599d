#include "core/store/WallClockAlarm.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct MidnightRow
{
    const char *name;
    const char *zone;
    const char *now; // UTC
    const char *next; // UTC
};

const MidnightRow kMidnightRows[] = {
    {"before_spring_forward", "Europe/Berlin", "2026-03-28T22:30:00Z", "2026-03-28T23:00:00Z"},
    {"on_the_short_day", "Europe/Berlin", "2026-03-29T10:00:00Z", "2026-03-29T22:00:00Z"},
    {"before_fall_back", "Europe/Berlin", "2026-10-24T21:30:00Z", "2026-10-24T22:00:00Z"},
    {"on_the_long_day", "Europe/Berlin", "2026-10-25T10:00:00Z", "2026-10-25T23:00:00Z"},
    {"the_last_instant_of_a_day", "Europe/Berlin", "2026-07-01T21:59:59Z", "2026-07-01T22:00:00Z"},
    // Chile moves its clocks at midnight, so that day starts at one o'clock.
    {"a_skipped_midnight", "America/Santiago", "2026-09-05T16:00:00Z", "2026-09-06T04:00:00Z"},
};

class NextMidnight : public ::testing::TestWithParam<MidnightRow>
{ };

TEST_P(NextMidnight, is_the_first_instant_of_the_next_local_day)
{
    const MidnightRow &row = GetParam();
    const QTimeZone zone(row.zone);
    ASSERT_TRUE(zone.isValid());

    const QDateTime next = WallClockAlarm::nextMidnight(
        QDateTime::fromString(QString::fromLatin1(row.now), Qt::ISODate), zone);

    EXPECT_EQ(next, QDateTime::fromString(QString::fromLatin1(row.next), Qt::ISODate))
        << next.toString(Qt::ISODate).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, NextMidnight, ::testing::ValuesIn(kMidnightRows),
    [](const auto &info) { return std::string(info.param.name); });

// The days the alarm sees come from a clock of the test's; the wait is on the real one.
struct FakeDays
{
    QDateTime now = QDateTime::fromString(QStringLiteral("2099-05-04T12:00:00Z"), Qt::ISODate);

    [[nodiscard]] WallClockAlarm::Clock clock()
    {
        return [this] { return now; };
    }
};

TEST(WallClockAlarmTest, a_real_wait_ends_once_and_tells_of_the_new_day)
{
    FakeDays days;
    WallClockAlarm alarm(days.clock(), QTimeZone("Europe/Berlin"));
    QSignalSpy changed(&alarm, &WallClockAlarm::dayChanged);

    alarm.armAt(QDateTime::currentDateTimeUtc().addSecs(1));
    days.now = days.now.addDays(1);
    QDeadlineTimer patience(10s);
    while (changed.isEmpty() && !patience.hasExpired())
        QTest::qWait(10);
    // Armed again for the next midnight of the new day, far ahead.
    QTest::qWait(200);

    EXPECT_EQ(changed.count(), 1);
}

TEST(WallClockAlarmTest, a_set_clock_tells_only_when_the_day_differs)
{
    FakeDays days;
    WallClockAlarm alarm(days.clock(), QTimeZone("Europe/Berlin"));
    QSignalSpy changed(&alarm, &WallClockAlarm::dayChanged);
    alarm.arm();

    days.now = days.now.addSecs(3600);
    alarm.wake();
    EXPECT_EQ(changed.count(), 0);

    days.now = days.now.addDays(-1);
    alarm.wake();
    EXPECT_EQ(changed.count(), 1);
    // The day it told of is now the one remembered.
    alarm.wake();
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
