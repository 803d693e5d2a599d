#pragma once

#include "core/values/DocumentLanguage.h"

#include <QString>
#include <QStringView>

#include <optional>

// Turns the free text of imported cells into what records store: a comparison key, country
// and currency codes and a document language. Pure and safe on any thread; the country name
// table is built once, on first use.
namespace ImportText {

// The comparison key of a text: "ß" as "ss", compatibility-decomposed (full-width letters
// become ordinary ones), combining marks removed, case-folded, and only letters and numbers
// kept. "Kd.-Nr." gives "kdnr", "Téléphone" "telephone"; the key may be empty.
[[nodiscard]] QString normalized(QStringView text);

// The upper-case ISO code of a country given as a known two-letter code, an alias ("USA",
// "U.K.", "Holland") or its name in English, German, French, Spanish, Dutch or Italian.
[[nodiscard]] std::optional<QString> countryCode(QStringView text);
// The upper-case ISO code of a currency given as a known code in any case, a symbol ("€",
// "Fr.", exactly as written) or a name ("US Dollar", "Euros").
[[nodiscard]] std::optional<QString> currencyCode(QStringView text);
// The document language given as a code ("DE", "de-AT", "de_DE", but not "deu") or a name
// ("Deutsch", "Français").
[[nodiscard]] std::optional<DocumentLanguage> language(QStringView text);

} // namespace ImportText
