/*
 * Reads a regular file named by the user into memory under a byte limit, and shortens paths for
 * display. The type is checked by name before the open, then type and size again on the open
 * descriptor, before a loop fills the buffer. Failures leave read() as an Error, whose kind
 * decides which text message() hands back.
 */
#include "core/values/UserFile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFile {

namespace {

[[noreturn]] void failUnreadable(int error)
{
    throw Error(Error::Kind::unreadable, qt_error_string(error));
}

// Owns the open descriptor, so the throws in read() after the open still close it. Copying is
// deleted because two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int fd() const { return m_fd; }

private:
    const int m_fd;
};

} // namespace

// Members are initialised in the header's order, so m_what reads m_description after the move has
// filled it.
Error::Error(Kind kind, QString description)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_what(m_description.isEmpty() ? QByteArrayLiteral("user file refused")
                                     : m_description.toUtf8())
{ }

QString Error::message(const QString &notRegular, const QString &tooLarge) const
{
    switch (m_kind) {
    case Kind::notRegular:
        return notRegular;
    case Kind::tooLarge:
        return tooLarge;
    case Kind::unreadable:
        break;
    }
    return m_description;
}

QByteArray read(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // A failing stat is passed over, since the open below reports its own error.
    struct stat info {};
    // Refused before opening: opening a device can do something by itself.
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw Error(Error::Kind::notRegular);
    // Without waiting, and checked again once open: the name may meanwhile lead to a pipe.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        failUnreadable(errno);
    const Descriptor file(fd);
    if (::fstat(file.fd(), &info) != 0)
        failUnreadable(errno);
    if (!S_ISREG(info.st_mode))
        throw Error(Error::Kind::notRegular);
    if (info.st_size > maxBytes)
        throw Error(Error::Kind::tooLarge);

    // One byte past the limit tells a file that grew meanwhile.
    QByteArray data;
    // 10 bytes under a limit of 100 give a buffer of 11: the second read returns 0 and ends the
    // loop without a resize.
    data.resize(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1));
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maxBytes)
                throw Error(Error::Kind::tooLarge);
            // With a limit of 100, a full buffer grows 11, 22, 44, 88, 101; filling all 101
            // throws.
            data.resize(qsizetype(std::min<qint64>(qint64(filled) * 2, maxBytes + 1)));
        }
        const ssize_t got = ::read(file.fd(), data.data() + filled, size_t(data.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failUnreadable(errno);
        }
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    if (filled > maxBytes)
        throw Error(Error::Kind::tooLarge);
    data.truncate(filled);
    return data;
}

QString shownPath(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (cleaned == home)
        return QStringLiteral("~");
    // The slash keeps "/home/u2" from being shortened when home is "/home/u".
    if (cleaned.startsWith(home + u'/'))
        return u'~' + cleaned.mid(home.size());
    return cleaned;
}

} // namespace UserFile
