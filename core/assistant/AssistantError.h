#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure a tool foresees (an unknown client, a document that is no draft, a bad date).
// message() is one English sentence for the assistant: what is wrong and what to do next.
class AssistantError : public std::exception
{
public:
    explicit AssistantError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
