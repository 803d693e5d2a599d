/*
 * Holds the reason a number pattern was refused and turns it into a sentence for the user. The
 * sentence is built once in the constructor for what(), while message() builds it afresh on each
 * call.
 */
#include "core/documents/NumberFormatError.h"

#include "core/documents/NumberFormat.h"

// message() reads m_kind and m_name, so m_what has to be declared after both. Keeping the bytes in
// a member gives what() a pointer that lives as long as the error.
NumberFormatError::NumberFormatError(Kind kind, QString name)
    : m_kind(kind)
    , m_name(kind == Kind::unknownPlaceholder ? std::move(name) : QString())
    , m_what(message().toUtf8())
{ }

QString NumberFormatError::message() const
{
    switch (m_kind) {
    case Kind::empty:
        return QStringLiteral("Enter a format.");
    case Kind::tooLong:
        return QStringLiteral("Keep the format under %1 characters.").arg(NumberFormat::maxLength);
    case Kind::invalidCharacter:
        return QStringLiteral("The format can't contain tabs or line breaks.");
    case Kind::unmatchedBrace:
        return QStringLiteral("Every { needs a matching }.");
    case Kind::unknownPlaceholder:
        return u'{' + m_name + QStringLiteral("} isn't a placeholder.");
    case Kind::noCounter:
        return QStringLiteral("Add a counter such as {###} so every number is different.");
    case Kind::multipleCounters:
        return QStringLiteral("Use only one counter.");
    case Kind::counterTooWide:
        return QStringLiteral("A counter can have at most 9 #.");
    case Kind::clientNotAllowed:
        return QStringLiteral("Client numbers can't include {client} or a per-client counter.");
    }
    return {};
}

// Leaves out m_what, which operator== ignores too because it follows from the kind and name.
size_t qHash(const NumberFormatError &error, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(error.kind()), error.name());
}
