#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

// A tax rate of the business; lines and fees copy its basis points, so deleting a
// rate changes no document.
class TaxRate : public Record
{
public:
    static constexpr auto entityName = "TaxRate";
    static constexpr auto className = "QMTaxRate";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] qint32 basisPoints() const;
    [[nodiscard]] bool isDefault() const;
    [[nodiscard]] qint32 sortIndex() const;

    void setUuid(const QUuid &uuid);
    void setName(const QString &name);
    void setBasisPoints(qint32 basisPoints);
    void setIsDefault(bool isDefault);
    void setSortIndex(qint32 sortIndex);
};
