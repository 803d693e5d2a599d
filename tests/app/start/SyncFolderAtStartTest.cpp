#include "StartTesting.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/SyncTables.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncKeys.h"
#include "ui/models/sync/SyncModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sqlite3.h>
#include <sys/types.h>

namespace {

constexpr int kRunPatienceMs = 60000;

// Another computer's library that wrote one change file, a client, into `shared`; its device.
QString writeOneChangeFile(const QString &data, const QString &shared)
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    Store other(DataModel::model(), Store::Location::directory(data), options);
    other.viewContext()->insertNewObject(u"Client");
    other.save();
    (void)ChangeExporter(other, SyncFolder(shared)).run();
    return SyncTables(other).value(SyncKeys::device).value_or(QString());
}

// The last file of `device` the running app's library applied, read beside it; 0 before.
qint64 peerAppliedIn(const QString &library, const QString &device)
{
    sqlite3 *db = nullptr;
    qint64 applied = 0;
    if (sqlite3_open_v2(library.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt *query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT lastSequence FROM SyncPeer WHERE device = ?", -1,
                &query, nullptr)
            == SQLITE_OK) {
            const QByteArray name = device.toUtf8();
            sqlite3_bind_text(query, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(query) == SQLITE_ROW)
                applied = sqlite3_column_int64(query, 0);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return applied;
}

// The real program starts with sync on while the file-sync tool is still copying in one
// computer's change file (half of it is there) and another's file is whole: the whole one
// comes in and the app runs on; started again once the copy is done, that file comes in too.
TEST(SyncFolderAtStart, a_half_copied_change_file_is_waited_for_and_the_app_runs_on)
{
    StartSandbox sandbox;
    const QString shared = sandbox.path(QStringLiteral("shared"));
    QDir().mkpath(shared);
    const QString copying = writeOneChangeFile(sandbox.path(QStringLiteral("copying")), shared);
    const QString whole = writeOneChangeFile(sandbox.path(QStringLiteral("whole")), shared);
    const QString file = SyncFolder(shared).deviceFolder(QUuid(copying)) + u'/'
        + SyncChangeSet::fileName(1);
    QFile half(file);
    ASSERT_TRUE(half.open(QIODevice::ReadOnly));
    const QByteArray bytes = half.readAll();
    half.close();
    ASSERT_TRUE(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
    half.write(bytes.left(bytes.size() / 2));
    half.close();
    {
        QSettings settings(sandbox.standardSettingsFile(), QSettings::IniFormat);
        settings.setValue(SyncModel::Keys::enabled.toString(), true);
        settings.setValue(SyncModel::Keys::folder.toString(), shared);
    }
    const QString library = sandbox.defaultDataDirectory() + u'/' + Store::fileName.toString();
    QProcess program;
    program.setProcessEnvironment(sandbox.programEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto running = [&] { return program.state() == QProcess::Running; };
    // Stops the program as the desktop does at logout; whether it ended cleanly.
    const auto stopped = [&] {
        ::kill(pid_t(program.processId()), SIGTERM);
        return program.waitForFinished(kRunPatienceMs)
            && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    };

    program.start(QStringLiteral(QUILLMOOR_BINARY), {});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !running() || peerAppliedIn(library, whole) == 1; }, kRunPatienceMs));
    ASSERT_TRUE(running());
    EXPECT_EQ(peerAppliedIn(library, copying), 0);
    EXPECT_TRUE(stopped());

    // The copy ends as file-sync tools end one: the finished copy takes the half one's place.
    QFile copied(file + QStringLiteral(".part"));
    ASSERT_TRUE(copied.open(QIODevice::WriteOnly));
    copied.write(bytes);
    copied.close();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(copied.fileName(), file));
    program.start(QStringLiteral(QUILLMOOR_BINARY), {});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !running() || peerAppliedIn(library, copying) == 1; }, kRunPatienceMs));
    ASSERT_TRUE(running());
    EXPECT_TRUE(stopped());
}

} // namespace
