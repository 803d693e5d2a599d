#pragma once

#include "core/email/EmailMessage.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// Hands a message to the user's mail app through the desktop portal's Email interface on a
// session bus. Files travel as open file descriptors, so the portal never resolves a path.
namespace PortalEmail {

// Version 3 takes several addresses, which a message needs.
inline constexpr uint minimumVersion = 3;

// Whether the bus has the portal's Email interface in version 3 or later. Asked without
// blocking: the bus may first have to start an activatable portal, which can take seconds
// (the answer waits at most five). Never throws.
[[nodiscard]] QCoro::Task<bool> available(QDBusConnection bus);

// A fresh handle token for a request: "quillmoor" and 32 hex digits, a valid object path
// element.
[[nodiscard]] QString handleToken();

// The ComposeEmail call's two arguments: the parent window (empty: none) and the options,
// with `token` as handle_token, the recipients as addresses and each file as a descriptor
// open for reading in attachment_fds. Absent when a file can't be opened.
[[nodiscard]] std::optional<QVariantList> arguments(
    const EmailMessage &message, const QStringList &files, const QString &token);

// Asks the portal to compose the message and answers whether it reported success (response
// 0). A refused call, another response, a file that can't be opened or the portal leaving
// the bus before it answered give false. Never throws.
[[nodiscard]] QCoro::Task<bool> compose(
    QDBusConnection bus, EmailMessage message, QStringList files);

} // namespace PortalEmail
