#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A product or service that document lines are made from; `taxRateID` is the uuid of
// its tax rate.
class CatalogItem : public Record
{
public:
    static constexpr auto entityName = "CatalogItem";
    static constexpr auto className = "QMCatalogItem";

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
