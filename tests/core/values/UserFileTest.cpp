/*
 * Checks that reading a file by path gives back its bytes, also through a link, or throws an error
 * whose kind says why not: over the limit, unreadable, or not a regular file.
 */
#include "core/values/UserFile.h"

#include "tests/support/SpecialFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = UserFile::Error::Kind;

std::optional<Kind> refusal(const QString &path, qint64 maxBytes)
{
    try {
        (void)UserFile::read(path, maxBytes);
    } catch (const UserFile::Error &error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(UserFile, reads_a_regular_file_up_to_the_limit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name\nAcme\n");
    file.close();

    EXPECT_EQ(UserFile::read(path, 10), QByteArray("Name\nAcme\n"));
    // The content is 4 + 1 + 4 + 1 = 10 bytes, so a limit of 10 still reads it and 9 refuses it.
    EXPECT_EQ(refusal(path, 9), Kind::tooLarge);
    QFile::link(path, dir.filePath(QStringLiteral("link.csv")));
    EXPECT_EQ(UserFile::read(dir.filePath(QStringLiteral("link.csv")), 10), "Name\nAcme\n")
        << "a link to a regular file is followed";

    // Caught here instead of through refusal(), which passes on the kind but drops the
    // description.
    try {
        (void)UserFile::read(dir.filePath(QStringLiteral("gone.csv")), 10);
        ADD_FAILURE() << "a missing file was read";
    } catch (const UserFile::Error &error) {
        EXPECT_EQ(error.kind(), Kind::unreadable);
        EXPECT_EQ(error.description(), u"No such file or directory");
    }
}

TEST(UserFile, anything_but_a_regular_file_is_refused_without_waiting)
{
    const SpecialFiles special;
    for (const SpecialFiles::Entry &entry : special.all())
        EXPECT_EQ(refusal(entry.path, 1000), Kind::notRegular) << entry.what;
}

} // namespace
