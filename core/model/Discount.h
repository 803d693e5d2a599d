#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

class Document;

// A discount on a document: a percentage or a fixed amount, as `kindRaw` says.
class Discount : public Record
{
public:
    static constexpr auto entityName = "Discount";
    static constexpr auto className = "QMDiscount";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] qint16 kindRaw() const;
    [[nodiscard]] qint32 basisPoints() const;
    [[nodiscard]] qint64 amountMinorUnits() const;
    [[nodiscard]] qint32 sortIndex() const;
    [[nodiscard]] Document *document() const;

    void setUuid(const QUuid &uuid);
    void setTitle(const QString &title);
    void setKindRaw(qint16 kindRaw);
    void setBasisPoints(qint32 basisPoints);
    void setAmountMinorUnits(qint64 amountMinorUnits);
    void setSortIndex(qint32 sortIndex);
    void setDocument(Document *document);
};
