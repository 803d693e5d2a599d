/*
 * Stores the reusable items offered for documents and resolves what an item leaves open. Fields
 * are read and written by position, as in Business. An empty currency falls back to that of the
 * business passed in, and a missing tax rate to the default rate of the item's context. Creating
 * and duplicating insert into a context without saving it.
 */
#include "core/model/CatalogItem.h"

#include "core/model/Business.h"
#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/model/SearchText.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/values/TextTrim.h"

#include <QCoreApplication>

namespace {

// Positions in the entity's attribute list of the current model.
enum class CatalogItemAttribute : int {
    // Numbered from 0 to 7 by order alone; it has to stay in step with the model's attribute list.
    uuid,
    createdAt,
    name,
    details,
    unitPriceMinorUnits,
    currencyCode,
    unit,
    taxRateID,
};

constexpr int at(CatalogItemAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid CatalogItem::uuid() const
{
    return attributeValue(at(CatalogItemAttribute::uuid)).toUuid();
}

std::optional<QDateTime> CatalogItem::createdAt() const
{
    return RecordValues::date(attributeValue(at(CatalogItemAttribute::createdAt)));
}

QString CatalogItem::name() const
{
    return attributeValue(at(CatalogItemAttribute::name)).toString();
}

QString CatalogItem::details() const
{
    return attributeValue(at(CatalogItemAttribute::details)).toString();
}

qint64 CatalogItem::unitPriceMinorUnits() const
{
    return qint64(attributeValue(at(CatalogItemAttribute::unitPriceMinorUnits)).toLongLong());
}

QString CatalogItem::currencyCode() const
{
    return attributeValue(at(CatalogItemAttribute::currencyCode)).toString();
}

QString CatalogItem::unit() const
{
    return attributeValue(at(CatalogItemAttribute::unit)).toString();
}

// Only an id, not a relationship, so the rate it names may no longer exist; chosenTaxRate() does
// the lookup.
QUuid CatalogItem::taxRateID() const
{
    return attributeValue(at(CatalogItemAttribute::taxRateID)).toUuid();
}

void CatalogItem::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(CatalogItemAttribute::uuid), RecordValues::fromUuid(uuid));
}

void CatalogItem::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(CatalogItemAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void CatalogItem::setName(const QString &name)
{
    setAttributeValue(at(CatalogItemAttribute::name), QVariant(name));
}

void CatalogItem::setDetails(const QString &details)
{
    setAttributeValue(at(CatalogItemAttribute::details), QVariant(details));
}

void CatalogItem::setUnitPriceMinorUnits(qint64 unitPriceMinorUnits)
{
    setAttributeValue(
        at(CatalogItemAttribute::unitPriceMinorUnits), QVariant(qlonglong(unitPriceMinorUnits)));
}

void CatalogItem::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(CatalogItemAttribute::currencyCode), QVariant(currencyCode));
}

void CatalogItem::setUnit(const QString &unit)
{
    setAttributeValue(at(CatalogItemAttribute::unit), QVariant(unit));
}

void CatalogItem::setTaxRateID(const QUuid &taxRateID)
{
    setAttributeValue(at(CatalogItemAttribute::taxRateID), RecordValues::fromUuid(taxRateID));
}

CatalogItem *CatalogItem::create(Context *context)
{
    return context->insertNew<CatalogItem>();
}

// For display only: the placeholder is translated and never stored, so name() stays empty.
QString CatalogItem::displayName() const
{
    const QString trimmed = TextTrim::whiteSpaceAndLineBreaks(name());
    return trimmed.isEmpty() ? QCoreApplication::translate("CatalogItem", "Untitled Item")
                             : trimmed;
}

QString CatalogItem::effectiveCurrencyCode(const Business &business) const
{
    const QString own = currencyCode();
    return own.isEmpty() ? business.currencyCode() : own;
}

// An item at 1250 without its own currency costs 12.50 EUR for a EUR business.
Money CatalogItem::price(const Business &business) const
{
    return Money(unitPriceMinorUnits(), effectiveCurrencyCode(business));
}

// Null covers three cases: no rate chosen, an item outside a context, and an id that matches no
// rate. A StoreError from the fetch reaches the caller.
TaxRate *CatalogItem::chosenTaxRate() const
{
    const QUuid rateID = taxRateID();
    Context *const context = managedObjectContext();
    if (rateID.isNull() || !context)
        return nullptr;
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), rateID);
    request.fetchLimit = 1;
    const QList<TaxRate *> found = context->fetchAs<TaxRate>(request);
    return found.isEmpty() ? nullptr : found.first();
}

// A chosen rate that was deleted also ends in the default, just like no choice.
TaxRate *CatalogItem::effectiveTaxRate() const
{
    if (TaxRate *chosen = chosenTaxRate())
        return chosen;
    Context *const context = managedObjectContext();
    return context ? TaxRate::defaultRate(context) : nullptr;
}

// Currency, unit and tax rate don't count, so an item with only these set is still blank.
bool CatalogItem::isBlank() const
{
    return TextTrim::whiteSpaceAndLineBreaks(name()).isEmpty()
        && TextTrim::whiteSpaceAndLineBreaks(details()).isEmpty() && unitPriceMinorUnits() == 0;
}

bool CatalogItem::matches(QStringView search, QStringView unitTitle) const
{
    // The spaces keep fields apart: "Oak" and "panel" are searched as "Oak panel", not as
    // "Oakpanel".
    return SearchText::matchesEveryWord(
        search, name() + u' ' + details() + u' ' + unitTitle.toString());
}

// The uuid and creation date are left out on purpose of identity: the copy is a record of its own.
CatalogItem *CatalogItem::duplicate() const
{
    Context *const context = managedObjectContext();
    Q_ASSERT(context);
    // Q_ASSERT vanishes in release builds, so this test is what guards the insert there.
    if (!context)
        return nullptr;
    auto *copy = context->insertNew<CatalogItem>();
    const QString source = name();
    // "Desk" becomes "Desk Copy", while an unnamed item stays unnamed, so displayName() still
    // shows the placeholder.
    copy->setName(source.isEmpty() ? QString() : source + QStringLiteral(" Copy"));
    copy->setDetails(details());
    copy->setUnitPriceMinorUnits(unitPriceMinorUnits());
    copy->setCurrencyCode(currencyCode());
    copy->setUnit(unit());
    copy->setTaxRateID(taxRateID());
    return copy;
}

QList<CatalogItem *> CatalogItem::recent(Context *context, int limit)
{
    if (!context || limit <= 0)
        return {};
    FetchRequest request;
    // Newest first, so the limit keeps the latest: of 20 items and a limit of 5, the five created
    // last are fetched.
    request.sortDescriptors = {SortDescriptor {QStringLiteral("createdAt"), false}};
    request.fetchLimit = limit;
    QList<CatalogItem *> items = QuietFetch::all<CatalogItem>(context, request);
    items.removeIf([](const CatalogItem *item) { return item->name().isEmpty(); });
    return items;
}
