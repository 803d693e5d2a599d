#pragma once

#include "core/values/DocumentLanguage.h"
#include "core/values/JSON.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

class DayCalendar;
class Document;
class UnitLibrary;

// How the assistant tools read the values an assistant sends as JSON arguments, and write a
// few back. Each reader returns a value, none (the assistant said nothing usable), or throws
// AssistantError with one sentence for the assistant. None changes the store.
namespace ArgumentValues {

// The store's folding (case and diacritics, no locale) with white space collapsed to one
// blank between words: "Café   Müller" folds as "cafe muller". Every name lookup of the tools
// compares folded texts exactly.
[[nodiscard]] QString fold(const QString &text);

// The start of the day written as the whole text YYYY-M-D (ASCII digits, one or two for month
// and day) in `calendar`. None when the value has no text; throws "Dates are YYYY-MM-DD, e.g.
// 2026-11-30; “…” isn't one." for anything else, days a month lacks and months outside 1-12
// included.
[[nodiscard]] std::optional<QDateTime> day(const JSON &value, const DayCalendar &calendar);
// The instant's day in `calendar` as "2026-11-30"; null for none.
[[nodiscard]] JSON iso(const std::optional<QDateTime> &instant, const DayCalendar &calendar);

// A document language by code, native name or English name, folded ("DE", "Deutsch",
// "german"); none otherwise.
[[nodiscard]] std::optional<DocumentLanguage> language(const QString &text);

// A plain decimal number: an integer or double value as it is; a string trimmed of blanks and
// tabs, commas read as points, read whole in the C grammar of decimals (no hexadecimal,
// infinity or NaN forms, no locale). None for anything else.
[[nodiscard]] std::optional<double> number(const JSON &value);
// `magnitude` (finite, at least 0, below 10^12) times 10^digits, rounded half away from zero
// as its shortest decimal text says: 2.675 at two digits gives 268.
[[nodiscard]] int64_t scaled(double magnitude, int digits);

// An amount in minor units of `currencyCode`: a number() below 10^12 in magnitude, scaled
// exactly (2.675 EUR gives 268, 1250.5 JPY gives 1251). Throws "The <what> must be a number,
// e.g. 90 or 1250.50 (no currency sign)." for anything else, and "The <what> can't be
// negative." for a negative amount unless `allowNegatives`. Negative zero is zero.
[[nodiscard]] int64_t minorUnits(
    const JSON &value, const QString &currencyCode, const QString &what, bool allowNegatives);

// A unit id for what the assistant wrote: a short alias ("h", "pcs", "pauschale"), a built-in
// unit's id, title or any language's words, hidden ones included, then the library's custom
// units by their words; full stops around the text are ignored. None otherwise.
[[nodiscard]] std::optional<QString> unitID(const QString &text, const UnitLibrary &library);

// The identifier written as the whole text in the 8-4-4-4-12 hexadecimal form, either case;
// none for anything else.
[[nodiscard]] std::optional<QUuid> identifier(const QString &text);
// Full Unicode case folding, as a case-insensitive comparison needs it ("Straße" and
// "STRASSE" fold alike); diacritics stay.
[[nodiscard]] QString caseFolded(const QString &text);

// A record's identifier as the tools write it: upper case, with hyphens, no braces.
[[nodiscard]] QString identifierText(const QUuid &uuid);

// "Invoice 2026-014", or "the invoice" without a number.
[[nodiscard]] QString name(const Document &document);
// Whether the stored status is draft; one the app doesn't know counts as draft.
[[nodiscard]] bool isDraft(const Document &document);

} // namespace ArgumentValues
