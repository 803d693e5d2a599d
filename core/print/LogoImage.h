#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <exception>
#include <optional>

// Turns any image file a user picks as the business logo into a small, upright PNG, once,
// before it is stored; everything downstream embeds the stored bytes without looking again.
namespace LogoImage {

// Largest accepted input, in bytes (25 MiB).
inline constexpr qint64 maxInputBytes = 26214400;
// Largest width and height of the output, in pixels.
inline constexpr int maxPixels = 1200;

class Failure : public std::exception
{
public:
    enum class Kind { tooLarge, unreadable };

    explicit Failure(Kind kind);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The sentence shown to the user.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};

// The image's first frame, upright, scaled down to at most maxPixels on its longer side and
// written as PNG. Throws Failure: tooLarge above maxInputBytes (checked before any decoding),
// unreadable when it does not decode, is implausibly large, or cannot be re-encoded.
[[nodiscard]] QByteArray normalize(const QByteArray &data);

// normalize() over a regular file; a file over maxInputBytes is refused before any of it is
// read, anything but a regular file as unreadable.
[[nodiscard]] QByteArray normalizeFile(const QString &path);

// The width and height the first image declares, as stored (before any orientation), without
// decoding pixels; nothing when the bytes are no image or declare no size.
[[nodiscard]] std::optional<QSize> pixelSize(const QByteArray &data);

} // namespace LogoImage
