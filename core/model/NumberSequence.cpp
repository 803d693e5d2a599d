#include "core/model/NumberSequence.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    key,
    lastValue,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid NumberSequence::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString NumberSequence::key() const
{
    return attributeValue(at(Attribute::key)).toString();
}

qint64 NumberSequence::lastValue() const
{
    return qint64(attributeValue(at(Attribute::lastValue)).toLongLong());
}

void NumberSequence::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void NumberSequence::setKey(const QString &key)
{
    setAttributeValue(at(Attribute::key), QVariant(key));
}

void NumberSequence::setLastValue(qint64 lastValue)
{
    setAttributeValue(at(Attribute::lastValue), QVariant(qlonglong(lastValue)));
}
