#pragma once

#include <QLocale>
#include <QString>

class Business;
class CatalogItem;
class UnitLibrary;

// The one-line summary under a catalog item's price: "€80.00 per hour, plus 19% VAT."
namespace CatalogPriceSummary {

// The price in the effective currency written in `locale`, " per " and the unit's English
// word for one when the unit has one, the tax part when the business charges tax and a rate
// applies, and a full stop. Throws StoreError when the tax rates can't be read: a failing
// store must not read as "no tax".
[[nodiscard]] QString text(const CatalogItem &item, const Business &business,
    const UnitLibrary &units, const QLocale &locale = QLocale());

} // namespace CatalogPriceSummary
