/*
 * Looks up tax rates by country code in a table built on first use and not changed afterwards. The
 * "Zero" rate is added to the result of each successful lookup and is not in the table. The
 * default label comes from a separate list of codes, so a country can have a label without having
 * presets, as US does.
 */
#include "core/values/TaxPresets.h"

#include <QMap>

namespace {

using Rate = TaxPresets::Rate;

QMap<QString, QList<Rate>> makeTable()
{
    const QString standard = QStringLiteral("Standard");
    const QString reduced = QStringLiteral("Reduced");
    const QString superReduced = QStringLiteral("Super-reduced");
    const QString intermediate = QStringLiteral("Intermediate");
    const QString gst = QStringLiteral("GST");

    // Rates are in basis points: 2000 is 20 % and 550 is 5.5 %. Within a country they stand in the
    // order they are offered. A name can occur twice, as "Reduced" does for AT at 1300 and 1000,
    // so a name alone does not identify a rate.
    return {
        {QStringLiteral("AT"), {{standard, 2000}, {reduced, 1300}, {reduced, 1000}}},
        {QStringLiteral("AU"), {{gst, 1000}}},
        {QStringLiteral("BE"), {{standard, 2100}, {reduced, 1200}, {reduced, 600}}},
        {QStringLiteral("CA"), {{gst, 500}, {QStringLiteral("HST (Ontario)"), 1300}}},
        {QStringLiteral("CH"),
            {{standard, 810}, {QStringLiteral("Accommodation"), 380}, {reduced, 260}}},
        {QStringLiteral("DE"), {{standard, 1900}, {reduced, 700}}},
        {QStringLiteral("DK"), {{standard, 2500}}},
        {QStringLiteral("ES"), {{standard, 2100}, {reduced, 1000}, {superReduced, 400}}},
        {QStringLiteral("FR"),
            {{standard, 2000}, {intermediate, 1000}, {reduced, 550}, {superReduced, 210}}},
        {QStringLiteral("GB"), {{standard, 2000}, {reduced, 500}}},
        {QStringLiteral("IE"), {{standard, 2300}, {reduced, 1350}}},
        {QStringLiteral("IN"), {{gst, 1800}, {gst, 500}}},
        {QStringLiteral("IT"),
            {{standard, 2200}, {reduced, 1000}, {reduced, 500}, {superReduced, 400}}},
        {QStringLiteral("JP"), {{standard, 1000}, {reduced, 800}}},
        {QStringLiteral("NL"), {{standard, 2100}, {reduced, 900}}},
        {QStringLiteral("NO"), {{standard, 2500}, {reduced, 1500}, {reduced, 1200}}},
        {QStringLiteral("NZ"), {{gst, 1500}}},
        {QStringLiteral("PL"), {{standard, 2300}, {reduced, 800}, {reduced, 500}}},
        {QStringLiteral("PT"), {{standard, 2300}, {intermediate, 1300}, {reduced, 600}}},
        {QStringLiteral("SE"), {{standard, 2500}, {reduced, 1200}, {reduced, 600}}},
        {QStringLiteral("SG"), {{gst, 900}}},
    };
}

const QMap<QString, QList<Rate>> &table()
{
    // A local static is initialized once even when several threads arrive together, and being
    // const it can then be read without a lock.
    static const QMap<QString, QList<Rate>> presets = makeTable();
    return presets;
}

} // namespace

QList<TaxPresets::Rate> TaxPresets::rates(QStringView country)
{
    // Upper-casing lets "de" find "DE". Spaces are not removed, so a padded code finds nothing.
    const auto it = table().constFind(country.toString().toUpper());
    if (it == table().constEnd())
        return {};
    // The append works on a copy, so "Zero" does not pile up in the shared table over repeated
    // calls. For DE the result is 1900, 700, 0.
    QList<Rate> result = *it;
    result.append({QStringLiteral("Zero"), 0});
    return result;
}

QStringList TaxPresets::countriesWithPresets()
{
    // QMap keeps its keys in plain ascending order.
    return table().keys();
}

TaxLabel TaxPresets::defaultLabel(QStringView country)
{
    const QString code = country.toString().toUpper();
    // A new GST country needs its code here as well as a table row, or its label falls through to
    // VAT.
    if (code == u"AU" || code == u"NZ" || code == u"SG" || code == u"IN" || code == u"CA")
        return TaxLabel::gst;
    if (code == u"US")
        return TaxLabel::salesTax;
    if (code == u"JP")
        return TaxLabel::tax;
    return TaxLabel::vat;
}
