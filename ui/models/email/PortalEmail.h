#pragma once

#include "core/email/EmailMessage.h"

#include <QDBusConnection>
#include <QStringList>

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

// Asks the portal to compose the message and answers whether it reported success (response
// 0). A refused call, another response, a file that can't be opened or the portal leaving
// the bus before it answered give false. Never throws.
[[nodiscard]] QCoro::Task<bool> compose(
    QDBusConnection bus, EmailMessage message, QStringList files);

} // namespace PortalEmail
