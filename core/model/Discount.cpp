#include "core/model/Discount.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class DiscountAttribute : int {
    uuid,
    title,
    kindRaw,
    basisPoints,
    amountMinorUnits,
    sortIndex,
};

constexpr int at(DiscountAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Discount::uuid() const
{
    return attributeValue(at(DiscountAttribute::uuid)).toUuid();
}

QString Discount::title() const
{
    return attributeValue(at(DiscountAttribute::title)).toString();
}

qint16 Discount::kindRaw() const
{
    return qint16(attributeValue(at(DiscountAttribute::kindRaw)).toInt());
}

qint32 Discount::basisPoints() const
{
    return qint32(attributeValue(at(DiscountAttribute::basisPoints)).toInt());
}

qint64 Discount::amountMinorUnits() const
{
    return qint64(attributeValue(at(DiscountAttribute::amountMinorUnits)).toLongLong());
}

qint32 Discount::sortIndex() const
{
    return qint32(attributeValue(at(DiscountAttribute::sortIndex)).toInt());
}

Document *Discount::document() const
{
    return toOneAs<Document>(u"document");
}

void Discount::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(DiscountAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Discount::setTitle(const QString &title)
{
    setAttributeValue(at(DiscountAttribute::title), QVariant(title));
}

void Discount::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(DiscountAttribute::kindRaw), QVariant(int(kindRaw)));
}

void Discount::setBasisPoints(qint32 basisPoints)
{
    setAttributeValue(at(DiscountAttribute::basisPoints), QVariant(int(basisPoints)));
}

void Discount::setAmountMinorUnits(qint64 amountMinorUnits)
{
    setAttributeValue(at(DiscountAttribute::amountMinorUnits), QVariant(qlonglong(amountMinorUnits)));
}

void Discount::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(DiscountAttribute::sortIndex), QVariant(int(sortIndex)));
}

void Discount::setDocument(Document *document)
{
    setToOne(u"document", document);
}
