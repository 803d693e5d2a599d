#pragma once

#include <QByteArray>
#include <QChar>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>

// A comma-separated file read for the client import: the text encoding and the field
// delimiter are found by themselves (or the delimiter is named by a "sep=" first line),
// quoted fields may hold delimiters, doubled quotes and line breaks (each CRLF or lone CR read
// as a line feed), every field is trimmed of spaces and tabs, and rows that hold nothing are
// dropped. An immutable value; every function is pure and safe on any thread.
class CSV
{
public:
    enum class Encoding : uint8_t { utf8, utf16, windowsLatin1, macRoman };

    // Why a file gives no rows; message() is the sentence to show.
    class Failure : public std::exception
    {
    public:
        enum class Kind : uint8_t { empty, unreadable, tooLarge };

        explicit Failure(Kind kind);

        [[nodiscard]] Kind kind() const { return m_kind; }
        [[nodiscard]] QString message() const;
        [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

        bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

    private:
        Kind m_kind;
        QByteArray m_what;
    };

    // The candidates in tie-break order: comma, semicolon, tab, vertical bar.
    static constexpr std::array<char16_t, 4> delimiters {u',', u';', u'\t', u'|'};
    // Larger files are refused before anything is decoded (50 MB); callers that can see a
    // file's size may refuse it before reading it.
    static constexpr qint64 maximumSize = 52'428'800;

    // Decodes the bytes, then continues as the text constructor. Throws Failure: tooLarge
    // beyond maximumSize, unreadable when no encoding fits, empty when no row remains.
    explicit CSV(const QByteArray &data);
    // Text already decoded; `encoding` is only recorded. Throws Failure (empty).
    CSV(const QString &text, Encoding encoding);

    [[nodiscard]] const QList<QStringList> &rows() const { return m_rows; }
    [[nodiscard]] QChar delimiter() const { return m_delimiter; }
    [[nodiscard]] Encoding encoding() const { return m_encoding; }

    struct Decoded
    {
        QString text;
        Encoding encoding;
    };
    // UTF-8 after its mark, UTF-16 by its mark, UTF-8, then (without NUL bytes)
    // Windows-1252 and Mac Roman; nothing when none fits.
    [[nodiscard]] static std::optional<Decoded> decode(const QByteArray &data);
    // The candidate that best explains the first 20 non-blank lines; "," when none occurs.
    [[nodiscard]] static QChar detectDelimiter(QStringView text);
    // The rows of the text, blank rows dropped (may be empty).
    [[nodiscard]] static QList<QStringList> parse(QStringView text, QChar delimiter);

    bool operator==(const CSV &) const = default;

private:
    explicit CSV(Decoded decoded);

    QList<QStringList> m_rows;
    QChar m_delimiter;
    Encoding m_encoding;
};

// The title shown to the user, which is also the stored raw value ("UTF-8", "UTF-16",
// "Windows Latin 1", "Mac Roman").
[[nodiscard]] QString rawValue(CSV::Encoding encoding);
[[nodiscard]] std::optional<CSV::Encoding> csvEncodingFromRawValue(QStringView rawValue);

[[nodiscard]] inline size_t qHash(CSV::Encoding encoding, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(encoding), seed);
}

[[nodiscard]] inline size_t qHash(const CSV::Failure &failure, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(failure.kind()), seed);
}
