/*
 * Keeps the ordered list of tax rates and its default mark, on top of attribute accessors that go
 * through Record. Adding, deleting and changing the default each start by fetching the rates, then
 * edit the records in the context and leave saving to the caller. The setters enforce nothing:
 * setIsDefault() and setSortIndex() change one record alone, so the single default and the gapless
 * order depend on going through the list operations.
 */
#include "core/model/TaxRate.h"

#include "core/model/RecordValues.h"
#include "core/model/SortedParts.h"
#include "core/store/Context.h"
#include "core/values/Percent.h"
#include "core/values/TextTrim.h"

#include <algorithm>

namespace {

// Positions in the entity's attribute list of the current model.
enum class TaxRateAttribute : int {
    // Positions start at 0 and must follow the model's order; sortIndex is 4.
    uuid,
    name,
    basisPoints,
    isDefault,
    sortIndex,
};

constexpr int at(TaxRateAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid TaxRate::uuid() const
{
    return attributeValue(at(TaxRateAttribute::uuid)).toUuid();
}

QString TaxRate::name() const
{
    return attributeValue(at(TaxRateAttribute::name)).toString();
}

qint32 TaxRate::basisPoints() const
{
    return qint32(attributeValue(at(TaxRateAttribute::basisPoints)).toInt());
}

bool TaxRate::isDefault() const
{
    return attributeValue(at(TaxRateAttribute::isDefault)).toBool();
}

qint32 TaxRate::sortIndex() const
{
    return qint32(attributeValue(at(TaxRateAttribute::sortIndex)).toInt());
}

void TaxRate::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(TaxRateAttribute::uuid), RecordValues::fromUuid(uuid));
}

void TaxRate::setName(const QString &name)
{
    setAttributeValue(at(TaxRateAttribute::name), QVariant(name));
}

void TaxRate::setBasisPoints(qint32 basisPoints)
{
    setAttributeValue(at(TaxRateAttribute::basisPoints), QVariant(int(basisPoints)));
}

void TaxRate::setIsDefault(bool isDefault)
{
    setAttributeValue(at(TaxRateAttribute::isDefault), QVariant(isDefault));
}

void TaxRate::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(TaxRateAttribute::sortIndex), QVariant(int(sortIndex)));
}

QList<TaxRate *> TaxRate::all(Context *context)
{
    FetchRequest request;
    request.sortDescriptors = {SortDescriptor {QStringLiteral("sortIndex"), true}};
    return context->fetchAs<TaxRate>(request);
}

TaxRate *TaxRate::defaultRate(Context *context)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("isDefault"), true);
    // Should several rates carry the mark, the one with the lowest sort index wins, and the limit
    // of 1 drops the others.
    request.sortDescriptors = {SortDescriptor {QStringLiteral("sortIndex"), true}};
    request.fetchLimit = 1;
    const QList<TaxRate *> found = context->fetchAs<TaxRate>(request);
    return found.isEmpty() ? nullptr : found.first();
}

QList<TaxRate *> TaxRate::append(
    const QList<TaxPresets::Rate> &presets, bool skippingExisting, Context *context)
{
    // Taken once before inserting, so presets are compared with the earlier rates only: two
    // presets of equal basis points in one call are both added, even when skipping.
    const QList<TaxRate *> existing = all(context);
    bool hasDefault = std::any_of(
        existing.begin(), existing.end(), [](const TaxRate *rate) { return rate->isDefault(); });
    // With rates at 0, 1 and 2 the first new one gets 3 and the next 4; an empty list starts at 0.
    qint32 next = SortedParts::indexAfterAll(existing);

    QList<TaxRate *> added;
    for (const TaxPresets::Rate &preset : presets) {
        if (skippingExisting
            && std::any_of(existing.begin(), existing.end(),
                [&](const TaxRate *rate) { return rate->basisPoints() == preset.basisPoints; }))
            continue;
        auto *rate = context->insertNew<TaxRate>();
        rate->setName(preset.name);
        rate->setBasisPoints(preset.basisPoints);
        rate->setSortIndex(next);
        next = SortedParts::indexAfter(next);
        // A zero rate as the default would quietly leave new lines untaxed.
        if (!hasDefault && preset.basisPoints >= 1) {
            rate->setIsDefault(true);
            hasDefault = true;
        }
        added.append(rate);
    }
    return added;
}

void TaxRate::deleteRate(TaxRate *rate, Context *context)
{
    // Read before the deletion, while the record still belongs to the context.
    const bool wasDefault = rate->isDefault();
    context->deleteObject(rate);

    QList<TaxRate *> remaining = all(context);
    // Drops the deleted rate should the fetch still return it; otherwise it would take up an index
    // and could even be made the default again.
    remaining.removeAll(rate);
    // Closes the gap: indexes 0, 1 and 3 become 0, 1 and 2.
    for (qsizetype i = 0; i < remaining.size(); ++i)
        remaining[i]->setSortIndex(qint32(i));
    // Deleting the last rate leaves no default; append() then picks a new one.
    if (wasDefault && !remaining.isEmpty())
        makeDefault(remaining.first(), context);
}

void TaxRate::makeDefault(TaxRate *rate, Context *context)
{
    const QList<TaxRate *> rates = all(context);
    for (TaxRate *other : rates) {
        // Only rates that carry the mark are written, so the others are not changed needlessly.
        if (other != rate && other->isDefault())
            other->setIsDefault(false);
    }
    rate->setIsDefault(true);
}

QString TaxRate::title() const
{
    const QString percent = Percent::format(basisPoints());
    const QString trimmed = TextTrim::spacesAndTabs(name());
    return trimmed.isEmpty() ? percent : trimmed + u' ' + percent;
}
