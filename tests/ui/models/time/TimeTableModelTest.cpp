#include "ui/models/time/TimeTableModel.h"

#include "core/model/Business.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/FailingStore.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/time/TimeTracker.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A library that can't be read any more (damaged, or locked by another program) keeps the
// listed time on screen: an empty list would read as lost work.
TEST(TimeTableModel, a_read_that_fails_keeps_the_listed_entries)
{
    FailingStore failing;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), berlin);
    auto *business = failing.context()->insertNew<Business>();
    for (int hour : {8, 10}) {
        auto *entry = failing.context()->insertNew<TimeEntry>();
        entry->setStart(now.addSecs(-3600 * (12 - hour)).toUTC());
        entry->setEnd(now.addSecs(-3600 * (11 - hour)).toUTC());
    }
    failing.context()->save();
    TimeTracker tracker(failing.context(), business, [now] { return now.toUTC(); },
        DayCalendar(QCalendar(), berlin), std::make_unique<ManualTimer>());
    TimeTableModel model(&tracker, [now] { return now.toUTC(); });
    ASSERT_EQ(model.rowCount(), 2);

    failing.breakTable("TimeEntry");
    model.reload();

    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
