#include "ui/models/settings/LogoFile.h"

#include "core/print/LogoImage.h"

#include <QFile>
#include <QFileInfo>

namespace LogoFile {

Error::Error(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

QByteArray read(const QString &path)
{
    // The size from the file system, so that a huge file is never loaded into memory.
    const QFileInfo info(path);
    if (info.exists() && info.size() > LogoImage::maxInputBytes)
        throw Error(LogoImage::Failure(LogoImage::Failure::Kind::tooLarge).message());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    // One byte past the limit: a file that grew meanwhile, or a device without a size, is still
    // refused by the normalisation as too large.
    const QByteArray data = file.read(LogoImage::maxInputBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(file.errorString());
    try {
        return LogoImage::normalize(data);
    } catch (const LogoImage::Failure &failure) {
        throw Error(failure.message());
    }
}

} // namespace LogoFile
