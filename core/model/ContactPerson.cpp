#include "core/model/ContactPerson.h"

#include "core/model/Client.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    name,
    role,
    email,
    phone,
    sortIndex,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid ContactPerson::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString ContactPerson::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

QString ContactPerson::role() const
{
    return attributeValue(at(Attribute::role)).toString();
}

QString ContactPerson::email() const
{
    return attributeValue(at(Attribute::email)).toString();
}

QString ContactPerson::phone() const
{
    return attributeValue(at(Attribute::phone)).toString();
}

qint32 ContactPerson::sortIndex() const
{
    return qint32(attributeValue(at(Attribute::sortIndex)).toInt());
}

Client *ContactPerson::client() const
{
    return toOneAs<Client>(u"client");
}

void ContactPerson::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void ContactPerson::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void ContactPerson::setRole(const QString &role)
{
    setAttributeValue(at(Attribute::role), QVariant(role));
}

void ContactPerson::setEmail(const QString &email)
{
    setAttributeValue(at(Attribute::email), QVariant(email));
}

void ContactPerson::setPhone(const QString &phone)
{
    setAttributeValue(at(Attribute::phone), QVariant(phone));
}

void ContactPerson::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(Attribute::sortIndex), QVariant(int(sortIndex)));
}

void ContactPerson::setClient(Client *client)
{
    setToOne(u"client", client);
}
