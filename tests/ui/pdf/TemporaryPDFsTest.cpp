/*
 * Checks which roots TemporaryPDFs accepts, how private its folders are, and which of them
 * removeOwn() and removeStale() delete. The fixture gives each test a scratch parent folder, and
 * two objects on one root play an earlier and a current run. Age is set with backdate() instead of
 * waiting, so a folder must get its time after the last write into it. The final test needs no
 * folder: it checks how the default root follows the environment.
 */
#include "ui/pdf/TemporaryPDFs.h"

#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link reports itself and not its target. The mask keeps the set-id and sticky
// bits too, so comparing with 0700 also notices those. A failed lstat gives 0, which can't pass
// for a private folder.
unsigned modeOfTemporaryPDFs(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Sets access and modification time alike, in whole seconds. Fails on a missing path, so an
// asserted call also proves that the file is there.
bool backdate(const QString &path, const QDateTime &time)
{
    const timespec stamp {time.toSecsSinceEpoch(), 0};
    const timespec stamps[2] {stamp, stamp};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), stamps, 0) == 0;
}

// Only TemporaryPDFs::Error counts as a refusal; another exception passes through and fails the
// test.
bool refused(const QString &path)
{
    try {
        TemporaryPDFs::ensurePrivateFolder(path);
        return false;
    } catch (const TemporaryPDFs::Error &) {
        return true;
    }
}

} // namespace

class TemporaryPDFsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(parent.path()).filePath(name); }

    QTemporaryDir parent;
};

TEST_F(TemporaryPDFsTest, makes_private_folders_inside_a_private_root)
{
    TemporaryPDFs folders(path(QStringLiteral("root")));

    const QString first = folders.makeFolder();
    const QString second = folders.makeFolder();

    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), path(QStringLiteral("root")));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("pdf-")));
    EXPECT_EQ(modeOfTemporaryPDFs(path(QStringLiteral("root"))), 0700u);
    EXPECT_EQ(modeOfTemporaryPDFs(first), 0700u);
    EXPECT_TRUE(QDir(first).isEmpty());
}

TEST_F(TemporaryPDFsTest, refuses_roots_that_are_not_private)
{
    const QString open = path(QStringLiteral("open"));
    // The mode mkdir gives depends on the umask, so chmod sets 0755 outright. Under a umask of 077
    // the folder would otherwise be private after all.
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const QString privateOne = path(QStringLiteral("private"));
    TemporaryPDFs::ensurePrivateFolder(privateOne);
    const QString link = path(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(privateOne, link));
    const QString file = path(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_TRUE(refused(open)) << "readable by others";
    EXPECT_TRUE(refused(link)) << "a link, even to a private folder";
    EXPECT_TRUE(refused(file)) << "not a folder";
    EXPECT_TRUE(refused(path(QStringLiteral("missing/deeper")))) << "no parent";
    EXPECT_FALSE(refused(privateOne));
    // The constructor must accept the bad root without throwing; the refusal comes with
    // makeFolder().
    TemporaryPDFs linked(link);
    EXPECT_THROW((void)linked.makeFolder(), TemporaryPDFs::Error);
}

TEST_F(TemporaryPDFsTest, refuses_a_folder_owned_by_someone_else)
{
    const QString foreign = path(QStringLiteral("foreign"));
    TemporaryPDFs::ensurePrivateFolder(foreign);
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "changing the owner needs root";

    EXPECT_TRUE(refused(foreign));
}

TEST_F(TemporaryPDFsTest, removes_its_own_folders_and_stale_ones)
{
    const QString root = path(QStringLiteral("root"));
    TemporaryPDFs earlier(root);
    const QString stale = earlier.makeFolder();
    // A file inside makes the removal deal with a folder that isn't empty. It is written before
    // the backdating, as creating it renews the folder's time.
    QFile(QDir(stale).filePath(QStringLiteral("a.pdf"))).open(QIODevice::WriteOnly);
    const QString fresh = earlier.makeFolder();
    const QString unrelated = QDir(root).filePath(QStringLiteral("socket-folder"));
    ASSERT_TRUE(QDir().mkdir(unrelated));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-3600);
    ASSERT_TRUE(backdate(stale, cutoff.addSecs(-60)));
    // As old as the stale folder, 3660 seconds against a cutoff of 3600, but without the "pdf-"
    // prefix, so age alone must not doom it.
    ASSERT_TRUE(backdate(unrelated, cutoff.addSecs(-60)));
    TemporaryPDFs current(root);
    const QString own = current.makeFolder();

    current.removeStale(cutoff);

    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_TRUE(QFileInfo::exists(own));

    current.removeOwn();

    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

TEST_F(TemporaryPDFsTest, keeps_handed_over_folders_past_the_quit_for_a_week)
{
    const QString root = path(QStringLiteral("root"));
    TemporaryPDFs earlier(root);
    const QString recent = earlier.makeFolder();
    const QString old = earlier.makeFolder();
    const QString file = QDir(recent).filePath(QStringLiteral("a.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    earlier.release(file);
    // Neither this file nor the next exists: releasing must cope with a missing file and with a
    // path outside the root.
    earlier.release(QDir(old).filePath(QStringLiteral("b.pdf")));
    earlier.release(path(QStringLiteral("elsewhere.pdf")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(backdate(recent, now.addDays(-3)));
    ASSERT_TRUE(backdate(QDir(recent).filePath(QStringLiteral(".handed-over")), now.addDays(-3)));
    // The folder itself keeps its new time, so its removal below hangs on the eight-day-old
    // marker.
    ASSERT_TRUE(backdate(QDir(old).filePath(QStringLiteral(".handed-over")), now.addDays(-8)));

    earlier.removeOwn();

    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(old));

    TemporaryPDFs(root).removeStale();

    EXPECT_TRUE(QFileInfo::exists(file)) << "handed over three days ago";
    EXPECT_FALSE(QFileInfo::exists(old)) << "handed over eight days ago";
}

TEST(TemporaryPDFsRoot, follows_the_runtime_folder_or_falls_back)
{
    const QString fallback = QStringLiteral("/tmp/quillmoor-%1").arg(geteuid());
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/1234");
        EXPECT_EQ(TemporaryPDFs::defaultRoot(), QStringLiteral("/run/user/1234/com.brell.brindle"));
    }
    {
        // A relative path is no usable runtime folder, so the fallback with the user's id applies.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "relative/dir");
        EXPECT_EQ(TemporaryPDFs::defaultRoot(), fallback);
    }
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray(), false);
        EXPECT_EQ(TemporaryPDFs::defaultRoot(), fallback);
    }
}
