/*
 * Stores the units a business defines itself and connects them with the unit library and the
 * catalog items that use them. Items refer to a unit by the text ID built from its uuid, not by a
 * relationship, so finding the users takes a fetch and deletion has to clear the references
 * itself.
 */
#include "core/model/CustomUnit.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/RecordValues.h"
#include "core/model/SortedParts.h"
#include "core/store/Context.h"
#include "core/values/Units.h"

#include <utility>

namespace {

// Positions in the entity's attribute list of the current model.
enum class CustomUnitAttribute : int {
    // Positions count from 0 in this order, so sortIndex is 4; moving an entry redirects its
    // accessors to another attribute.
    uuid,
    singular,
    plural,
    code,
    sortIndex,
};

constexpr int at(CustomUnitAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid CustomUnit::uuid() const
{
    return attributeValue(at(CustomUnitAttribute::uuid)).toUuid();
}

QString CustomUnit::singular() const
{
    return attributeValue(at(CustomUnitAttribute::singular)).toString();
}

QString CustomUnit::plural() const
{
    return attributeValue(at(CustomUnitAttribute::plural)).toString();
}

QString CustomUnit::code() const
{
    return attributeValue(at(CustomUnitAttribute::code)).toString();
}

qint32 CustomUnit::sortIndex() const
{
    return qint32(attributeValue(at(CustomUnitAttribute::sortIndex)).toInt());
}

void CustomUnit::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(CustomUnitAttribute::uuid), RecordValues::fromUuid(uuid));
}

void CustomUnit::setSingular(const QString &singular)
{
    setAttributeValue(at(CustomUnitAttribute::singular), QVariant(singular));
}

void CustomUnit::setPlural(const QString &plural)
{
    setAttributeValue(at(CustomUnitAttribute::plural), QVariant(plural));
}

void CustomUnit::setCode(const QString &code)
{
    setAttributeValue(at(CustomUnitAttribute::code), QVariant(code));
}

void CustomUnit::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(CustomUnitAttribute::sortIndex), QVariant(int(sortIndex)));
}

namespace {

QList<CustomUnit *> allUnits(Context *context)
{
    FetchRequest request;
    request.sortDescriptors = {SortDescriptor {QStringLiteral("sortIndex"), true}};
    return context->fetchAs<CustomUnit>(request);
}

} // namespace

CustomUnit *CustomUnit::create(Context *context)
{
    // Worked out before the insert, so that the new unit cannot be counted among the existing
    // ones.
    const qint32 index = SortedParts::indexAfterAll(allUnits(context));
    auto *unit = context->insertNew<CustomUnit>();
    unit->setSortIndex(index);
    return unit;
}

// Each source is a function holding the record's pointer, so values are read when it is called and
// later edits show up. The library's sources must therefore not be called after the context is
// gone.
UnitLibrary CustomUnit::library(Context *context, const Business &business)
{
    QList<UnitLibrary::CustomUnitSource> custom;
    // Records live as long as their context, deleted ones included.
    for (const CustomUnit *unit : allUnits(context))
        custom.append([unit] { return unit->values(); });
    return UnitLibrary(std::move(custom), business.hiddenUnitIDs());
}

QString CustomUnit::unitID() const
{
    return Units::customUnitID(id());
}

CustomUnitValues CustomUnit::values() const
{
    return CustomUnitValues {id(), singular(), plural(), code()};
}

QList<CatalogItem *> CustomUnit::catalogItems() const
{
    Context *const context = managedObjectContext();
    if (!context)
        return {};
    FetchRequest request;
    // Compares the whole ID text, so the result depends on the unit keeping its uuid.
    request.predicate = Predicate::equal(QStringLiteral("unit"), unitID());
    return context->fetchAs<CatalogItem>(request);
}

void CustomUnit::deleteClearingItems()
{
    Context *const context = managedObjectContext();
    if (!context)
        return;
    // Clears the references while the unit can still be looked up by its ID; otherwise items would
    // keep the ID of a deleted unit. Saving is left to the caller.
    for (CatalogItem *item : catalogItems())
        item->setUnit(QString());
    context->deleteObject(this);
}
