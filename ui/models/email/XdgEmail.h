#pragma once

#include "core/email/EmailMessage.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <qcoro/qcorotask.h>

// Hands a message to the default mail client through the xdg-email script, started with an
// argument list and never through a shell. The script runs what it is given through `echo`,
// which reads backslashes as escapes, so the message's text travels only inside the mailto:
// link, percent-encoded: the script passes the link on as it is, and no address or text can
// pass for an option or add a field. The files' paths must hold no backslash, quote, comma or
// line break, which the script and the clients it starts cut: PDF file names never hold a
// backslash or a line break, and MailHandoff::attachmentPaths takes out quotes and commas.
namespace XdgEmail {

// xdg-email on PATH, or empty.
[[nodiscard]] QString program();

// The arguments for the message and files, in this order: --utf8, one --attach per file, then
// "mailto:" with the addresses joined by commas, then "?subject=" and "&body=" where they
// are not empty (line breaks as CRLF).
[[nodiscard]] QStringList arguments(const EmailMessage &message, const QStringList &files);

// Runs xdg-email and answers whether the mail client took the message: exit 0, or still
// running after `grace` (the client then runs in the foreground and is left running).
// Never throws.
[[nodiscard]] QCoro::Task<bool> compose(QString program, QStringList arguments,
    std::chrono::milliseconds grace = std::chrono::seconds(5));

} // namespace XdgEmail
