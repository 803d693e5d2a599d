#pragma once

#include <QString>

#include <exception>
#include <utility>

// The product's identity: its name in user-visible texts and log messages, the identifier
// that names its data directory and settings, and the default data directory.
class Identity
{
public:
    // The user's data folder could not be found or created.
    class Error : public std::exception
    {
    public:
        explicit Error(QString message)
            : m_message(std::move(message))
        { }

        [[nodiscard]] QString message() const { return m_message; }
        [[nodiscard]] const char *what() const noexcept override { return "Identity::Error"; }

    private:
        QString m_message;
    };

    Identity() = delete;

    // Functions rather than static members, so that other static initialisers may use them.
    [[nodiscard]] static QString productName() { return QStringLiteral("Quillmoor"); }
    [[nodiscard]] static QString bundleIdentifier() { return QStringLiteral("com.brell.brindle"); }
    [[nodiscard]] static QString iCloudContainerIdentifier()
    {
        return QStringLiteral("iCloud.com.brell.brindle");
    }

    // The folder named by the bundle identifier inside the user's data folder
    // (~/.local/share/com.brell.brindle), as an absolute path. The user's data folder is
    // created when missing; the data directory itself is not. Throws Error when the data
    // folder is unknown or cannot be created.
    [[nodiscard]] static QString defaultDataDirectory();
};
