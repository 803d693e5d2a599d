/*
 * Maps stored numbers to tax labels and labels to their English names.
 */
#include "core/values/TaxLabel.h"

std::optional<TaxLabel> taxLabelFromRawValue(int raw)
{
    // The bound is the label count, 5, so the cast relies on raw values running from 0 without
    // gaps.
    if (raw < 0 || raw >= int(allTaxLabels.size()))
        return std::nullopt;
    return static_cast<TaxLabel>(raw);
}

QString title(TaxLabel label)
{
    switch (label) {
    case TaxLabel::vat:
        return QStringLiteral("VAT");
    case TaxLabel::gst:
        return QStringLiteral("GST");
    case TaxLabel::salesTax:
        return QStringLiteral("Sales Tax");
    case TaxLabel::tax:
        return QStringLiteral("Tax");
    case TaxLabel::custom:
        return QStringLiteral("Custom");
    }
    // Reached only by a value that matches no enumerator.
    return QStringLiteral("VAT");
}
