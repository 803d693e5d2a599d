#pragma once

#include <QString>

#include <exception>
#include <string>

// Why update information was refused; message() is the sentence shown to the user.
class UpdateError : public std::exception
{
public:
    explicit UpdateError(const QString &message)
        : m_message(message)
        , m_what(message.toStdString())
    { }

    [[nodiscard]] QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};
