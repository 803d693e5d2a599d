#pragma once

#include "core/values/SystemZone.h"

#include <QByteArray>
#include <QCalendar>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <exception>
#include <optional>

// Why a file-name pattern was refused; message() is the sentence shown under the field.
class FileNameFormatError : public std::exception
{
public:
    enum class Kind : uint8_t { empty, unmatchedBrace, missingNumber, unknownPlaceholder };

    explicit FileNameFormatError(Kind kind, QString name = {})
        : m_kind(kind)
        , m_name(std::move(name))
    { }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The placeholder as written between the braces (unknownPlaceholder only).
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const FileNameFormatError &other) const
    {
        return m_kind == other.m_kind && m_name == other.m_name;
    }

private:
    Kind m_kind;
    QString m_name;
    mutable QByteArray m_what;
};

// The user's pattern for the names of PDF files ("{type} {number} - {client}"): literal text
// and placeholders in braces. Rendered names are safe on common file systems and carry no
// extension.
class FileNameFormat
{
public:
    struct Part
    {
        bool isPlaceholder = false;
        // The literal text, or the placeholder's name.
        QString text;

        bool operator==(const Part &) const = default;
    };

    // What one document fills in.
    struct Values
    {
        QString number;
        QString type;
        QString client;
        QString title;
        QString business;
        QDateTime date;

        bool operator==(const Values &) const = default;
    };

    static constexpr int maxLength = 200;
    // UTF-8 bytes, so that the name with the number a taken name gets (" 2" up to " 10000")
    // and ".pdf" stays within the 255 bytes a file name may have.
    static constexpr int maxBytes = 255 - 6 - 4;
    [[nodiscard]] static const QStringList &placeholders();

    // Throws FileNameFormatError.
    explicit FileNameFormat(const QString &pattern);

    // The error parsing would throw, or nothing for a valid pattern.
    [[nodiscard]] static std::optional<FileNameFormatError> validate(const QString &pattern);

    [[nodiscard]] const QString &pattern() const { return m_pattern; }
    [[nodiscard]] const QList<Part> &parts() const { return m_parts; }

    // Never empty. The date is split into year, month and day in `calendar` and `zone`.
    [[nodiscard]] QString render(const Values &values, QCalendar calendar = QCalendar(),
        const QTimeZone &zone = SystemZone::current()) const;

    // Control and format characters become spaces, runs of characters that file systems
    // refuse become one hyphen, white space collapses, leading and trailing spaces, hyphens,
    // underscores and full stops go, and the name is cut to maxLength characters and maxBytes
    // bytes of UTF-8, always between characters; "Document" when nothing is left.
    [[nodiscard]] static QString sanitize(const QString &name);

    bool operator==(const FileNameFormat &) const = default;

private:
    QString m_pattern;
    QList<Part> m_parts;
};

[[nodiscard]] size_t qHash(const FileNameFormat::Part &part, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const FileNameFormat::Values &values, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const FileNameFormat &format, size_t seed = 0) noexcept;
