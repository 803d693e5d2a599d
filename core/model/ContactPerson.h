#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

class Client;

// A person to address at a client, ordered by `sortIndex` within the client.
class ContactPerson : public Record
{
public:
    static constexpr auto entityName = "ContactPerson";
    static constexpr auto className = "QMContactPerson";

    // The identity in lists: `uuid`, or the all-zero UUID when there is none.
    [[nodiscard]] QUuid id() const { return uuid(); }

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString role() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString phone() const;
    [[nodiscard]] qint32 sortIndex() const;
    [[nodiscard]] Client *client() const;

    void setUuid(const QUuid &uuid);
    void setName(const QString &name);
    void setRole(const QString &role);
    void setEmail(const QString &email);
    void setPhone(const QString &phone);
    void setSortIndex(qint32 sortIndex);
    void setClient(Client *client);
};
