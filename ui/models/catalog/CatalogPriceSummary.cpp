/*
 * Puts an item's price, unit and tax into one sentence, leaving out the parts that don't apply.
 * With a price P, the unit word “hour”, a rate R and the label “VAT” it reads “P per hour, plus R
 * VAT.”; without unit and tax, just “P.”
 */
#include "ui/models/catalog/CatalogPriceSummary.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/TaxRate.h"
#include "core/values/Percent.h"
#include "core/values/UnitLibrary.h"

#include <QCoreApplication>

QString CatalogPriceSummary::text(const CatalogItem &item, const Business &business,
    const UnitLibrary &units, const QLocale &locale)
{
    QString summary = item.price(business).formatted(locale);
    const QString word = units.label(item.unit(), 1000, DocumentLanguage::english);
    if (!word.isEmpty())
        summary += QCoreApplication::translate("CatalogPriceSummary", " per %1").arg(word);
    // An exempt business shows no tax, even when the item has a rate.
    if (!business.taxExempt()) {
        if (const TaxRate *rate = item.effectiveTaxRate()) {
            // Both values go into one `arg` call, so a percent sign in the first can't be mistaken
            // for a placeholder when the second is filled in.
            summary += QCoreApplication::translate("CatalogPriceSummary", ", plus %1 %2")
                           .arg(Percent::format(rate->basisPoints()), business.taxLabelText());
        }
    }
    return summary + u'.';
}
