#pragma once

#include "core/store/Record.h"
#include "core/values/DocumentLanguage.h"

#include <QList>
#include <QString>
#include <QUuid>

class Document;
class UnitLibrary;

// One line of a document; a line may hold sub-lines (`children`). `catalogItemID` is
// the uuid of the catalog item the line was made from.
class LineItem : public Record
{
public:
    static constexpr auto entityName = "LineItem";
    static constexpr auto className = "QMLineItem";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] qint32 sortIndex() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString details() const;
    [[nodiscard]] qint64 quantityThousandths() const;
    [[nodiscard]] qint64 unitPriceMinorUnits() const;
    [[nodiscard]] qint32 vatBasisPoints() const;
    [[nodiscard]] QString unit() const;
    [[nodiscard]] QUuid catalogItemID() const;
    [[nodiscard]] QString unitSingular() const;
    [[nodiscard]] QString unitPlural() const;
    [[nodiscard]] Document *document() const;
    [[nodiscard]] QList<LineItem *> children() const;
    [[nodiscard]] LineItem *parent() const;

    void setUuid(const QUuid &uuid);
    void setSortIndex(qint32 sortIndex);
    void setTitle(const QString &title);
    void setDetails(const QString &details);
    void setQuantityThousandths(qint64 quantityThousandths);
    void setUnitPriceMinorUnits(qint64 unitPriceMinorUnits);
    void setVatBasisPoints(qint32 vatBasisPoints);
    void setUnit(const QString &unit);
    void setCatalogItemID(const QUuid &catalogItemID);
    void setUnitSingular(const QString &unitSingular);
    void setUnitPlural(const QString &unitPlural);
    void setDocument(Document *document);
    void addToChildren(LineItem *child);
    void removeFromChildren(LineItem *child);
    void setParent(LineItem *parent);

    // Its sub-lines by sort index.
    [[nodiscard]] QList<LineItem *> sortedChildren() const;
    // Sets the unit reference and copies the names of the custom unit it refers to
    // (empty for anything else); later changes to that unit leave the copy alone.
    void setUnit(const QString &unit, const UnitLibrary &library);
    // The word printed after the quantity.
    [[nodiscard]] QString unitLabel(DocumentLanguage language, const UnitLibrary &library) const;
};
