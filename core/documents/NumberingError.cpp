/*
 * Turns a failure kind, with the parse error or store text that belongs to it, into the sentence
 * shown to the user. The public constructor and both factories end in one private constructor,
 * which composes the sentence once and keeps it as UTF-8 for what().
 */
#include "core/documents/NumberingError.h"

NumberingError::NumberingError(Kind kind)
    : NumberingError(kind, std::nullopt, QString())
{
    // These two kinds carry details, so their factories make them and call the private constructor
    // directly.
    Q_ASSERT(kind != Kind::invalidFormat && kind != Kind::storeFailure);
}

// m_what is declared last, so message(), called while the object is still being built, finds the
// three members it reads already set.
NumberingError::NumberingError(
    Kind kind, std::optional<NumberFormatError> formatError, QString storeMessage)
    : m_kind(kind)
    , m_formatError(std::move(formatError))
    , m_storeMessage(std::move(storeMessage))
    , m_what(message().toUtf8())
{ }

NumberingError NumberingError::invalidFormat(const NumberFormatError &error)
{
    return NumberingError(Kind::invalidFormat, error, QString());
}

NumberingError NumberingError::storeFailure(const QString &storeMessage)
{
    return NumberingError(Kind::storeFailure, std::nullopt, storeMessage);
}

QString NumberingError::message() const
{
    switch (m_kind) {
    case Kind::missingClient:
        return QStringLiteral("Choose a client first: this number counts per client.");
    case Kind::missingClientNumber:
        return QStringLiteral("This client has no client number, which the format needs.");
    case Kind::invalidFormat:
        return m_formatError ? m_formatError->message() : QString();
    case Kind::noFreeNumber:
        return QStringLiteral(
            "Couldn't find an unused number. Check the format in Settings \u203a Numbering.");
    case Kind::storeFailure:
        if (m_storeMessage.isEmpty())
            return QStringLiteral("Couldn't check which numbers are taken.");
        return QStringLiteral("Couldn't check which numbers are taken. ") + m_storeMessage;
    }
    return {};
}

size_t qHash(const NumberingError &error, size_t seed) noexcept
{
    // A missing format error hashes as 0. m_what stays out, as in operator==, since it follows
    // from the other members.
    const size_t format = error.formatError() ? qHash(*error.formatError()) : 0;
    return qHashMulti(seed, static_cast<int>(error.kind()), format, error.storeMessage());
}
