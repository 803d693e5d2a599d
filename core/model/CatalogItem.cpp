#include "core/model/CatalogItem.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    createdAt,
    name,
    details,
    unitPriceMinorUnits,
    currencyCode,
    unit,
    taxRateID,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid CatalogItem::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> CatalogItem::createdAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::createdAt)));
}

QString CatalogItem::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

QString CatalogItem::details() const
{
    return attributeValue(at(Attribute::details)).toString();
}

qint64 CatalogItem::unitPriceMinorUnits() const
{
    return qint64(attributeValue(at(Attribute::unitPriceMinorUnits)).toLongLong());
}

QString CatalogItem::currencyCode() const
{
    return attributeValue(at(Attribute::currencyCode)).toString();
}

QString CatalogItem::unit() const
{
    return attributeValue(at(Attribute::unit)).toString();
}

QUuid CatalogItem::taxRateID() const
{
    return attributeValue(at(Attribute::taxRateID)).toUuid();
}

void CatalogItem::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void CatalogItem::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(Attribute::createdAt), RecordValues::fromDate(createdAt));
}

void CatalogItem::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void CatalogItem::setDetails(const QString &details)
{
    setAttributeValue(at(Attribute::details), QVariant(details));
}

void CatalogItem::setUnitPriceMinorUnits(qint64 unitPriceMinorUnits)
{
    setAttributeValue(at(Attribute::unitPriceMinorUnits), QVariant(qlonglong(unitPriceMinorUnits)));
}

void CatalogItem::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(Attribute::currencyCode), QVariant(currencyCode));
}

void CatalogItem::setUnit(const QString &unit)
{
    setAttributeValue(at(Attribute::unit), QVariant(unit));
}

void CatalogItem::setTaxRateID(const QUuid &taxRateID)
{
    setAttributeValue(at(Attribute::taxRateID), RecordValues::fromUuid(taxRateID));
}
