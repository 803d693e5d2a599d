#pragma once

#include "core/documents/DayCalendar.h"
#include "core/email/EmailKind.h"
#include "core/email/EmailPlaceholder.h"
#include "core/email/EmailRecipient.h"
#include "core/email/EmailText.h"
#include "core/email/ReminderDetails.h"
#include "core/values/DocumentLanguage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Business;
class Client;
class Document;

// The parts of an e-mail made from records: recipient candidates, placeholder values, filled
// texts and the addresses typed into the recipients field. Reads records, changes nothing and
// never throws. Values are written in the printed document's locale; dates are cut into days
// in `calendar`.
namespace EmailDraft {

// The client's contact persons with an address, in their order, then the client itself; each
// address once, the first occurrence in any letter case winning. Empty without a client.
[[nodiscard]] QList<EmailRecipient> recipients(const Client *client);

// All fourteen placeholders for the document; those that do not apply are empty. With a
// reminder, its pay-by date, late fee and the days overdue as of `today`.
[[nodiscard]] EmailPlaceholderValues values(const Document &document, const Business &business,
    const QString &recipientName, const std::optional<ReminderDetails> &reminder,
    const QDateTime &today, const DayCalendar &calendar = DayCalendar::system());

// Fixed example values for the settings pane's preview of a kind in a language.
[[nodiscard]] EmailPlaceholderValues sampleValues(EmailKind kind, DocumentLanguage language,
    const Business &business, const QDateTime &today,
    const DayCalendar &calendar = DayCalendar::system());

// Every token with a value replaced in one pass: an inserted value is never scanned again, so
// a title holding "{total}" stays as typed. A token whose value is empty takes the space in
// front of it along. Tokens without a value and other braces stay. Each value goes in isolated
// (PlainText::isolated), as a message body takes it.
[[nodiscard]] QString fill(const QString &text, const EmailPlaceholderValues &values);
// The body as fill() makes it. The subject takes the values as written, since a one-line mail
// header keeps no isolates, and is trimmed of spaces and tabs; the body is not trimmed.
[[nodiscard]] EmailText fill(const EmailText &text, const EmailPlaceholderValues &values);

// The addresses of the recipients field, split at commas, semicolons and line feeds (a CR LF
// does not split), trimmed, "Name <address>" giving the address; order and repeats kept.
[[nodiscard]] QStringList addresses(const QString &field);
// Those of addresses(field) that are not valid e-mail addresses, in order.
[[nodiscard]] QStringList invalidAddresses(const QString &field);

} // namespace EmailDraft
