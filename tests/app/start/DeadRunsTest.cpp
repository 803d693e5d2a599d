/*
 * Sets up one folder of run folders and one of sockets, with leftovers of dead runs beside things
 * that only resemble them, then sweeps once and checks what is gone. The lock on the held folder
 * is taken before the sweep and kept until the test ends, since the sweep judges the state it
 * finds.
 */
#include "app/start/DeadRuns.h"

#include "app/start/InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A socket file at `path` that nobody listens on any more, as a killed run leaves it.
bool leaveSocket(const QString &path)
{
    // Binding creates the socket file and closing the descriptor doesn't remove it, which leaves a
    // file without a listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The extra byte copies the terminating null, so the encoded path must be shorter than
    // sun_path.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()) + 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The id of a process that has ended, or 0 if it couldn't be started. The id is read before
// waiting for the end, because QProcess forgets it afterwards; waiting also reaps the child, so no
// zombie keeps the id in use.
qint64 goneProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// Of what earlier runs left, only the dead runs' own folders and sockets go: a folder whose
// lock is held, one still being made (no lock file yet), a link, a file posing as a socket and
// a live process's socket stay.
TEST(DeadRuns, a_sweep_removes_only_what_dead_runs_left)
{
    QTemporaryDir temporary;
    QTemporaryDir sockets;
    const QDir tmp(temporary.path());
    // The Backups subfolder means that the sweep has to remove a folder with contents. A lock file
    // made here is closed again at once and locked by nobody.
    const auto folder = [&tmp](const QString &suffix, bool withLockFile) {
        const QString path = tmp.filePath(DeadRuns::folderPrefix() + suffix);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/Backups")));
        if (withLockFile) {
            QFile lock(QDir(path).filePath(InstanceLock::fileName.toString()));
            EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        }
        return path;
    };
    const QString dead = folder(QStringLiteral("DEAD"), true);
    const QString held = folder(QStringLiteral("HELD"), true);
    const QString starting = folder(QStringLiteral("STARTING"), false);
    const QString other = tmp.filePath(QStringLiteral("other-folder"));
    ASSERT_TRUE(QDir().mkpath(other));
    QFile lockFile(QDir(other).filePath(InstanceLock::fileName.toString()));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    // The link has the run prefix and leads to a folder with an unheld lock file, so following it
    // would make it look like a dead run.
    const QString link = tmp.filePath(DeadRuns::folderPrefix() + QStringLiteral("LINK"));
    ASSERT_TRUE(QFile::link(other, link));
    InstanceLock running;
    ASSERT_TRUE(running.acquire(held));

    const qint64 gone = goneProcess();
    ASSERT_GT(gone, 0);
    const QDir socketDir(sockets.path());
    const QString deadSocket = socketDir.filePath(DeadRuns::socketName(gone));
    // Nobody listens here either, but the id in the name is this test's own, so the process is
    // alive.
    const QString liveSocket
        = socketDir.filePath(DeadRuns::socketName(QCoreApplication::applicationPid()));
    ASSERT_TRUE(leaveSocket(deadSocket));
    ASSERT_TRUE(leaveSocket(liveSocket));
    // The offset gives a name different from the dead socket's: for an id of 5000, the name is
    // made from 1005000.
    const QString fakeSocket = socketDir.filePath(DeadRuns::socketName(gone + 1000000));
    QFile fake(fakeSocket);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();

    const QStringList removed = DeadRuns::sweep(temporary.path(), sockets.path());

    EXPECT_EQ(removed, (QStringList {dead, deadSocket}));
    EXPECT_FALSE(QFileInfo::exists(dead));
    // exists() follows links, so isSymLink() is asked too, to count the link itself.
    for (const QString &kept : {held, starting, other, link, liveSocket, fakeSocket})
        EXPECT_TRUE(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink()) << kept.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(other).filePath(InstanceLock::fileName.toString())));
}

} // namespace
