#pragma once

#include "core/documents/NumberFormatError.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

// Why a document or client number cannot be made; message() is the final sentence to show.
// storeFailure carries the store's own sentence: a number that could not be checked
// against the library is never handed out, since it might be taken already.
class NumberingError : public std::exception
{
public:
    enum class Kind : uint8_t {
        missingClient,
        missingClientNumber,
        invalidFormat,
        noFreeNumber,
        storeFailure,
    };

    explicit NumberingError(Kind kind);
    [[nodiscard]] static NumberingError invalidFormat(const NumberFormatError &error);
    [[nodiscard]] static NumberingError storeFailure(const QString &storeMessage);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The parse error behind invalidFormat.
    [[nodiscard]] const std::optional<NumberFormatError> &formatError() const
    {
        return m_formatError;
    }
    // The store's message behind storeFailure.
    [[nodiscard]] const QString &storeMessage() const { return m_storeMessage; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    bool operator==(const NumberingError &other) const
    {
        return m_kind == other.m_kind && m_formatError == other.m_formatError
            && m_storeMessage == other.m_storeMessage;
    }

private:
    NumberingError(Kind kind, std::optional<NumberFormatError> formatError, QString storeMessage);

    Kind m_kind;
    std::optional<NumberFormatError> m_formatError;
    QString m_storeMessage;
    QByteArray m_what;
};

[[nodiscard]] size_t qHash(const NumberingError &error, size_t seed = 0) noexcept;
