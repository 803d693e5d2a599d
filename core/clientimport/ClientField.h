#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The client attribute a column of an imported CSV file fills, or none (ignore). The raw
// value is the case name.
enum class ClientField : uint8_t {
    ignore,
    number,
    company,
    name,
    firstName,
    lastName,
    kind,
    email,
    phone,
    website,
    street,
    street2,
    postalCode,
    city,
    state,
    country,
    vatID,
    taxID,
    currency,
    language,
    notes,
};

// In the order of the column menu, which is also the order in which headings are guessed.
inline constexpr std::array<ClientField, 21> allClientFields {ClientField::ignore,
    ClientField::number, ClientField::company, ClientField::name, ClientField::firstName,
    ClientField::lastName, ClientField::kind, ClientField::email, ClientField::phone,
    ClientField::website, ClientField::street, ClientField::street2, ClientField::postalCode,
    ClientField::city, ClientField::state, ClientField::country, ClientField::vatID,
    ClientField::taxID, ClientField::currency, ClientField::language, ClientField::notes};

[[nodiscard]] QString rawValue(ClientField field);
[[nodiscard]] std::optional<ClientField> clientFieldFromRawValue(QStringView rawValue);
// The title of the column menu ("Don't import", "Client number" …).
[[nodiscard]] QString title(ClientField field);

// The normalised headings (ImportText::normalized) that select the field; none for ignore.
[[nodiscard]] const QStringList &synonyms(ClientField field);
// The field whose synonyms hold the normalised heading exactly; ignore when none does.
[[nodiscard]] ClientField guessClientField(QStringView heading);

[[nodiscard]] inline size_t qHash(ClientField field, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(field), seed);
}
