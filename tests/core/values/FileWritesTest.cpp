/*
 * Checks how files are written so that a reader never finds a half-written one under the wanted
 * name. FileWrites::writeNew looks for a free name, numbering taken ones, and returns the path it
 * used; FileWrites::replaceFile puts new content in place of a file. Failures arrive as
 * FileWrites::Error with the errno value, and the tests then look at what is left in the folder.
 * Some tests change state shared by the whole process, such as the folder sync or the file-size
 * limit, and put it back.
 */
#include "core/values/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

// A file that cannot be opened reads as empty, so compare only with content that is not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The bytes are flushed
// when the QFile is destroyed on return.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test gets its own fixture and so a fresh folder, which is deleted with it.
class FileWritesNew : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
};

TEST_F(FileWritesNew, never_replaces_and_numbers_taken_names)
{
    put(path(QStringLiteral("Invoice 7.pdf")), "old");
    // A file that appeared after anyone looked, and a folder, both count as taken.
    put(path(QStringLiteral("Invoice 7 2.pdf")), "racing");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Invoice 7 3.pdf")));

    // The plain name, 2 and 3 are taken, so this gets 4 and the next call 5. The 7 belongs to the
    // name and is not counted up.
    const QString first
        = FileWrites::writeNew("one", folder.path(), QStringLiteral("Invoice 7.pdf"));
    const QString second
        = FileWrites::writeNew("two", folder.path(), QStringLiteral("Invoice 7.pdf"));

    EXPECT_EQ(first, path(QStringLiteral("Invoice 7 4.pdf")));
    EXPECT_EQ(second, path(QStringLiteral("Invoice 7 5.pdf")));
    EXPECT_EQ(contentOf(first), "one");
    EXPECT_EQ(contentOf(second), "two");
    EXPECT_EQ(contentOf(path(QStringLiteral("Invoice 7.pdf"))), "old");
    EXPECT_EQ(contentOf(path(QStringLiteral("Invoice 7 2.pdf"))), "racing");
}

TEST_F(FileWritesNew, a_dangling_link_is_taken_too)
{
    // The link's target does not exist, and QFileInfo::exists follows links, so a check made that
    // way would call A.pdf free.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere.pdf")), path(QStringLiteral("A.pdf"))));

    const QString written = FileWrites::writeNew("new", folder.path(), QStringLiteral("A.pdf"));

    EXPECT_EQ(written, path(QStringLiteral("A 2.pdf")));
    // Writing through the link would have created its target.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("elsewhere.pdf"))));
}

// Both ways of writing, their folder's sync failing after the rename: the write fails, and a
// new file's name is free again for the next try.
TEST_F(FileWritesNew, a_write_whose_folder_sync_failed_is_not_written)
{
    put(path(QStringLiteral("Settings.json")), "old");
    QStringList synced;
    // Returns the function used until now, which is kept so that it can be put back.
    const FileWrites::FolderSync real = FileWrites::replaceFolderSync([&](const QString &folder) {
        synced.append(folder);
        return EIO;
    });
    // Declared after synced, so it runs first and the replacement never outlives the list it
    // refers to.
    const auto restore = qScopeGuard([&] { FileWrites::replaceFolderSync(real); });
    const struct
    {
        const char *name;
        std::function<void()> write;
    } writes[] = {
        {"new",
            [&] {
                (void)FileWrites::writeNew("new", folder.path(), "A.pdf");
            }},
        {"replacing",
            [&] {
                FileWrites::replaceFile("new", path("Settings.json"));
            }},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        synced.clear();
        try {
            write.write();
            ADD_FAILURE() << "answered written";
        } catch (const FileWrites::Error &error) {
            EXPECT_EQ(error.error(), EIO);
        }
        // The target's folder is synced exactly once, and a failure is not retried.
        EXPECT_EQ(synced, QStringList {folder.path()});
    }
    // A.pdf is gone again and no hidden scratch file is left.
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"Settings.json"});
}

