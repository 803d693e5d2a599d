#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Reading a file the user named (chosen in a dialog, dropped, given on the command line).
// Only a regular file is opened: reading a named pipe waits for a writer that may never come,
// a device may never end, and a directory or a socket has nothing to read.
namespace UserFile {

class Error : public std::exception
{
public:
    enum class Kind { notRegular, tooLarge, unreadable };

    explicit Error(Kind kind, QString description = QString());

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The system's own words for why an existing file couldn't be read (unreadable only).
    [[nodiscard]] const QString &description() const { return m_description; }
    // What the user reads: the caller's words for a file that is no regular file or too
    // large, else the description.
    [[nodiscard]] QString message(const QString &notRegular, const QString &tooLarge) const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_description;
    QByteArray m_what;
};

// The contents of the regular file at `path` (links followed). A file over `maxBytes` is
// refused by its size before any of it is read, and one that grew past it meanwhile after
// reading one byte more. Throws Error.
[[nodiscard]] QByteArray read(const QString &path, qint64 maxBytes);

// A folder or file as the user reads it: cleaned, with the home folder as "~".
[[nodiscard]] QString shownPath(const QString &path);

} // namespace UserFile
