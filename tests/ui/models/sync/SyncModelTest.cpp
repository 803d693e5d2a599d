/*
 * Drives SyncModel through its whole life: off, waiting for a relaunch, starting, syncing, up to
 * date and failed, with the settings it writes on the way. Each test builds its own Sync fixture,
 * which replaces the static availability check and the static relaunch, so that answers are set by
 * the test and relaunches are counted instead of carried out. Starting settings go in before
 * make() builds the model. Coroutines are run to their end with QCoro::waitFor. Sync events are
 * mostly handed to receive() directly; one test connects a real SyncEngine instead.
 */
#include "ui/models/sync/SyncModel.h"

#include "core/backup/Backups.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/sync/SyncEngine.h"
#include "tests/support/ManualTimer.h"
#include "tests/ui/models/sync/SyncTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace {

using namespace SyncTesting;
using Message = SyncModel::Message;

// The same text is expected twice over: as the reason inside the unavailable state, and as the
// body of the message when turning on is refused.
const QString kNoFolder = QStringLiteral("Choose a sync folder to sync.");

void confirm(SyncModel &model)
{
    // Blocks until the change has finished, backup and save included, so that the checks after it
    // see the final state.
    QCoro::waitFor(model.confirmChange());
}

TEST(SyncModel, without_settings_it_is_off_and_a_restore_turns_it_off_once)
{
    Sync sync;
    SyncModel &model = sync.make();
    EXPECT_FALSE(model.wantsSync());
    EXPECT_EQ(model.state(), SyncState::off());
    EXPECT_FALSE(model.hasCheckedAvailability());
    EXPECT_EQ(model.folderPath(), std::nullopt);
    EXPECT_EQ(model.folderDescription(), "No folder chosen");
    EXPECT_FALSE(SyncModel::takeTurnedOffForRestore(sync.library.settings));

    QSettings &settings = sync.library.settings;
    settings.setValue("iCloudSyncEnabled", true);
    settings.setValue("iCloudLastSynced", "2026-03-01T10:00:00.000Z");
    EXPECT_TRUE(SyncModel::wantsSync(settings));
    // Works on the settings alone, without a model. The last synced date has to go too, because a
    // stored date makes an active launch start out as up to date.
    SyncModel::turnOffForRestore(settings);
    EXPECT_FALSE(SyncModel::wantsSync(settings));
    EXPECT_FALSE(settings.contains("iCloudLastSynced"));
    // The first take returns the flag and clears it, so the second one finds nothing.
    EXPECT_TRUE(SyncModel::takeTurnedOffForRestore(settings));
    EXPECT_FALSE(SyncModel::takeTurnedOffForRestore(settings));
}

TEST(SyncModel, the_state_follows_the_switch_the_launch_and_the_folder)
{
    // wanted is the stored switch and active says whether this launch runs the engine. The two
    // differ between a change of the switch and the next launch.
    struct Case
    {
        const char *name;
        bool wanted;
        bool active;
        std::optional<SyncAvailability> checked; // nothing: not checked yet
        SyncState state;
    };
    const QString restart = QStringLiteral("Restart Quillmoor to start syncing.");
    // Dereferenced without a check, so unknown must have a problem text. A launch without the
    // engine shows this same text when nothing has been checked yet.
    const QString unknown = *problem(SyncAvailability::unknown);
    // The rows fix which reason wins. A switch that is off beats an active engine and a good
    // folder. Without the engine, a folder problem comes before the restart hint. With the engine
    // running, a missing folder is still reported, but an unknown or unchecked one counts as
    // starting.
    const Case cases[] = {
        {"off", false, true, SyncAvailability::available, SyncState::off()},
        {"on, next launch, folder fine", true, false, SyncAvailability::available,
            SyncState::unavailable(restart)},
        {"on, next launch, no folder", true, false, SyncAvailability::noAccount,
            SyncState::unavailable(kNoFolder)},
        {"on, next launch, unchecked", true, false, std::nullopt,
            SyncState::unavailable(unknown)},
        {"running, no folder", true, true, SyncAvailability::noAccount,
            SyncState::unavailable(kNoFolder)},
        {"running, unknown", true, true, SyncAvailability::unknown, SyncState::starting()},
        {"running, unchecked", true, true, std::nullopt, SyncState::starting()},
        {"running, fine", true, true, SyncAvailability::available, SyncState::starting()},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Built and destroyed once per row, so the static hooks are put back before the next row
        // saves and replaces them.
        Sync sync;
        sync.library.settings.setValue("iCloudSyncEnabled", each.wanted);
        SyncModel &model = sync.make(each.active);
        // make() is called without watching here, so nothing is checked unless this runs. Skipping
        // it gives the unchecked rows their state.
        if (each.checked) {
            sync.hook.answer = *each.checked;
            QCoro::waitFor(model.refreshAvailability());
        }
        EXPECT_EQ(model.state(), each.state);
    }

    // The last date of an earlier launch shows until a run says more.
    Sync sync;
    // With the date 2026-03-01 10:00 UTC in the settings, the same active launch that was starting
    // in the table above is up to date as of at(1, 10).
    sync.library.settings.setValue("iCloudSyncEnabled", true);
    sync.library.settings.setValue("iCloudLastSynced", "2026-03-01T10:00:00.000Z");
    EXPECT_EQ(sync.make(true).state(), SyncState::upToDate(at(1, 10)));
}

