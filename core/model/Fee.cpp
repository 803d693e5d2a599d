/*
 * Gives typed access to a fee's attributes and to the document it belongs to. Attributes are
 * addressed by their position, computed by at(), while the link to the document is addressed by
 * name through the relationship calls of Record. Numbers pass through QVariant, so a missing one
 * reads as 0.
 */
#include "core/model/Fee.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class FeeAttribute : int {
    // The order fixes the indexes, uuid being 0 and sortIndex 4, and has to change together with
    // the attribute list of the model.
    uuid,
    title,
    amountMinorUnits,
    vatBasisPoints,
    sortIndex,
};

constexpr int at(FeeAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Fee::uuid() const
{
    return attributeValue(at(FeeAttribute::uuid)).toUuid();
}

QString Fee::title() const
{
    return attributeValue(at(FeeAttribute::title)).toString();
}

qint64 Fee::amountMinorUnits() const
{
    // Read as 64 bits, matching the qlonglong that the setter stores; toInt() would not hold
    // amounts beyond 32 bits.
    return qint64(attributeValue(at(FeeAttribute::amountMinorUnits)).toLongLong());
}

qint32 Fee::vatBasisPoints() const
{
    return qint32(attributeValue(at(FeeAttribute::vatBasisPoints)).toInt());
}

qint32 Fee::sortIndex() const
{
    return qint32(attributeValue(at(FeeAttribute::sortIndex)).toInt());
}

Document *Fee::document() const
{
    // The name must match the relationship name used in setDocument().
    return toOneAs<Document>(u"document");
}

void Fee::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(FeeAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Fee::setTitle(const QString &title)
{
    setAttributeValue(at(FeeAttribute::title), QVariant(title));
}

void Fee::setAmountMinorUnits(qint64 amountMinorUnits)
{
    setAttributeValue(at(FeeAttribute::amountMinorUnits), QVariant(qlonglong(amountMinorUnits)));
}

void Fee::setVatBasisPoints(qint32 vatBasisPoints)
{
    setAttributeValue(at(FeeAttribute::vatBasisPoints), QVariant(int(vatBasisPoints)));
}

void Fee::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(FeeAttribute::sortIndex), QVariant(int(sortIndex)));
}

void Fee::setDocument(Document *document)
{
    setToOne(u"document", document);
}
