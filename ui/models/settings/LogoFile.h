#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Reads an image file the user dropped or chose as the business logo and returns it
// normalised (LogoImage), ready to store. Nothing is stored here.
namespace LogoFile {

// Why a file couldn't become the logo, in the words shown to the user.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The normalised PNG of the file at `path`. Anything but a regular file is refused as no
// image, and a file whose size is over LogoImage::maxInputBytes before any of it is read;
// read errors carry the system's description. Throws Error.
[[nodiscard]] QByteArray read(const QString &path);

} // namespace LogoFile
