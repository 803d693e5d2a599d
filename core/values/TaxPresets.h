#pragma once

#include "core/values/TaxLabel.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// The usual tax rates of a few countries, offered to a new business, and the kind of tax
// label each country prints by default. Pure, safe on any thread.
class TaxPresets
{
public:
    struct Rate
    {
        QString name;
        int32_t basisPoints = 0;

        bool operator==(const Rate &) const = default;
    };

    TaxPresets() = delete;

    // The country's rates in the order they are offered, followed by "Zero" at 0; empty for
    // a country without presets. The code may be in any case.
    [[nodiscard]] static QList<Rate> rates(QStringView country);

    // The codes of every country with presets, in plain ascending order.
    [[nodiscard]] static QStringList countriesWithPresets();

    // gst, salesTax, tax or vat (every other text, unknown codes included); never custom.
    [[nodiscard]] static TaxLabel defaultLabel(QStringView country);
};

[[nodiscard]] inline size_t qHash(const TaxPresets::Rate &rate, size_t seed = 0) noexcept
{
    return qHashMulti(seed, rate.name, rate.basisPoints);
}
