#include "tests/support/SyncthingPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two computers' sync folders, kept in step by a real file-sync tool.
class TwoComputersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SyncthingPair::installed()) << "syncthing isn't installed: run scripts/deps";
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("a"));
        QDir(m_root.path()).mkpath(QStringLiteral("b"));
        m_pair = std::make_unique<SyncthingPair>(folderA(), folderB());
        QString error;
        ASSERT_TRUE(m_pair->start(&error)) << error.toStdString();
    }

    [[nodiscard]] QString folderA() const { return m_root.filePath(QStringLiteral("a")); }
    [[nodiscard]] QString folderB() const { return m_root.filePath(QStringLiteral("b")); }

    // Runs the event loop until `done` or the deadline.
    static bool waitFor(const std::function<bool()> &done, int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
        return true;
    }

    static void write(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    std::unique_ptr<SyncthingPair> m_pair;
};

TEST_F(TwoComputersTest, AProbeFileCrossesEachWay)
{
    const QByteArray fromA = "written on A\n";
    write(QDir(folderA()).filePath(QStringLiteral("probe-a.txt")), fromA);
    EXPECT_TRUE(waitFor([&] { return read(QDir(folderB()).filePath(QStringLiteral("probe-a.txt"))) == fromA; },
        60000))
        << m_pair->log().toStdString();

    const QByteArray fromB = "written on B\n";
    write(QDir(folderB()).filePath(QStringLiteral("probe-b.txt")), fromB);
    EXPECT_TRUE(waitFor([&] { return read(QDir(folderA()).filePath(QStringLiteral("probe-b.txt"))) == fromB; },
        60000))
        << m_pair->log().toStdString();
    EXPECT_TRUE(m_pair->running()) << m_pair->log().toStdString();
}

} // namespace
