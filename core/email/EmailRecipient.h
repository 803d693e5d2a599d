#pragma once

#include <QString>

// Someone an e-mail about a document may go to: a contact person or the client itself.
struct EmailRecipient
{
    // The name to greet; may be empty.
    QString name;
    QString address;

    // The address in lower case: one address in any letter case is one candidate.
    [[nodiscard]] QString id() const { return address.toLower(); }
    // "Name <address>", or the address alone without a name.
    [[nodiscard]] QString label() const
    {
        return name.isEmpty() ? address : name + QStringLiteral(" <") + address + u'>';
    }

    bool operator==(const EmailRecipient &) const = default;
};
