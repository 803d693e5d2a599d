/*
 * Runs LogoFile::read on real files in a temporary folder and checks the image it returns or the
 * message it throws. The size tests use a small PNG padded to the wanted length.
 */
#include "ui/models/settings/LogoFile.h"

#include "core/print/LogoImage.h"
#include "tests/ui/models/settings/LogoTesting.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns an empty string when nothing is thrown. Exceptions other than LogoFile::Error pass
// through and fail the test.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const LogoFile::Error &error) {
        return error.message();
    }
    return {};
}

class LogoFileTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes, qint64 size = -1)
    {
        return files.write(name, bytes, size);
    }

    LogoTesting::Files files;
};

TEST_F(LogoFileTest, reads_and_normalises_an_image)
{
    const QString path = write(u"logo.png"_qs, LogoTesting::png(2400, 600));

    const QImage image = QImage::fromData(LogoFile::read(path), "png");

    // Both sides are halved, so the 4:1 shape is kept.
    EXPECT_EQ(image.size(), QSize(1200, 300));
}

TEST_F(LogoFileTest, size_limit_comes_from_the_file_system)
{
    // The limit is inclusive: a file of exactly maxInputBytes is read, and one byte more is
    // refused though its picture is the same 30 by 20.
    const QString atLimit = write(u"at.png"_qs, LogoTesting::png(30, 20), LogoImage::maxInputBytes);
    const QString overLimit = write(u"over.png"_qs, LogoTesting::png(30, 20), LogoImage::maxInputBytes + 1);

    EXPECT_EQ(QImage::fromData(LogoFile::read(atLimit)).size(), QSize(30, 20));
    EXPECT_EQ(failureOf([&] { (void)LogoFile::read(overLimit); }),
        u"That file is over 25 MB. Choose a smaller logo.");
}

TEST_F(LogoFileTest, failures_read_as_the_user_sees_them)
{
    // The name ends in .png but the content is text, so the content decides.
    const QString text = write(u"notes.png"_qs, QByteArrayLiteral("plain words, no picture"));

    EXPECT_EQ(failureOf([&] { (void)LogoFile::read(text); }),
        u"That file isn't an image Quillmoor can open.");
    // The system's own description of the read error.
    const QString missing = failureOf([&] { (void)LogoFile::read(files.path(u"gone.png"_qs)); });
    // The wording depends on the system, so the test only asks for some message other than the one
    // for unreadable images.
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_NE(missing, u"That file isn't an image Quillmoor can open.");
}

} // namespace
