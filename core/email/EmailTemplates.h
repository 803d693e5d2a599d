#pragma once

#include "core/email/EmailKind.h"
#include "core/email/EmailText.h"
#include "core/values/DocumentLanguage.h"

#include <QDateTime>

#include <array>

class Context;

// The e-mail texts in force: a built-in text for every kind in every document language, and
// the user's own texts stored as EmailTemplate records, one per customised kind and language.
// Everything works in the given context and never saves it; a fetch that fails reads as
// nothing stored. Records whose kind or language is unknown are never read or deleted.
namespace EmailTemplates {

// The six kinds, in the order of the settings pane.
[[nodiscard]] const std::array<EmailKind, 6> &kinds();

// The built-in text, made once on first use.
[[nodiscard]] EmailText defaultText(EmailKind kind, DocumentLanguage language);

// The newest stored text of the kind and language, else the built-in one. Another language's
// text is never used.
[[nodiscard]] EmailText text(EmailKind kind, DocumentLanguage language, Context *context);
[[nodiscard]] bool isCustomized(EmailKind kind, DocumentLanguage language, Context *context);

// Stores the text as the one record of its kind and language, deleting any others; the
// built-in text deletes them all instead. `modifiedAt` changes only when the text does.
// Both throw StoreError without a context (that of a business merged away meanwhile).
void set(const EmailText &text, EmailKind kind, DocumentLanguage language, Context *context,
    const QDateTime &now = QDateTime::currentDateTimeUtc());
// Deletes every stored text of the kind and language.
void restoreDefault(EmailKind kind, DocumentLanguage language, Context *context);

} // namespace EmailTemplates
