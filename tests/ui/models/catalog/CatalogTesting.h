/*
 * Builds catalog data for tests: the constructor inserts a business and puts a CatalogModel on the
 * same context, and the helpers insert records and hand back pointers for further edits. Items are
 * made directly in the context and not through the model's newItem, so they are not cleaned up as
 * a blank new item would be.
 */
#pragma once

#include "ui/models/catalog/CatalogModel.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "core/model/TaxRate.h"
#include "tests/core/model/RecordTesting.h"

#include <QLocale>
#include <QString>

#include <memory>

// An in-memory store with a euro business charging VAT, and the catalog model over it.
class CatalogStore
{
public:
    CatalogStore()
        : business(store.insert<Business>())
    {
        business->setCurrencyCode(QStringLiteral("EUR"));
        model = std::make_unique<CatalogModel>(
            store.context(), business, QLocale(QLocale::English, QLocale::UnitedStates));
    }

    [[nodiscard]] Context *context() const { return store.context(); }

    CatalogItem *item(const QString &name, qint64 price = 0, const QString &unit = QString())
    {
        CatalogItem *made = CatalogItem::create(context());
        made->setName(name);
        made->setUnitPriceMinorUnits(price);
        made->setUnit(unit);
        return made;
    }

    TaxRate *rate(const QString &name, qint32 basisPoints, bool isDefault = false)
    {
        auto *made = store.insert<TaxRate>();
        made->setName(name);
        made->setBasisPoints(basisPoints);
        made->setIsDefault(isDefault);
        // Rates are numbered in creation order, which decides between rates that share a uuid.
        made->setSortIndex(nextRateIndex++);
        return made;
    }

    CustomUnit *unit(const QString &singular, const QString &plural)
    {
        CustomUnit *made = CustomUnit::create(context());
        made->setSingular(singular);
        made->setPlural(plural);
        return made;
    }

    [[nodiscard]] bool exists(const CatalogItem *item) const
    {
        // Reads the uuid from the item itself, so the pointer must still be readable after a
        // deletion.
        return model->item(item->uuid()) != nullptr;
    }

    // Must come before business, which is initialized from it.
    InMemoryStore store;
    Business *const business;
    std::unique_ptr<CatalogModel> model;
    qint32 nextRateIndex = 0;
};