TEST(SyncModel, a_request_asks_first_or_says_why_it_cannot)
{
    {
        SCOPED_TRACE("the position it has");
        Sync sync;
        SyncModel &model = sync.make();
        // Asks for off while off, and after the switch is set directly, for on while on. Neither
        // leaves anything to confirm or explain.
        model.request(false);
        model.setWantsSync(true);
        model.request(true);
        EXPECT_EQ(model.pendingChange(), std::nullopt);
        EXPECT_EQ(model.message(), std::nullopt);
    }
    {
        SCOPED_TRACE("before the first check");
        Sync sync;
        SyncModel &model = sync.make();
        // An availability that is not known yet does not refuse the request; it goes on to the
        // confirmation.
        model.request(true);
        EXPECT_EQ(model.pendingChange(), true);
    }
    {
        SCOPED_TRACE("no folder");
        Sync sync;
        // Set before make(), because a watching model asks for the answer while it is being built.
        sync.hook.answer = SyncAvailability::noAccount;
        SyncModel &model = sync.make(false, true);
        EXPECT_TRUE(model.hasCheckedAvailability()) << "watching checks at once";
        model.request(true);
        EXPECT_EQ(model.message(), (Message {"Can't Sync with Other Computers", kNoFolder}));
        EXPECT_EQ(model.pendingChange(), std::nullopt);
        // Turning off is never refused.
        model.setMessage(std::nullopt);
        // Sets the switch without a request, since a request to turn on has just been refused and
        // turning off needs something to turn off.
        model.setWantsSync(true);
        model.request(false);
        EXPECT_EQ(model.pendingChange(), false);
        EXPECT_EQ(model.message(), std::nullopt);
    }
}

TEST(SyncModel, a_confirmed_change_backs_up_before_turning_on_and_relaunches)
{
    Sync sync;
    SyncModel &model = sync.make();
    const QString backups = sync.library.model->folder();
    // With no pending change a confirmation must have no effect, neither a backup nor a relaunch.
    confirm(model);
    EXPECT_EQ(sync.relaunches.count, 0) << "nothing pending";
    EXPECT_TRUE(Backups::list(backups).isEmpty());

    model.request(true);
    confirm(model);
    EXPECT_EQ(model.pendingChange(), std::nullopt);
    const QList<BackupFile> made = Backups::list(backups);
    // Asserted, because first() below needs an element.
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made.first().isAutomatic);
    EXPECT_TRUE(model.wantsSync());
    EXPECT_EQ(sync.library.settings.value("iCloudSyncEnabled").toBool(), true);
    EXPECT_EQ(sync.relaunches.count, 1);
    EXPECT_EQ(model.message(), std::nullopt);

    // Plays the part of a date left by a run, to show that turning off removes it. The relaunch
    // count then goes from 1 to 2 while the number of backups stays at 1.
    sync.library.settings.setValue("iCloudLastSynced", "2026-03-01T10:00:00.000Z");
    model.request(false);
    confirm(model);
    EXPECT_EQ(Backups::list(backups).size(), 1) << "turning off makes no backup";
    EXPECT_FALSE(model.wantsSync());
    EXPECT_EQ(sync.library.settings.value("iCloudSyncEnabled").toBool(), false);
    EXPECT_FALSE(sync.library.settings.contains("iCloudLastSynced"));
    EXPECT_EQ(sync.relaunches.count, 2);
}

