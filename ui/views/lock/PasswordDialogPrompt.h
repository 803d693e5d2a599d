#pragma once

#include "ui/models/lock/PasswordPrompt.h"

#include <functional>

class PasswordDialog;
class QWidget;

// The lock's password prompt as a window-modal dialog over the active window, opened without
// a nested event loop.
class PasswordDialogPrompt : public PasswordPrompt
{
    Q_OBJECT

public:
    using PasswordPrompt::PasswordPrompt;

    QCoro::Task<std::optional<QByteArray>> askPassword(QString reason) override;

    // Called with each dialog once it is open; tests answer it there.
    std::function<void(PasswordDialog &)> dialogOpened;
};
