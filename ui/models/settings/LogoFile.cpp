/*
 * Reads a file within the logo's size limit, normalises it and turns the failures of both steps
 * into one Error.
 */
#include "ui/models/settings/LogoFile.h"

#include "core/print/LogoImage.h"
#include "core/values/UserFile.h"

namespace LogoFile {

// what() returns a pointer into m_what, so the bytes have to live in the object. They are made
// from m_message because the argument has already been moved from.
Error::Error(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

QByteArray read(const QString &path)
{
    using Kind = LogoImage::Failure::Kind;
    QByteArray data;
    try {
        data = UserFile::read(path, LogoImage::maxInputBytes);
    } catch (const UserFile::Error &error) {
        throw Error(error.message(LogoImage::Failure(Kind::unreadable).message(),
            LogoImage::Failure(Kind::tooLarge).message()));
    }
    try {
        return LogoImage::normalize(data);
    } catch (const LogoImage::Failure &failure) {
        throw Error(failure.message());
    }
}

} // namespace LogoFile
