#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <exception>

// Why a number pattern was refused; message() is the sentence shown under the pattern field.
class NumberFormatError : public std::exception
{
public:
    enum class Kind : uint8_t {
        empty,
        tooLong,
        invalidCharacter,
        unmatchedBrace,
        unknownPlaceholder,
        noCounter,
        multipleCounters,
        counterTooWide,
        clientNotAllowed,
    };

    explicit NumberFormatError(Kind kind, QString name = {});

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The placeholder exactly as written between the braces (unknownPlaceholder only).
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    bool operator==(const NumberFormatError &other) const
    {
        return m_kind == other.m_kind && m_name == other.m_name;
    }

private:
    Kind m_kind;
    QString m_name;
    QByteArray m_what;
};

[[nodiscard]] size_t qHash(const NumberFormatError &error, size_t seed = 0) noexcept;
