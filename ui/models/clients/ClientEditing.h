#pragma once

#include "core/model/ClientKind.h"
#include "core/values/SystemZone.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

class Business;
class Client;

// The rules of the client editor, apart from its widgets so that they are tested without a
// window. Texts from the business are read anew on every call. Main thread only.
namespace ClientEditing {

// Switches the kind. To a person: when both first and last name are empty, they are taken
// from the name split at plain spaces (the last word is the last name). To an organisation:
// an empty name becomes the person name. Nothing is cleared; the same kind changes nothing.
void setKind(Client &client, ClientKind kind);

// Whether the State row shows: the country uses states, or a state is stored (so that it
// stays visible and can be cleared).
[[nodiscard]] bool showsState(const Client &client);

// “<name>” has this number too. — while another client has the same trimmed number; nothing
// otherwise, also when the store can't tell (the line only informs).
[[nodiscard]] std::optional<QString> duplicateNumberLine(const Client &client);

// "VAT ID", "GST ID" … after the business's tax name.
[[nodiscard]] QString taxIDLabel(const Business &business);

// The hint under the documents section: the client's own rate, or the business's rate that
// applies while the client's is below 1.
[[nodiscard]] QString hourlyRateHint(
    const Client &client, const Business &business, const QLocale &locale = QLocale());

// "Default (EUR)": the currency picker's first entry, stored as "".
[[nodiscard]] QString defaultCurrencyEntry(const Business &business);
// "Default (Deutsch)": the language picker's first entry, stored as "".
[[nodiscard]] QString defaultLanguageEntry(const Business &business);

// The address as printed, country name included; empty when there is nothing to print.
[[nodiscard]] QString addressPreview(const Client &client, const QLocale &locale = QLocale());

// "Added 7 March 2025"; empty without a creation date.
[[nodiscard]] QString addedText(const Client &client, const QLocale &locale = QLocale(),
    const QTimeZone &zone = SystemZone::current());

} // namespace ClientEditing
