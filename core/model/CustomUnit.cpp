#include "core/model/CustomUnit.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    singular,
    plural,
    code,
    sortIndex,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid CustomUnit::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString CustomUnit::singular() const
{
    return attributeValue(at(Attribute::singular)).toString();
}

QString CustomUnit::plural() const
{
    return attributeValue(at(Attribute::plural)).toString();
}

QString CustomUnit::code() const
{
    return attributeValue(at(Attribute::code)).toString();
}

qint32 CustomUnit::sortIndex() const
{
    return qint32(attributeValue(at(Attribute::sortIndex)).toInt());
}

void CustomUnit::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void CustomUnit::setSingular(const QString &singular)
{
    setAttributeValue(at(Attribute::singular), QVariant(singular));
}

void CustomUnit::setPlural(const QString &plural)
{
    setAttributeValue(at(Attribute::plural), QVariant(plural));
}

void CustomUnit::setCode(const QString &code)
{
    setAttributeValue(at(Attribute::code), QVariant(code));
}

void CustomUnit::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(Attribute::sortIndex), QVariant(int(sortIndex)));
}
