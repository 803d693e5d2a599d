/*
 * Gives typed access to a contact person's record: plain values go through attribute positions,
 * and the owning client through a relationship name. Nothing is validated or cached here.
 * Client::addContact sets the sort index and the client on a new contact.
 */
#include "core/model/ContactPerson.h"

#include "core/model/Client.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class ContactPersonAttribute : int {
    // Positions count from 0 in this order, so sortIndex is 5. The order has to stay in step with
    // the model, or the accessors would reach the wrong attribute.
    uuid,
    name,
    role,
    email,
    phone,
    sortIndex,
};

constexpr int at(ContactPersonAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid ContactPerson::uuid() const
{
    return attributeValue(at(ContactPersonAttribute::uuid)).toUuid();
}

QString ContactPerson::name() const
{
    return attributeValue(at(ContactPersonAttribute::name)).toString();
}

QString ContactPerson::role() const
{
    return attributeValue(at(ContactPersonAttribute::role)).toString();
}

QString ContactPerson::email() const
{
    return attributeValue(at(ContactPersonAttribute::email)).toString();
}

QString ContactPerson::phone() const
{
    return attributeValue(at(ContactPersonAttribute::phone)).toString();
}

// A value that does not convert to a number reads as 0.
qint32 ContactPerson::sortIndex() const
{
    return qint32(attributeValue(at(ContactPersonAttribute::sortIndex)).toInt());
}

Client *ContactPerson::client() const
{
    return toOneAs<Client>(u"client");
}

void ContactPerson::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(ContactPersonAttribute::uuid), RecordValues::fromUuid(uuid));
}

void ContactPerson::setName(const QString &name)
{
    setAttributeValue(at(ContactPersonAttribute::name), QVariant(name));
}

void ContactPerson::setRole(const QString &role)
{
    setAttributeValue(at(ContactPersonAttribute::role), QVariant(role));
}

void ContactPerson::setEmail(const QString &email)
{
    setAttributeValue(at(ContactPersonAttribute::email), QVariant(email));
}

void ContactPerson::setPhone(const QString &phone)
{
    setAttributeValue(at(ContactPersonAttribute::phone), QVariant(phone));
}

void ContactPerson::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(ContactPersonAttribute::sortIndex), QVariant(int(sortIndex)));
}

// Links by relationship name, not by position, so it does not depend on the list above.
void ContactPerson::setClient(Client *client)
{
    setToOne(u"client", client);
}
