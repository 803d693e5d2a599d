/*
 * Kills backup processes at named steps and at random moments while a separate process keeps
 * saving clients, then checks what is left on disk. The library must hold every client, and every
 * listed backup must open as a zip with a readable library inside. Order matters: the parent
 * closes its store before the first fork and waits for the writer before it counts. A last
 * undisturbed backup must then leave no hidden entries behind.
 */
#include "core/backup/Backups.h"

#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/core/backup/BackupTesting.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using BackupTesting::entriesStartingWith;
using BackupTesting::quietStore;
using BackupTesting::recordsIn;
using BackupTesting::unzipped;

// The first clients are saved before any backup starts, so 20 is the least a backup may hold and
// 170 the most.
constexpr int kFirstClients = 20;
constexpr int kWrittenClients = 150;

class BackupsReliability : public ::testing::Test
{
protected:
    QString libraryFile() const { return QDir(data.path()).filePath(Store::fileName.toString()); }
    QString backupFolder() const { return Backups::defaultFolder(data.path()); }

    // Saves after each client, so a backup can fall between any two of them. The store lives only
    // inside this call and is closed on return.
    void addClients(int count, int pauseMs) const
    {
        Store store(DataModel::model(), Store::Location::directory(data.path()), quietStore());
        for (int i = 0; i < count; ++i) {
            store.viewContext()->insertNew<Client>()->setName(QStringLiteral("Client %1").arg(i));
            store.save();
            ::usleep(useconds_t(pauseMs) * 1000);
        }
    }

    // The hook is called with the name of each step reached; without one the backup simply runs
    // through.
    void backUp(const LibraryFiles::StepHook &step = {}) const
    {
        Backups::create(libraryFile(), backupFolder(), true, QStringLiteral("1.4"), {},
            QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), step);
    }

    QTemporaryDir data;
};

// Backups are cut short at every step and at random moments while another process
// saves to the library; no process here holds the library open across a fork.
TEST_F(
    BackupsReliability, backups_killed_at_any_moment_leave_the_library_whole_and_no_partial_backup)
{
    addClients(kFirstClients, 0);
    // With 3 ms between saves the writer needs at least 450 ms, which leaves time for backups to
    // overlap it.
    const pid_t writer = ChildProcess::startChild([this] { addClients(kWrittenClients, 3); });

    // These names must match the ones Backups::create reports. A name that never comes up would
    // let the child finish normally and fail the check below.
    for (const char *step : {"started", "copied", "zipped", "synced", "claimed"}) {
        const int status = ChildProcess::runInChild([&] {
            backUp([&](QStringView name) {
                if (name == QLatin1StringView(step))
                    ChildProcess::crash();
            });
        });
        EXPECT_TRUE(ChildProcess::killedByCrash(status)) << step << " " << status;
    }
    for (int round = 0; round < 12; ++round) {
        // The upper bound is exclusive, so delays run from 5 to 149 ms.
        const int delayMs = int(QRandomGenerator::global()->bounded(5, 150));
        const int status = ChildProcess::runInChild(
            [&] {
                // Backs up without end, so the child is still at work when the delay runs out; the
                // kill then shows as status -1.
                for (;;)
                    backUp();
            },
            delayMs);
        EXPECT_EQ(status, -1) << "killed after " << delayMs << " ms";
    }
    // The total below is only final once the writer has ended, so nothing is counted before that.
    ASSERT_TRUE(ChildProcess::exitedNormally(ChildProcess::waitForChild(writer, 60000)));

    {
        Store store(DataModel::model(), Store::Location::directory(data.path()), quietStore());
        FetchRequest clients;
        clients.entityName = QStringLiteral("Client");
        // 20 + 150 = 170: no killed backup may cost the writer a single save.
        EXPECT_EQ(store.viewContext()->count(clients), kFirstClients + kWrittenClients);
    }
    const QList<BackupFile> backups = Backups::list(backupFolder());
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GE(backups.size(), 1);
    for (const BackupFile &backup : backups) {
        SCOPED_TRACE(backup.path.toStdString());
        const auto entries = unzipped(backup.path);
        ASSERT_TRUE(entries.has_value());
        EXPECT_TRUE(entries->contains(Backups::infoFileName.toString()));
        // Opening the copied library as a real store shows that it is consistent, not merely
        // present. Its count depends on when the copy was taken, hence a range.
        const qint64 clients
            = recordsIn(entries->value(QStringLiteral("Library.sqlite")), QStringLiteral("Client"));
        EXPECT_GE(clients, kFirstClients);
        EXPECT_LE(clients, kFirstClients + kWrittenClients);
    }

    backUp();

    // Names starting with a dot are what interrupted backups may leave; one complete run has to
    // clear them.
    EXPECT_EQ(entriesStartingWith(backupFolder(), QStringLiteral(".")), QStringList());
    // Exactly one more: the clean-up must not touch the finished backups.
    EXPECT_EQ(Backups::list(backupFolder()).size(), backups.size() + 1);
}

} // namespace
