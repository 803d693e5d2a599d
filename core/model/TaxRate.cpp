#include "core/model/TaxRate.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    name,
    basisPoints,
    isDefault,
    sortIndex,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid TaxRate::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString TaxRate::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

qint32 TaxRate::basisPoints() const
{
    return qint32(attributeValue(at(Attribute::basisPoints)).toInt());
}

bool TaxRate::isDefault() const
{
    return attributeValue(at(Attribute::isDefault)).toBool();
}

qint32 TaxRate::sortIndex() const
{
    return qint32(attributeValue(at(Attribute::sortIndex)).toInt());
}

void TaxRate::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void TaxRate::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void TaxRate::setBasisPoints(qint32 basisPoints)
{
    setAttributeValue(at(Attribute::basisPoints), QVariant(int(basisPoints)));
}

void TaxRate::setIsDefault(bool isDefault)
{
    setAttributeValue(at(Attribute::isDefault), QVariant(isDefault));
}

void TaxRate::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(Attribute::sortIndex), QVariant(int(sortIndex)));
}
