/*
 * Checks a writer that makes and writes its contents on another thread. A test hands in functions
 * that make the bytes, then waits, or lets the writer end, and reads the file back. Only the
 * newest waiting content counts.
 */
#include "ui/models/assistant/LatestFileWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>

namespace {

QByteArray writtenBytes(const QString &path)
{
    QFile file(path);
    // The marker tells a missing file from an empty one in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

} // namespace

TEST(LatestFileWriter, writes_only_the_newest_of_the_contents_handed_in_during_a_write)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.json"));
    LatestFileWriter writer(path);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> madeSecond = false;

    // This maker holds the writer inside its first write until `release` is set, so both later
    // contents have to wait.
    writer.write([&started, released] {
        started.set_value();
        released.wait();
        return QByteArray("first");
    });
    // Without this wait, "second" could replace "first" before its turn, and the test would prove
    // nothing.
    started.get_future().wait();
    writer.write([&madeSecond] {
        madeSecond = true;
        return QByteArray("second");
    });
    writer.write([] { return QByteArray("third"); });
    release.set_value();
    writer.wait();

    EXPECT_EQ(writtenBytes(path), "third");
    EXPECT_FALSE(madeSecond.load()) << "a content replaced before its turn is never made";
    EXPECT_EQ(QFile::permissions(path)
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther),
        0);
}

TEST(LatestFileWriter, an_ending_writer_writes_what_was_handed_in_first)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.json"));

    {
        LatestFileWriter writer(path);
        writer.write([] { return QByteArray("one"); });
        // The closing brace ends the writer without a `wait()`, so the destructor has to finish
        // "two".
        writer.write([] { return QByteArray("two"); });
    }

    EXPECT_EQ(writtenBytes(path), "two");
}
