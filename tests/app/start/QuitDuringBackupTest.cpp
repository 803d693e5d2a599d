#include "StartTesting.h"
#include "core/backup/Backups.h"
#include "ui/models/backup/BackupsModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kQuitPatienceMs = 60000;
constexpr int kQuits = 8;

// Whether thread `thread` of process `pid` waits in flock().
bool waitsForAFolderLock(qint64 pid, const QString &thread)
{
    QFile call(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(thread));
    return call.open(QIODevice::ReadOnly)
        && call.readAll().split(' ').value(0) == QByteArray::number(SYS_flock);
}

bool aWorkerWaitsForAFolderLock(qint64 pid)
{
    const QString main = QString::number(pid);
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(threads.begin(), threads.end(), [&](const QString &thread) {
        return thread != main && waitsForAFolderLock(pid, thread);
    });
}

qsizetype backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files).size();
}

// The real program is quit as the desktop quits it at logout while its start's automatic backup
// is under way: another program's backup holds the backups folder and lets go the moment the
// quit comes, so the backup copies and zips while the program ends. It ends cleanly every time.
TEST(QuitDuringBackup, the_program_ends_cleanly_while_its_backup_is_being_made)
{
    StartSandbox sandbox;
    const QString backups = Backups::defaultFolder(sandbox.defaultDataDirectory());
    ASSERT_TRUE(QDir().mkpath(backups));
    int quits = 0;
    for (int start = 1; start <= 3 * kQuits && quits < kQuits; ++start) {
        SCOPED_TRACE(start);
        // A quit that waited long enough for the backup to end stamped it: each start's is due.
        QSettings(sandbox.standardSettingsFile(), QSettings::IniFormat)
            .remove(BackupsModel::Keys::last.toString());
        const qsizetype made = backupsIn(backups);
        const int held = ::open(
            QFile::encodeName(backups).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        QProcess program;
        program.setProcessEnvironment(sandbox.programEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUILLMOOR_BINARY), {});
        ASSERT_TRUE(program.waitForStarted());
        const auto running = [&] { return program.state() == QProcess::Running; };
        // The start looks for a cut-short backup's leftovers on the main thread under the
        // folder's lock: it gets the folder for that moment. The backup may slip in then; that
        // start's quit counts for nothing.
        const auto backupWaits = [&] {
            const qint64 pid = program.processId();
            if (waitsForAFolderLock(pid, QString::number(pid))) {
                ::flock(held, LOCK_UN);
                (void)QTest::qWaitFor(
                    [&] { return !waitsForAFolderLock(pid, QString::number(pid)); }, 1000);
                ::flock(held, LOCK_EX);
            }
            return aWorkerWaitsForAFolderLock(pid);
        };
        bool waits = false;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !running() || (waits = backupWaits()) || backupsIn(backups) > made; },
            kQuitPatienceMs))
            << "the start's backup never came";
        ASSERT_TRUE(running());
        ::kill(pid_t(program.processId()), SIGTERM);
        ::close(held);
        ASSERT_TRUE(program.waitForFinished(kQuitPatienceMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed as it ended";
        EXPECT_EQ(program.exitCode(), 0);
        quits += waits ? 1 : 0;
    }
    EXPECT_EQ(quits, kQuits) << "too few starts' backups waited for the folder";
}

} // namespace
