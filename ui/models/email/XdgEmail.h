#pragma once

#include "core/email/EmailMessage.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <qcoro/qcorotask.h>

// Hands a message to the default mail client through the xdg-email script, started with an
// argument list and never through a shell. Addresses travel only inside the mailto: link,
// percent-encoded, so none can pass for an option or add a field.
namespace XdgEmail {

// xdg-email on PATH, or empty.
[[nodiscard]] QString program();

// The arguments for the message and files, in this order: --utf8, --subject, --body, one
// --attach per file, then "mailto:" with the addresses joined by commas.
[[nodiscard]] QStringList arguments(const EmailMessage &message, const QStringList &files);

// Runs xdg-email and answers whether the mail client took the message: exit 0, or still
// running after `grace` (the client then runs in the foreground and is left running).
// Never throws.
[[nodiscard]] QCoro::Task<bool> compose(QString program, QStringList arguments,
    std::chrono::milliseconds grace = std::chrono::seconds(5));

} // namespace XdgEmail
