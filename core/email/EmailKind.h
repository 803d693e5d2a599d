#pragma once

#include "core/model/DocumentKind.h"
#include "core/model/ReminderLevel.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What an e-mail is sent for: a document, or a payment reminder at one level. The raw value is
// stored in EmailTemplate.kindRaw; the reminder kinds are 11 to 13, not 3 to 5.
enum class EmailKind : int16_t {
    invoice = 0,
    quote = 1,
    creditNote = 2,
    reminder = 11,
    secondReminder = 12,
    finalNotice = 13,
};

inline constexpr std::array<EmailKind, 6> allEmailKinds {EmailKind::invoice, EmailKind::quote,
    EmailKind::creditNote, EmailKind::reminder, EmailKind::secondReminder, EmailKind::finalNotice};

[[nodiscard]] constexpr int16_t rawValue(EmailKind kind)
{
    return static_cast<int16_t>(kind);
}

// No value for a raw value outside the listed cases.
[[nodiscard]] std::optional<EmailKind> emailKindFromRawValue(int rawValue);

[[nodiscard]] QString title(EmailKind kind);

// The kind of document the e-mail carries: every reminder kind belongs to an invoice.
[[nodiscard]] DocumentKind documentKind(EmailKind kind);
[[nodiscard]] std::optional<ReminderLevel> reminderLevel(EmailKind kind);

// A recurring template is mailed as an invoice.
[[nodiscard]] EmailKind emailKind(DocumentKind kind);
[[nodiscard]] EmailKind emailKind(ReminderLevel level);

[[nodiscard]] inline size_t qHash(EmailKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
