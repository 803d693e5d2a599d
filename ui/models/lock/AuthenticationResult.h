#pragma once

#include <QString>

#include <optional>
#include <utility>

// The answer of an authentication: success, or a failure whose code tells a wrong password
// apart from the prompts the user or the system dismissed.
struct AuthenticationResult
{
    struct Error
    {
        enum class Code {
            failed, // the password was refused
            userCancel,
            systemCancel,
            appCancel,
            other, // anything else; `description` says what
        };

        Code code = Code::other;
        QString description;

        bool operator==(const Error &) const = default;
    };

    // Absent on success.
    std::optional<Error> error;

    [[nodiscard]] bool succeeded() const { return !error.has_value(); }

    [[nodiscard]] static AuthenticationResult success() { return {}; }
    [[nodiscard]] static AuthenticationResult failure(Error::Code code, QString description = {})
    {
        return {Error {code, std::move(description)}};
    }

    bool operator==(const AuthenticationResult &) const = default;
};
