#include "core/model/Discount.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    title,
    kindRaw,
    basisPoints,
    amountMinorUnits,
    sortIndex,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Discount::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString Discount::title() const
{
    return attributeValue(at(Attribute::title)).toString();
}

qint16 Discount::kindRaw() const
{
    return qint16(attributeValue(at(Attribute::kindRaw)).toInt());
}

qint32 Discount::basisPoints() const
{
    return qint32(attributeValue(at(Attribute::basisPoints)).toInt());
}

qint64 Discount::amountMinorUnits() const
{
    return qint64(attributeValue(at(Attribute::amountMinorUnits)).toLongLong());
}

qint32 Discount::sortIndex() const
{
    return qint32(attributeValue(at(Attribute::sortIndex)).toInt());
}

Document *Discount::document() const
{
    return toOneAs<Document>(u"document");
}

void Discount::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void Discount::setTitle(const QString &title)
{
    setAttributeValue(at(Attribute::title), QVariant(title));
}

void Discount::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(Attribute::kindRaw), QVariant(int(kindRaw)));
}

void Discount::setBasisPoints(qint32 basisPoints)
{
    setAttributeValue(at(Attribute::basisPoints), QVariant(int(basisPoints)));
}

void Discount::setAmountMinorUnits(qint64 amountMinorUnits)
{
    setAttributeValue(at(Attribute::amountMinorUnits), QVariant(qlonglong(amountMinorUnits)));
}

void Discount::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(Attribute::sortIndex), QVariant(int(sortIndex)));
}

void Discount::setDocument(Document *document)
{
    setToOne(u"document", document);
}
