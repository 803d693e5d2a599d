#pragma once

#include "core/email/EmailKind.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// A value that e-mail texts name as its id in braces ("{due_date}").
enum class EmailPlaceholder : uint8_t {
    name,
    client,
    document,
    number,
    title,
    total,
    date,
    dueDate,
    validUntil,
    amountDue,
    payBy,
    lateFee,
    daysOverdue,
    business,
};

inline constexpr std::array<EmailPlaceholder, 14> allEmailPlaceholders {EmailPlaceholder::name,
    EmailPlaceholder::client, EmailPlaceholder::document, EmailPlaceholder::number,
    EmailPlaceholder::title, EmailPlaceholder::total, EmailPlaceholder::date,
    EmailPlaceholder::dueDate, EmailPlaceholder::validUntil, EmailPlaceholder::amountDue,
    EmailPlaceholder::payBy, EmailPlaceholder::lateFee, EmailPlaceholder::daysOverdue,
    EmailPlaceholder::business};

// What each placeholder is filled with; a partial table fills only its own tokens.
using EmailPlaceholderValues = QHash<EmailPlaceholder, QString>;

// The id ("due_date"); also the raw value.
[[nodiscard]] QString rawValue(EmailPlaceholder placeholder);
// No value for a text that is none of the ids.
[[nodiscard]] std::optional<EmailPlaceholder> emailPlaceholderFromRawValue(QStringView rawValue);
// The id in braces: "{due_date}".
[[nodiscard]] QString token(EmailPlaceholder placeholder);
// One line for the settings pane's list.
[[nodiscard]] QString summary(EmailPlaceholder placeholder);

// The placeholders the settings pane offers for a kind, in case order. Filling ignores this.
[[nodiscard]] QList<EmailPlaceholder> availablePlaceholders(EmailKind kind);

[[nodiscard]] inline size_t qHash(EmailPlaceholder placeholder, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(placeholder), seed);
}