TEST(SyncModel, a_failed_backup_or_save_stops_the_change)
{
    {
        SCOPED_TRACE("the backup");
        Sync sync;
        // A file where the backup folder would be made.
        const QString blocked = sync.library.directory.path() + QStringLiteral("/blocked");
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // No folder can be created below a plain file, so the backup fails here whatever the
        // permissions are.
        sync.library.settings.setValue("backupFolderPath", blocked + QStringLiteral("/Backups"));
        SyncModel &model = sync.make();
        model.request(true);
        confirm(model);

        // Asserted, because the lines below dereference the message.
        ASSERT_TRUE(model.message());
        EXPECT_EQ(model.message()->title, "Sync Wasn't Turned On");
        EXPECT_TRUE(model.message()->text.startsWith("A backup couldn't be made first. "));
        // The fixed opening is 33 characters long with its final space, so more than 40 means that
        // at least 8 characters of a reason follow it.
        EXPECT_GT(model.message()->text.size(), 40) << "with the backup's reason";
        EXPECT_EQ(sync.library.model->message(), std::nullopt) << "one alert only";
        EXPECT_FALSE(model.wantsSync());
        // Asks for the key and not for its value: a change that was stopped must not even write
        // false.
        EXPECT_FALSE(sync.library.settings.contains("iCloudSyncEnabled"));
        EXPECT_EQ(sync.relaunches.count, 0);
    }
    {
        SCOPED_TRACE("the save");
        Sync sync;
        sync.library.settings.setValue("iCloudSyncEnabled", true);
        SyncModel &model = sync.make(true);
        // Leaves an unsaved change in the context, so that the save before the change has
        // something to write and meets the participant below.
        sync.library.store->viewContext()->insertNewObject("Client");
        // Throwing here makes the save fail. The text of the error is expected word for word at
        // the end of the model's message.
        sync.library.store->setSaveParticipant(
            [](const QString &, const auto &) { throw StoreError(QStringLiteral("The disk is full.")); });
        model.request(false);
        confirm(model);

        EXPECT_EQ(model.message(), (Message {"Sync Wasn't Turned Off",
                                       "Your changes couldn't be saved first. The disk is full."}));
        EXPECT_TRUE(model.wantsSync());
        EXPECT_TRUE(sync.library.settings.value("iCloudSyncEnabled").toBool());
        EXPECT_EQ(sync.relaunches.count, 0);
    }
}

TEST(SyncModel, account_changes_make_a_safety_backup_at_most_hourly_while_active)
{
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        Sync sync;
        SyncModel &model = sync.make(active);
        const QString backups = sync.library.model->folder();
        const QDateTime first = at(2);
        QCoro::waitFor(model.accountChanged(first));
        // Exactly 3600 seconds after the first backup still falls within the hour, so no second
        // one is made; at 3601 seconds it is. An active model ends with two backups, an inactive
        // one with none.
        QCoro::waitFor(model.accountChanged(first.addSecs(3600)));
        EXPECT_EQ(Backups::list(backups).size(), active ? 1 : 0);
        QCoro::waitFor(model.accountChanged(first.addSecs(3601)));
        const QList<BackupFile> made = Backups::list(backups);
        EXPECT_EQ(made.size(), active ? 2 : 0);
        for (const BackupFile &file : made)
            EXPECT_FALSE(file.isAutomatic);
        // One check for each of the three account changes, in the inactive model as well: the
        // hourly limit holds back the backup, not the check.
        EXPECT_EQ(sync.hook.calls(), 3) << "checked again every time";
    }
}

