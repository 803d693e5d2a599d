#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// Address fields laid out as the lines of an envelope address in the order the country
// expects. The layouts are our own table (street first; postal code, city and state or
// province arranged per country), with a generic layout for countries without an entry.
// Pure, safe on any thread.
namespace PostalAddress {

// The lines joined by "\n": no empty lines, no spaces or tabs at either end of a line.
// `street` may hold several lines. `country` is a region code in any case; only a known code
// picks the country's layout, and only then does `includeCountry` add a last line with the
// country's name in `locale`. Each field (each line of the street) is isolated
// (PlainText::isolated), so fields sharing a line keep their order.
[[nodiscard]] QString format(const QString &street, const QString &postalCode, const QString &city,
    const QString &state, const QString &country, bool includeCountry, const QLocale &locale);

// Whether addresses of the country carry a state or province (the code in any case).
[[nodiscard]] bool usesState(QStringView countryCode);

} // namespace PostalAddress