TEST_F(FileWritesNew, a_missing_folder_fails_with_its_reason)
{
    const QString missing = path(QStringLiteral("Gone"));

    try {
        (void)FileWrites::writeNew("x", missing, QStringLiteral("A.pdf"));
        FAIL() << "no error";
    } catch (const FileWrites::Error &error) {
        // The error keeps the system's reason, while the message names only the file and the
        // folder, without the full path.
        EXPECT_EQ(error.error(), ENOENT);
        EXPECT_EQ(error.message(),
            QStringLiteral("The file “A.pdf” couldn't be saved because the folder “Gone” "
                           "doesn't exist."));
    }
}

TEST_F(FileWritesNew, an_incomplete_file_is_removed)
{
    // The file-size limit makes the second write fail after a partial first one.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool threw = false;
    try {
        (void)FileWrites::writeNew(QByteArray(5000, 'x'), folder.path(), QStringLiteral("A.pdf"));
    } catch (const FileWrites::Error &error) {
        threw = true;
        EXPECT_EQ(error.error(), EFBIG);
    }
    // Put back before the checks, because the limit applies to whatever this process writes.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_TRUE(threw);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(FileWritesNew, a_crash_half_way_leaves_nothing_under_the_name)
{
    // The child process dies of the file-size signal in the middle of its writes, as a crash or
    // a kill would end it; only the parent's view of the folder counts.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString target = path(QStringLiteral("A.pdf"));

    // The statement runs in a child process, so its limit and signal handling do not reach the
    // other tests. The default action is set explicitly because a child inherits an ignored
    // signal, which the test above leaves behind. If the write did succeed, _Exit(0) ends the
    // child normally and the expectation fails.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 1000;
            setrlimit(RLIMIT_FSIZE, &small);
            (void)FileWrites::writeNew(
                QByteArray(5000, 'x'), folder.path(), QStringLiteral("A.pdf"));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_FALSE(QFileInfo::exists(target));
    // A killed process cannot clean up, so a scratch file is accepted here, but its leading dot
    // must keep it apart from finished files.
    for (const QString &left : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(left.startsWith(u'.'))
            << "only a hidden scratch file may remain: " << left.toStdString();
}

TEST_F(FileWritesNew, numbers_go_before_any_extension)
{
    put(path(QStringLiteral("Report.csv")), "old");
    put(path(QStringLiteral("Notes")), "old");

    EXPECT_EQ(FileWrites::writeNew("a", folder.path(), QStringLiteral("Report.csv")),
        path(QStringLiteral("Report 2.csv")));
    EXPECT_EQ(FileWrites::writeNew("b", folder.path(), QStringLiteral("Notes")),
        path(QStringLiteral("Notes 2")));
}

TEST_F(FileWritesNew, replacing_swaps_in_the_complete_file_and_leaves_no_scratch)
{
    const QString target = path(QStringLiteral("Report.csv"));
    put(target, "old");

    FileWrites::replaceFile("new", target);
    // The target need not exist beforehand.
    FileWrites::replaceFile("newer", path(QStringLiteral("Other.csv")));

    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(contentOf(path(QStringLiteral("Other.csv"))), "newer");
    // Hidden files are counted too, so two entries mean that no scratch file was left.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FileWritesNew, replacing_under_a_file_fails_and_writes_nothing)
{
    // A regular file in the place of the folder refuses even root.
    put(path(QStringLiteral("plain")), "x");

    try {
        FileWrites::replaceFile("new", path(QStringLiteral("plain/Report.csv")));
        FAIL() << "no error";
    } catch (const FileWrites::Error &error) {
        EXPECT_EQ(error.error(), ENOTDIR);
        EXPECT_TRUE(error.message().contains(QStringLiteral("Report.csv")));
    }
    // The file standing in for the folder is still there, and nothing was added beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("plain")});
}

} // namespace