TEST(SyncModel, events_keep_the_last_synced_date_written_only_when_it_changes)
{
    Sync sync;
    QSettings &settings = sync.library.settings;
    settings.setValue("iCloudSyncEnabled", true);
    SyncModel &model = sync.make(true);
    // None of these three may set the date: an import that has only started, an import that
    // failed, and a setup that succeeded.
    model.receive(started(1));
    model.receive(ended(started(2), at(3), false, SyncError(SyncError::Kind::diskFull)));
    model.receive(ended(started(3, SyncEvent::Kind::setup), at(3), true));
    EXPECT_FALSE(settings.contains("iCloudLastSynced"));

    // Finishes the import opened above, since started(1) builds the same id each time. Its end,
    // 08:30 UTC on 4 March, is stored as ISO text with milliseconds.
    model.receive(ended(started(1), at(4, 8, 30), true));
    EXPECT_EQ(settings.value("iCloudLastSynced").toString(), "2026-03-04T08:30:00.000Z");
    // A marker that no date could produce. If the next events wrote the key again, even with an
    // unchanged date, the marker would be gone.
    settings.setValue("iCloudLastSynced", "untouched");
    model.receive(started(4, SyncEvent::Kind::exportChanges));
    model.receive(ended(started(4, SyncEvent::Kind::exportChanges), at(5), false,
        SyncError(SyncError::Kind::diskFull)));
    EXPECT_EQ(settings.value("iCloudLastSynced").toString(), "untouched");
    // The failed export decides the state, although the import before it succeeded and its date is
    // kept.
    EXPECT_EQ(model.state().kind(), SyncState::Kind::failed);

    // A later launch starts from the stored date.
    model.receive(ended(started(5), at(6), true));
    // Declared after the first fixture and so destroyed before it, which puts the static hooks
    // back in reverse order. The stored date is carried over by hand; by now it is the end of
    // import 5, not the marker.
    Sync later;
    later.library.settings.setValue("iCloudSyncEnabled", true);
    later.library.settings.setValue("iCloudLastSynced", settings.value("iCloudLastSynced"));
    EXPECT_EQ(later.make(true).tracker().lastSynced(), at(6));
}

TEST(SyncModel, a_simulated_run_goes_from_syncing_to_up_to_date)
{
    Sync sync;
    sync.library.settings.setValue("iCloudSyncEnabled", true);
    sync.library.settings.setValue("iCloudLastSynced", "2026-03-01T10:00:00.000Z");
    SyncModel &model = sync.make();
    // The stored date would make an active launch up to date, so the simulation has to begin with
    // an empty tracker to show starting.
    model.simulateActive(true, SyncAvailability::available);
    EXPECT_TRUE(model.isActive());
    EXPECT_EQ(model.state(), SyncState::starting()) << "no date carried into the simulation";
    model.receive(started(1));
    EXPECT_EQ(model.state(), SyncState::syncing());
    model.receive(ended(started(1), at(7), true));
    EXPECT_EQ(model.state(), SyncState::upToDate(at(7)));
}

