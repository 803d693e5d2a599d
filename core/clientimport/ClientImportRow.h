#pragma once

#include "core/model/ClientKind.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>

// The preview of one data row of a client import: the values the new client will get,
// composed and normalised, the warnings found on the way, and whether it will be imported.
struct ClientImportRow
{
    struct Status
    {
        enum class Kind : uint8_t {
            newClient, // becomes a new client
            duplicate, // matches a stored client or an earlier row; see `duplicateOf`
            empty, // neither a name nor an e-mail address; never imported
        };

        Kind kind = Kind::newClient;
        // What matched: the row's e-mail address as read, else its display name.
        QString duplicateOf;

        [[nodiscard]] static Status newClient() { return {Kind::newClient, {}}; }
        [[nodiscard]] static Status duplicate(const QString &of) { return {Kind::duplicate, of}; }
        [[nodiscard]] static Status empty() { return {Kind::empty, {}}; }

        bool operator==(const Status &) const = default;
    };

    // The row's position among the file's rows, header included, counted from 1; also its id.
    int line = 0;
    Status status;
    QStringList warnings;
    ClientKind kind = ClientKind::organization;
    QString number;
    QString name;
    QString firstName;
    QString lastName;
    // An organisation's contact person.
    QString contactName;
    QString email;
    QString phone;
    QString website;
    // The street lines joined by a line feed.
    QString street;
    QString postalCode;
    QString city;
    QString state;
    QString countryCode;
    QString vatID;
    QString taxID;
    QString currencyCode;
    QString languageCode;
    QString notes;

    [[nodiscard]] int id() const { return line; }
    // A person's first and last name where there is one, else `name`.
    [[nodiscard]] QString displayName() const;

    bool operator==(const ClientImportRow &) const = default;
};

[[nodiscard]] size_t qHash(const ClientImportRow::Status &status, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ClientImportRow &row, size_t seed = 0) noexcept;
