#pragma once

#include <QString>

#include <exception>

// Text that a format style cannot read back as a value. Fields catch it and keep their value.
class FormattingError : public std::exception
{
public:
    [[nodiscard]] QString message() const
    {
        return QStringLiteral("The text isn't in the correct format.");
    }
    [[nodiscard]] const char *what() const noexcept override { return "FormattingError"; }
};
