/*
 * Declares the record for a charge with a title, an amount, a tax rate and a position, linked to
 * one document.
 */
#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

// A forward declaration is enough here, since the header handles Document only by pointer.
class Document;

// An extra charge on a document, taxed at its own rate.
class Fee : public Record
{
public:
    static constexpr auto entityName = "Fee";
    static constexpr auto className = "QMFee";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] qint64 amountMinorUnits() const;
    // A basis point is a hundredth of a percent, so 1900 stands for 19 %.
    [[nodiscard]] qint32 vatBasisPoints() const;
    [[nodiscard]] qint32 sortIndex() const;
    [[nodiscard]] Document *document() const;

    void setUuid(const QUuid &uuid);
    void setTitle(const QString &title);
    void setAmountMinorUnits(qint64 amountMinorUnits);
    void setVatBasisPoints(qint32 vatBasisPoints);
    void setSortIndex(qint32 sortIndex);
    void setDocument(Document *document);
};
