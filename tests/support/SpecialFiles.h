#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Names that lead to no regular file, in a folder of their own: a named pipe that no one
// writes to (reading it would wait for ever), a folder, and a Unix socket.
class SpecialFiles
{
public:
    struct Entry
    {
        const char *what;
        QString path;
    };

    static void makePipe(const QString &path)
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    }

    // The socket file stays after its descriptor is closed.
    static void makeSocket(const QString &path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }

    SpecialFiles()
    {
        makePipe(path("pipe.png"));
        EXPECT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
        makeSocket(path("socket.png"));
    }

    [[nodiscard]] QList<Entry> all() const
    {
        return {{"a named pipe", path("pipe.png")}, {"a folder", path("folder.png")},
            {"a socket", path("socket.png")}};
    }

private:
    [[nodiscard]] QString path(const char *name) const
    {
        return m_dir.filePath(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
};
