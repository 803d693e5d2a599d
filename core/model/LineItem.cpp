/*
 * Gives typed access to a document line and works out the unit word shown with its quantity. Plain
 * accessors reach attributes by position and relationships by name through Record. On top of them,
 * the two-argument setUnit() stores a unit reference with a copy of a custom unit's names, and
 * unitLabel() later reads that copy back. The copy lets a line keep its wording when the unit
 * library changes, so reference and names have to be set together.
 */
#include "core/model/LineItem.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"
#include "core/model/SortedParts.h"
#include "core/values/TextTrim.h"
#include "core/values/UnitLibrary.h"
#include "core/values/Units.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class LineItemAttribute : int {
    // The order gives the indexes, from uuid at 0 to unitPlural at 10, and must stay in step with
    // the attribute list of the model.
    uuid,
    sortIndex,
    title,
    details,
    quantityThousandths,
    unitPriceMinorUnits,
    vatBasisPoints,
    unit,
    catalogItemID,
    unitSingular,
    unitPlural,
};

constexpr int at(LineItemAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid LineItem::uuid() const
{
    return attributeValue(at(LineItemAttribute::uuid)).toUuid();
}

qint32 LineItem::sortIndex() const
{
    return qint32(attributeValue(at(LineItemAttribute::sortIndex)).toInt());
}

QString LineItem::title() const
{
    return attributeValue(at(LineItemAttribute::title)).toString();
}

QString LineItem::details() const
{
    return attributeValue(at(LineItemAttribute::details)).toString();
}

qint64 LineItem::quantityThousandths() const
{
    // The quantity is a whole number of thousandths, so 2500 stands for 2.5 and no floating point
    // is involved.
    return qint64(attributeValue(at(LineItemAttribute::quantityThousandths)).toLongLong());
}

qint64 LineItem::unitPriceMinorUnits() const
{
    return qint64(attributeValue(at(LineItemAttribute::unitPriceMinorUnits)).toLongLong());
}

qint32 LineItem::vatBasisPoints() const
{
    return qint32(attributeValue(at(LineItemAttribute::vatBasisPoints)).toInt());
}

QString LineItem::unit() const
{
    return attributeValue(at(LineItemAttribute::unit)).toString();
}

QUuid LineItem::catalogItemID() const
{
    return attributeValue(at(LineItemAttribute::catalogItemID)).toUuid();
}

QString LineItem::unitSingular() const
{
    return attributeValue(at(LineItemAttribute::unitSingular)).toString();
}

QString LineItem::unitPlural() const
{
    return attributeValue(at(LineItemAttribute::unitPlural)).toString();
}

Document *LineItem::document() const
{
    return toOneAs<Document>(u"document");
}

QList<LineItem *> LineItem::children() const
{
    return toManyAs<LineItem>(u"children");
}

LineItem *LineItem::parent() const
{
    return toOneAs<LineItem>(u"parent");
}

void LineItem::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(LineItemAttribute::uuid), RecordValues::fromUuid(uuid));
}

void LineItem::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(LineItemAttribute::sortIndex), QVariant(int(sortIndex)));
}

void LineItem::setTitle(const QString &title)
{
    setAttributeValue(at(LineItemAttribute::title), QVariant(title));
}

void LineItem::setDetails(const QString &details)
{
    setAttributeValue(at(LineItemAttribute::details), QVariant(details));
}

void LineItem::setQuantityThousandths(qint64 quantityThousandths)
{
    setAttributeValue(at(LineItemAttribute::quantityThousandths), QVariant(qlonglong(quantityThousandths)));
}

void LineItem::setUnitPriceMinorUnits(qint64 unitPriceMinorUnits)
{
    setAttributeValue(at(LineItemAttribute::unitPriceMinorUnits), QVariant(qlonglong(unitPriceMinorUnits)));
}

void LineItem::setVatBasisPoints(qint32 vatBasisPoints)
{
    setAttributeValue(at(LineItemAttribute::vatBasisPoints), QVariant(int(vatBasisPoints)));
}

void LineItem::setUnit(const QString &unit)
{
    setAttributeValue(at(LineItemAttribute::unit), QVariant(unit));
}

void LineItem::setCatalogItemID(const QUuid &catalogItemID)
{
    // A null id is stored as an invalid QVariant, so a line without a catalog item reads back as a
    // null QUuid.
    setAttributeValue(at(LineItemAttribute::catalogItemID), RecordValues::fromUuid(catalogItemID));
}

void LineItem::setUnitSingular(const QString &unitSingular)
{
    setAttributeValue(at(LineItemAttribute::unitSingular), QVariant(unitSingular));
}

void LineItem::setUnitPlural(const QString &unitPlural)
{
    setAttributeValue(at(LineItemAttribute::unitPlural), QVariant(unitPlural));
}

void LineItem::setDocument(Document *document)
{
    setToOne(u"document", document);
}

void LineItem::addToChildren(LineItem *child)
{
    addToMany(u"children", child);
}

void LineItem::removeFromChildren(LineItem *child)
{
    removeFromMany(u"children", child);
}

void LineItem::setParent(LineItem *parent)
{
    setToOne(u"parent", parent);
}

QList<LineItem *> LineItem::sortedChildren() const
{
    // The relationship is read afresh on each call and the sorted list is returned, so this
    // changes no stored sort index.
    return SortedParts::bySortIndex(children());
}

// Prefer this overload when the unit changes: the one-argument setUnit() writes only the reference
// and leaves the names copied for the previous unit in place.
void LineItem::setUnit(const QString &unit, const UnitLibrary &library)
{
    setUnit(unit);
    for (const CustomUnitValues &custom : library.custom()) {
        // Library entries hold a bare id, so it is turned into the reference form before it is
        // compared with `unit`. The first match ends the search.
        if (Units::customUnitID(custom.id) == unit) {
            setUnitSingular(custom.singular);
            setUnitPlural(custom.plural);
            return;
        }
    }
    // Reached when no custom unit matches, as for a built-in unit. Clearing both names keeps those
    // of an earlier custom unit from staying on the line.
    setUnitSingular(QString());
    setUnitPlural(QString());
}

// Tries the sources in a fixed order: no reference gives no word, a built-in unit is labelled by
// the library, then come the names copied onto the line, and last the library again. A custom unit
// renamed from "box" to "crate" after it was copied therefore still prints as "box" here.
QString LineItem::unitLabel(DocumentLanguage language, const UnitLibrary &library) const
{
    const QString reference = unit();
    if (reference.isEmpty())
        return {};
    // Built-in units are settled before the copied names are looked at, so their word follows
    // `language`, while copied names are printed as they were stored.
    if (Units::builtIn(reference))
        return library.label(reference, quantityThousandths(), language);
    // Trimmed before the checks below, so a name made only of spaces or tabs counts as missing.
    const QString singular = TextTrim::spacesAndTabs(unitSingular());
    const QString plural = TextTrim::spacesAndTabs(unitPlural());
    if (!singular.isEmpty()) {
        // With "box" and "boxes" copied, a quantity that takes the singular in this language gives
        // "box" and another gives "boxes". With no plural copied, "box" serves for both.
        if (Units::takesSingular(quantityThousandths(), language) || plural.isEmpty())
            return singular;
        return plural;
    }
    // Only a plural was copied, so it is used whatever the quantity.
    if (!plural.isEmpty())
        return plural;
    // Neither name was copied, so the word depends on what the library holds now.
    return library.label(reference, quantityThousandths(), language);
}
