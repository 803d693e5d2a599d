#pragma once

#include <QList>
#include <QString>

#include <functional>

// A question or failure that a model keeps pending until the user answers it: the window's
// presenter shows it as a window-modal alert while it is pending. Plain value.
struct PendingAlert
{
    struct Button
    {
        enum class Role { normal, destructive, cancel };

        QString text;
        Role role = Role::normal;
        // Runs when the user picks the button; may be empty.
        std::function<void()> action;
        // Also what Escape and the window's close box pick, where no cancel button is.
        bool onEscape = false;
    };

    // Tells one pending value from another, so that a refresh keeps an alert that is still
    // the same one open.
    QString id;
    QString title;
    QString message;
    QList<Button> buttons;
    // Clears the pending value after any button, unless the button's action already did.
    std::function<void()> dismiss;
};