TEST(SyncModel, a_real_engine_drives_the_status_through_a_run)
{
    Sync sync;
    QSettings &settings = sync.library.settings;
    settings.setValue("iCloudSyncEnabled", true);
    const QString folder = sync.library.directory.path() + QStringLiteral("/shared");
    QDir().mkpath(folder);
    SyncModel &model = sync.make(true);
    SyncEngine engine(sync.library.store.get(), sync.library.data, folder,
        std::make_unique<ManualTimer>());
    // Connected before the recording slot below. Qt calls slots in the order of their connection,
    // so the model has taken in an event before its state is recorded.
    QObject::connect(&engine, &SyncEngine::syncEvent, &model,
        [&model](const SyncEvent &event) { model.receive(event); });
    QList<SyncState::Kind> seen;
    QObject::connect(&engine, &SyncEngine::syncEvent, &model,
        [&model, &seen](const SyncEvent &) { seen.append(model.state().kind()); });

    engine.start();
    // Bounds the wait: a run that never finishes fails the assertion on runs() after 30 seconds
    // instead of hanging the test. Until then the loop keeps handing events to the engine.
    const QDeadlineTimer deadline(30000);
    while (engine.runs() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_EQ(engine.runs(), 1);
    EXPECT_TRUE(seen.contains(SyncState::Kind::syncing));
    EXPECT_EQ(model.state().kind(), SyncState::Kind::upToDate);
    ASSERT_TRUE(model.tracker().lastSynced().has_value());
    // The end time of a real run is not known beforehand, so the stored text is compared with the
    // tracker's date in the same UTC format.
    EXPECT_EQ(settings.value("iCloudLastSynced").toString(),
        model.tracker().lastSynced()->toUTC().toString(Qt::ISODateWithMs));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Quillmoor Sync/Folder.json")));
}

TEST(SyncModel, a_folder_is_chosen_only_while_sync_is_off)
{
    Sync sync;
    SyncModel &model = sync.make();
    // Lies below the home folder so that the description can shorten that part to ~, while
    // folderPath() still gives the full path.
    const QString chosen = QDir::homePath() + QStringLiteral("/Sync/Quillmoor");
    sync.library.panels.answer = chosen;
    // Differs from the hook's default answer, so the availability read further down must come from
    // the check made after choosing.
    sync.hook.answer = SyncAvailability::temporarilyUnavailable;

    // While sync is wanted the panel is not even opened, which the empty list of questions shows.
    model.setWantsSync(true);
    QCoro::waitFor(model.chooseFolder());
    EXPECT_TRUE(sync.library.panels.asked.isEmpty());
    EXPECT_EQ(model.folderPath(), std::nullopt);

    model.setWantsSync(false);
    QCoro::waitFor(model.chooseFolder());
    ASSERT_EQ(sync.library.panels.asked.size(), 1);
    EXPECT_EQ(sync.library.panels.asked.first(),
        "folder Choose a folder that a file-sync tool or a network share keeps in step between "
        "your computers.");
    EXPECT_EQ(model.folderPath(), chosen);
    EXPECT_EQ(model.folderDescription(), "~/Sync/Quillmoor");
    // Choosing a folder checks it once; the attempt refused above made no check.
    ASSERT_EQ(sync.hook.calls(), 1);
    EXPECT_EQ(sync.hook.folders.back(), chosen);
    EXPECT_EQ(model.availability(), SyncAvailability::temporarilyUnavailable);

    sync.library.panels.answer.reset();
    QCoro::waitFor(model.chooseFolder());
    EXPECT_EQ(model.folderPath(), chosen) << "a cancelled panel keeps the folder";
}

// A check that answers only when the test lets it.
QCoro::Task<SyncAvailability> answerLater(QTimer *timer, SyncAvailability answer)
{
    // The timer is not running when the coroutine gets here, so it stays suspended until the test
    // starts the timer.
    co_await qCoro(timer, &QTimer::timeout);
    co_return answer;
}

TEST(SyncModel, of_overlapping_checks_the_last_to_finish_wins)
{
    Sync sync;
    SyncModel &model = sync.make();
    QTimer slow;
    slow.setSingleShot(true);
    // Takes the place of the fixture's own hook. Its destructor still restores the check that was
    // there before the fixture, whichever one is installed by then.
    SyncModel::checkAvailability = [&slow](std::optional<QString>) {
        // The timer and the answer are passed as parameters, which live in the coroutine's frame.
        // A suspended coroutine lambda would reach for captures in a lambda that is replaced
        // below.
        return answerLater(&slow, SyncAvailability::restricted);
    };
    // A QCoro task starts running at once, so this check is already waiting on the timer when the
    // next one begins.
    QCoro::Task<> first = model.refreshAvailability();
    // The second check answers at once.
    SyncModel::checkAvailability = [](std::optional<QString>) -> QCoro::Task<SyncAvailability> {
        co_return SyncAvailability::available;
    };
    QCoro::waitFor(model.refreshAvailability());
    EXPECT_EQ(model.availability(), SyncAvailability::available);
    // A timeout of zero fires once the event loop runs, which happens inside the waitFor below.
    slow.start(0);
    QCoro::waitFor(first);
    // The order of finishing decides, not the order of asking: restricted was asked for first but
    // answered last, so it replaces available.
    EXPECT_EQ(model.availability(), SyncAvailability::restricted);
}

} // namespace
