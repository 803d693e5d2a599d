#pragma once

#include <QString>

#include <exception>
#include <string>

// Why bytes could not be read as JSON, with the byte offset where reading stopped.
class JSONError : public std::exception
{
public:
    JSONError(const QString &reason, qsizetype offset)
        : m_message(
            QStringLiteral("The data is not valid JSON: %1 at byte %2.").arg(reason).arg(offset))
        , m_what(m_message.toStdString())
        , m_offset(offset)
    { }

    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] qsizetype offset() const { return m_offset; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
    qsizetype m_offset;
};
