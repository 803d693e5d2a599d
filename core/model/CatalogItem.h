#pragma once

#include "core/store/Record.h"
#include "core/values/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Business;
class Context;
class TaxRate;

// A product or service that document lines are made from; `taxRateID` is the uuid of
// its tax rate.
class CatalogItem : public Record
{
public:
    static constexpr auto entityName = "CatalogItem";
    static constexpr auto className = "QMCatalogItem";

    // Inserts an empty item (not saved).
    [[nodiscard]] static CatalogItem *create(Context *context);

    // The identity in lists: `uuid`, or the all-zero UUID when there is none.
    [[nodiscard]] QUuid id() const { return uuid(); }
    // The trimmed name, or "Untitled Item".
    [[nodiscard]] QString displayName() const;
    // The item's own currency when it has one, else the business's.
    [[nodiscard]] QString effectiveCurrencyCode(const Business &business) const;
    // The unit price in the effective currency (its code upper-cased).
    [[nodiscard]] Money price(const Business &business) const;
    // The rate that `taxRateID` names, or null (none chosen, or the rate was deleted).
    // Throws StoreError when the store fails rather than fall back to another rate.
    [[nodiscard]] TaxRate *chosenTaxRate() const;
    // The chosen rate, else the default rate of the item's context. Throws StoreError.
    [[nodiscard]] TaxRate *effectiveTaxRate() const;
    // Nothing entered yet: blank name and details and a price of 0.
    [[nodiscard]] bool isBlank() const;
    // Whether every word of `search` occurs in the name, details or `unitTitle`, ignoring
    // case and diacritics.
    [[nodiscard]] bool matches(QStringView search, QStringView unitTitle) const;
    // Inserts a copy (not saved) named "<name> Copy"; the item must belong to a context.
    CatalogItem *duplicate() const;

    // The `limit` newest items by creation, less those without a name (the limit applies
    // first, so fewer may come back). Only a suggestion: no context or a failing store gives
    // none.
    [[nodiscard]] static QList<CatalogItem *> recent(Context *context, int limit);

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString details() const;
    [[nodiscard]] qint64 unitPriceMinorUnits() const;
    [[nodiscard]] QString currencyCode() const;
    [[nodiscard]] QString unit() const;
    [[nodiscard]] QUuid taxRateID() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setName(const QString &name);
    void setDetails(const QString &details);
    void setUnitPriceMinorUnits(qint64 unitPriceMinorUnits);
    void setCurrencyCode(const QString &currencyCode);
    void setUnit(const QString &unit);
    void setTaxRateID(const QUuid &taxRateID);
};
