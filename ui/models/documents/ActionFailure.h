#pragma once

#include <QString>

#include <stdexcept>

// A step outside the model that failed (a PDF that couldn't be made, an e-mail the email app
// refused), with the sentence the user reads.
class ActionFailure : public std::runtime_error
{
public:
    explicit ActionFailure(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};
