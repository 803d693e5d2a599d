#pragma once

#include "core/store/Record.h"
#include "core/values/TaxPresets.h"

#include <QList>
#include <QString>
#include <QUuid>

class Context;

// A tax rate of the business; lines and fees copy its basis points, so deleting a
// rate changes no document. The rates form a list ordered by `sortIndex` with at most one
// default. Nothing here saves; store failures throw StoreError, so a failing store never
// reads as "no tax".
class TaxRate : public Record
{
public:
    static constexpr auto entityName = "TaxRate";
    static constexpr auto className = "QMTaxRate";

    // Every rate of the context, by sortIndex.
    [[nodiscard]] static QList<TaxRate *> all(Context *context);
    // The first rate marked default, or null when none is.
    [[nodiscard]] static TaxRate *defaultRate(Context *context);
    // Adds a rate per preset at the end of the list, skipping presets whose basis points an
    // existing rate already has when `skippingExisting`. Without a default, the first added
    // rate above 0 becomes it. Returns the added rates in preset order.
    static QList<TaxRate *> append(
        const QList<TaxPresets::Rate> &presets, bool skippingExisting, Context *context);
    // Deletes the rate, renumbers the rest from 0 and, when it was the default, makes the
    // first remaining rate the default.
    static void deleteRate(TaxRate *rate, Context *context);
    // Makes `rate` the only default.
    static void makeDefault(TaxRate *rate, Context *context);

    // "Reduced 7.5%", or "7.5%" when the name is blank.
    [[nodiscard]] QString title() const;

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
