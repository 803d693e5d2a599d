#pragma once

#include <QHashFunctions>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

// A currency as pickers show it: its upper-case ISO 4217 code (also its id) and its name in
// the locale the list was made for, or the code itself when the locale has no name.
struct Currency
{
    QString code;
    QString name;

    bool operator==(const Currency &) const = default;
};

[[nodiscard]] inline size_t qHash(const Currency &currency, size_t seed = 0) noexcept
{
    return qHashMulti(seed, currency.code, currency.name);
}

// The currency codes the system accepts: the platform's common, current ISO codes.
// Pure, safe on any thread.
class Currencies
{
public:
    Currencies() = delete;

    // Listed first in every currency picker, in this order.
    [[nodiscard]] static QStringList popularCodes();

    // Whether the upper-case form of `code` is a known currency; never consults a locale.
    [[nodiscard]] static bool isKnown(QStringView code);

    // The popular currencies, then every other known currency sorted by name with the
    // localized standard comparison of `sortLocale` (the user's locale unless pinned).
    [[nodiscard]] static QList<Currency> all(
        const QLocale &locale, const QLocale &sortLocale = QLocale());
};
