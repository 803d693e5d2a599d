#include "ui/models/time/TimeTableModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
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

// Entries the window keeps while the library can't be read (saves refused) are listed with
// what was read: a new one in its place by start, a deleted one gone.
TEST(TimeTableModel, changes_kept_in_the_window_show_while_the_library_cant_be_read)
{
    FailingStore failing;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), berlin);
    auto *business = failing.context()->insertNew<Business>();
    QList<TimeEntry *> saved;
    for (int hour : {8, 10}) {
        auto *entry = failing.context()->insertNew<TimeEntry>();
        entry->setStart(now.addSecs(-3600 * (12 - hour)).toUTC());
        entry->setEnd(now.addSecs(-3600 * (11 - hour)).toUTC());
        saved.append(entry);
    }
    failing.context()->save();
    TimeTracker tracker(
        failing.context(), business, [now] { return now.toUTC(); },
        DayCalendar(QCalendar(), berlin), std::make_unique<ManualTimer>());
    TimeTableModel model(&tracker, [now] { return now.toUTC(); });
    failing.breakTable("TimeEntry");

    auto *kept = failing.context()->insertNew<TimeEntry>();
    kept->setStart(now.addSecs(-3600 * 3).toUTC());
    kept->setEnd(now.addSecs(-3600 * 2).toUTC());
    failing.context()->deleteObject(saved.first());
    failing.context()->processPendingChanges();
    model.reload();

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.uuid(0), saved.last()->uuid());
    EXPECT_EQ(model.uuid(1), kept->uuid());
}

// The client's cell shows the project under the name; a reader hears both, and a
// right-to-left name keeps its place beside the other words.
TEST(TimeTableModel, a_reader_hears_the_client_and_project_of_a_row)
{
    FailingStore store;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), berlin);
    Context *context = store.context();
    auto *business = context->insertNew<Business>();
    auto *client = context->insertNew<Client>();
    client->setName(u"סטודיו עיצוב"_qs);
    auto *project = context->insertNew<Project>();
    project->setName(QStringLiteral("Website"));
    auto *entry = context->insertNew<TimeEntry>();
    entry->setStart(now.addSecs(-7200).toUTC());
    entry->setEnd(now.addSecs(-3600).toUTC());
    entry->setClient(client);
    entry->setProject(project);
    entry->setNote(u"עיצוב"_qs);
    context->save();
    TimeTracker tracker(context, business, [now] { return now.toUTC(); },
        DayCalendar(QCalendar(), berlin), std::make_unique<ManualTimer>());
    TimeTableModel model(&tracker, [now] { return now.toUTC(); });
    ASSERT_EQ(model.rowCount(), 1);

    EXPECT_EQ(model.index(0, TimeTableModel::client).data(Qt::AccessibleTextRole).toString(),
        u"\u2068סטודיו עיצוב\u2069, Website"_qs);
    EXPECT_EQ(model.index(0, TimeTableModel::note).data(Qt::AccessibleTextRole).toString(),
        u"\u2068עיצוב\u2069"_qs);
    EXPECT_EQ(model.index(0, TimeTableModel::client).data(Qt::DisplayRole).toString(),
        u"סטודיו עיצוב"_qs);
}

} // namespace
