/*
 * Holds the text form of each notification kind and the way back, the constructor that moves its
 * texts in, and a hash that agrees with the defaulted equality.
 */
#include "core/notify/PlannedNotification.h"

QString PlannedNotification::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::overdue:
        return QStringLiteral("overdue");
    case Kind::quoteExpiring:
        return QStringLiteral("quoteExpiring");
    case Kind::timerRunning:
        return QStringLiteral("timerRunning");
    case Kind::invoiceMade:
        return QStringLiteral("invoiceMade");
    }
    // Reached only by a value outside the enum.
    return {};
}

// Searches through rawValue(), so both directions share one set of texts; a new kind must also
// join allKinds to be found.
std::optional<PlannedNotification::Kind> PlannedNotification::kindFromRawValue(
    const QString &rawValue)
{
    for (Kind kind : allKinds) {
        if (rawValue == PlannedNotification::rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

PlannedNotification::PlannedNotification(
    QString key, Kind kind, QString title, QString body, std::optional<QUuid> recordID)
    : m_key(std::move(key))
    , m_kind(kind)
    , m_title(std::move(title))
    , m_body(std::move(body))
    , m_recordID(std::move(recordID))
{ }

size_t qHash(const PlannedNotification &notification, size_t seed) noexcept
{
    // The presence flag keeps a missing record apart from a null UUID.
    seed = qHashMulti(seed, notification.key(), int(notification.kind()), notification.title(),
        notification.body(), notification.recordID().has_value());
    if (notification.recordID())
        seed = qHashMulti(seed, *notification.recordID());
    return seed;
}
