/*
 * Kills a child process in the middle of applying or staging a restore, then runs the next start
 * on the same folder and judges the library it finds. The fixture zips a five-client and a
 * seven-client library once. Each round then rebuilds a three-client library with the five-client
 * zip staged, so the client count tells which library survived. The first test records the step
 * names of an uninterrupted restore and cuts at each of them; the second cuts another staging at
 * three fixed steps. Both go on with random delays.
 */
#include "core/backup/Backups.h"

#include "tests/core/backup/BackupTesting.h"
#include "tests/core/backup/RestoreTesting.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <set>

namespace {

using RestoreTesting::clientsIn;
using RestoreTesting::makeLibrary;

// Differs from the 5 and 7 of the zips, so a count of 3 can only mean the old library.
constexpr int kOldClients = 3;

// Restores and stagings are cut short at every step and at random moments; the next
// start must find the whole old library or the whole restored one.
class RestoreReliability : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const int clients : {5, 7}) {
            const QString source = temporary.filePath(QStringLiteral("source-%1").arg(clients));
            const QString library = makeLibrary(source, clients, "Backed");
            m_zips[clients] = Backups::create(library, temporary.filePath("chosen"), false,
                QStringLiteral("1.4"), {}, QDateTime::currentDateTimeUtc());
        }
    }

    QString data() const { return temporary.filePath("data"); }
    QString backups() const { return Backups::defaultFolder(data()); }

    void freshLibraryWithFiveStaged()
    {
        // The backup folder lies inside the data folder, so a safety backup of an earlier round
        // can't satisfy this round's check.
        QDir(data()).removeRecursively();
        makeLibrary(data(), kOldClients, "Old");
        (void)Backups::stageRestore(m_zips[5], data());
    }

    std::optional<Backups::Restored> start(const LibraryFiles::StepHook &step = {}) const
    {
        return Backups::applyPendingRestore(data(), backups(), QStringLiteral("2.0"),
            QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), step);
    }

    // The next start after a cut: it applies what is still staged, then opens.
    void expectWholeAtNextStart(const std::set<qint64> &restoredCounts)
    {
        // A throw is reported but doesn't end the check: the folder is still examined below.
        try {
            (void)start();
        } catch (const StoreError &error) {
            ADD_FAILURE() << error.what();
        }
        const qint64 clients = clientsIn(data());
        EXPECT_TRUE(clients == kOldClients || restoredCounts.contains(clients)) << clients;
        // Any count but 3 means the swap went through, so some backup must hold the 3 replaced
        // clients.
        if (clients != kOldClients) {
            bool saved = false;
            for (const BackupFile &backup : Backups::list(backups())) {
                const auto entries = BackupTesting::unzipped(backup.path);
                saved = saved
                    || (entries
                        && BackupTesting::recordsIn(entries->value("Library.sqlite"), "Client")
                            == kOldClients);
            }
            EXPECT_TRUE(saved) << "no safety backup of the replaced library";
        }
        // The start must also clear what the killed child left: no dot-named entry and no holding
        // folder.
        EXPECT_EQ(BackupTesting::entriesStartingWith(data(), "."), QStringList());
        EXPECT_FALSE(QFile::exists(QDir(data()).filePath(Backups::holdingFolderName.toString())));
    }

    // Runs `work` in a child killed at each named step, then after random delays.
    void cutEverywhere(const QStringList &steps,
        const std::function<void(const LibraryFiles::StepHook &)> &work,
        const std::function<void()> &prepare, const std::set<qint64> &restoredCounts)
    {
        for (const QString &step : steps) {
            SCOPED_TRACE(step.toStdString());
            prepare();
            const int status = ChildProcess::runInChild([&] {
                work([&](QStringView name) {
                    if (name == step)
                        ChildProcess::crash();
                });
            });
            // Proves the step was reached; otherwise the work would end normally and the round
            // would test no cut.
            EXPECT_TRUE(ChildProcess::killedByCrash(status)) << status;
            expectWholeAtNextStart(restoredCounts);
        }
        for (int round = 0; round < 12; ++round) {
            // Gives 1 to 59 ms. The work may finish before the kill, so the child's status is not
            // checked in these rounds.
            const int delayMs = int(QRandomGenerator::global()->bounded(1, 60));
            SCOPED_TRACE(delayMs);
            prepare();
            (void)ChildProcess::runInChild([&] { work({}); }, delayMs);
            expectWholeAtNextStart(restoredCounts);
        }
    }

    QTemporaryDir temporary;
    QMap<int, QString> m_zips;
};

TEST_F(RestoreReliability, a_restore_killed_at_any_moment_leaves_the_old_or_the_restored_library)
{
    QStringList steps;
    freshLibraryWithFiveStaged();
    (void)start([&](QStringView step) { steps.append(step.toString()); });
    // Without this step in the list, no cut would fall on the move that brings the restored
    // library in.
    ASSERT_TRUE(steps.contains("in Library.sqlite")) << steps.join(", ").toStdString();

    cutEverywhere(
        steps, [&](const LibraryFiles::StepHook &step) { (void)start(step); },
        [&] { freshLibraryWithFiveStaged(); }, {5});
}

TEST_F(RestoreReliability, a_staging_killed_at_any_moment_leaves_one_whole_choice_staged)
{
    // 5 stands for the choice staged before the cut, 7 for the one whose staging is cut.
    cutEverywhere(
        {"unpacked", "partial", "staged"},
        [&](const LibraryFiles::StepHook &step) {
            (void)Backups::stageRestore(m_zips[7], data(), step);
        },
        [&] { freshLibraryWithFiveStaged(); }, {5, 7});
}

} // namespace
