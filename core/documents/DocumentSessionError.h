#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A save that an editing session refuses itself (failures of the store come as
// StoreError). message() is the final English sentence to show.
class DocumentSessionError : public std::exception
{
public:
    enum class Kind { timeAlreadyBilled, tooLarge };

    DocumentSessionError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};
