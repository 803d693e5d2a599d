/*
 * Gives a preview row its display name and the hashes that go with its equality.
 */
#include "core/clientimport/ClientImportRow.h"

QString ClientImportRow::displayName() const
{
    if (kind == ClientKind::person) {
        QString person = firstName;
        // The space goes in only between two names, so a last name alone doesn't start with one.
        if (!lastName.isEmpty())
            person += (person.isEmpty() ? QString() : QStringLiteral(" ")) + lastName;
        if (!person.isEmpty())
            return person;
    }
    return name;
}

size_t qHash(const ClientImportRow::Status &status, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(status.kind), status.duplicateOf);
}

size_t qHash(const ClientImportRow &row, size_t seed) noexcept
{
    // Equality compares the same fields, so a field added to the row belongs in both. This result
    // seeds the second half.
    seed = qHashMulti(seed, row.line, row.status, row.warnings, static_cast<int>(row.kind),
        row.number, row.name, row.firstName, row.lastName, row.contactName, row.email);
    return qHashMulti(seed, row.phone, row.website, row.street, row.postalCode, row.city, row.state,
        row.countryCode, row.vatID, row.taxID, row.currencyCode, row.languageCode, row.notes);
}
